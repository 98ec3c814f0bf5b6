// Career saves: chunked files that begin with "FBCHUNKS" and hold, behind a fixed header, a
// zstd payload with the game's t3db databases (FORMAT.md describes the layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "vnk/core/edition.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

// The payload, its sections and its two decoded databases; read by the analysis only.
struct SaveData;

struct CareerSave {
  std::string title;
  std::size_t decompressed_len = 0;  // the payload's length
  bool date_valid = false;           // the header's in-game date
  std::int32_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  core::GameEdition edition = core::GameEdition::Fc27;  // the edition the save was read as
  std::shared_ptr<const SaveData> data;
};

// What a read save keeps once it is checked whole: everything, or only the bytes the analysis
// reads (its payload, tens of MiB, is let go before the analysis runs).
enum class SaveKeeping : std::uint8_t { Whole, ForAnalysis };

std::expected<CareerSave, SaveError> read_career_save(const std::filesystem::path& path, core::GameEdition edition,
                                                      SaveKeeping keeping = SaveKeeping::Whole);

// "{number}|{name}", the career's identity in the save's header: the file begins "FBCHUNKS",
// the name (UTF-8, 40 bytes at 250, up to the first 0 byte) is not empty and the number at 290
// is not 0 and stands again at 314. None when a test fails, the file is shorter than 318
// bytes or cannot be read (a FIFO or a device under the name is not waited on).
std::optional<std::string> career_identity(const std::filesystem::path& path);

// Whether the squad file's CRC holds: the file reads, has at least 1178 bytes, begins
// "FBCHUNKS", and the CRC-32 (zlib's) of its bytes from 1174 on is the little-endian number
// at 1142.
bool squad_crc_holds(const std::filesystem::path& path);

}  // namespace vnk::save
