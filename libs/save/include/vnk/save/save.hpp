// Career saves: chunked files that begin with "FBCHUNKS" and hold, behind a fixed header, a
// zstd payload with the game's t3db databases (FORMAT.md describes the layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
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

}  // namespace vnk::save
