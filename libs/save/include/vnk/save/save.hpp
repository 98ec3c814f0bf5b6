// Career save and squad file containers: chunked files that begin with "FBCHUNKS". A career
// save holds, behind a fixed header, a zstd payload with the game's t3db databases and a
// table of named sections; a squad file holds one t3db database at a fixed offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vnk/save/bytes.hpp"
#include "vnk/save/error.hpp"
#include "vnk/save/t3db.hpp"

namespace vnk::save {

inline constexpr std::size_t SAVE_HEADER_LEN = 2794;
inline constexpr std::size_t PAYLOAD_OFFSET = 2790;
inline constexpr std::size_t SQUAD_DB_OFFSET = 1178;
inline constexpr std::size_t SQUAD_MIN_LEN = 1202;
inline constexpr std::size_t SECTION_TABLE_USUAL_AT = 1174;
inline constexpr std::size_t SECTION_SEARCH_FROM = 512;
// A section's stored value minus this is its payload offset.
inline constexpr std::uint64_t SECTION_VALUE_BASE = 1600;
inline constexpr std::uint32_t ZSTD_MAGIC = 0xFD2FB528;
inline constexpr std::size_t SAVE_PAYLOAD_CAPACITY = 0x1200000;  // 18 MiB
// "BNRY", three 0 bytes, 2, "LTLE".
inline constexpr std::uint8_t SECTION_MARKER[12] = {0x42, 0x4E, 0x52, 0x59, 0x00, 0x00,
                                                    0x00, 0x02, 0x4C, 0x54, 0x4C, 0x45};

struct SaveSection {
  std::string name;          // up to 4 characters
  std::uint64_t offset = 0;  // in the payload: stored value - 1600, wrapping below 1600
  std::uint64_t size = 0;    // 0 when the offset is not inside the payload
};

struct CareerSave {
  std::string title;
  Database career_db;  // the first database of the payload
  Database squad_db;   // the second
  std::vector<SaveSection> sections;  // empty for a save read raw
  Bytes payload;       // decompressed payload, or the whole file for a save read raw
  std::size_t decompressed_len = 0;
  bool date_valid = false;
  std::int32_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  bool is_fc27 = true;
};

std::expected<CareerSave, SaveError> read_career_save(const std::filesystem::path& path, bool is_fc27);
// The bytes from offset 18 up to the first 0 byte, never past offset 82 or the end, as UTF-8
// with invalid sequences replaced; empty for fewer than 19 bytes.
std::string read_save_title(ByteView file);
std::expected<Database, SaveError> read_squad_file(const std::filesystem::path& path, bool is_fc27);

// The section table of a compressed save's header (the file's first PAYLOAD_OFFSET bytes),
// for a payload of `payload_len` bytes; empty when none is usable.
std::vector<SaveSection> find_save_sections(ByteView header, std::uint64_t payload_len);

// Every t3db database of `payload`, in order, each checked and decoded; the first `keep` are
// returned. A magic inside a database's own bytes is never taken for another database.
std::expected<std::vector<Database>, SaveError> scan_databases(ByteView payload,
                                                               const TableMetaSet* metadata,
                                                               std::size_t keep);

}  // namespace vnk::save
