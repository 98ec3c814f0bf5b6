// The chunked containers of career saves and squad files, and what a read save holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "t3db/bytes.hpp"
#include "t3db/t3db.hpp"
#include "vnk/save/error.hpp"
#include "vnk/save/save.hpp"

namespace vnk::save {

// Career save header (FORMAT.md, "Career save").
inline constexpr std::size_t SAVE_HEADER_LEN = 2794;
inline constexpr std::size_t PAYLOAD_OFFSET = 2790;
inline constexpr std::size_t SAVE_TITLE_AT = 18;
inline constexpr std::size_t SAVE_TITLE_END = 82;
inline constexpr std::size_t SAVE_DAY_AT = 135;
inline constexpr std::size_t SAVE_MONTH_AT = 136;
inline constexpr std::size_t SAVE_YEAR_AT = 137;  // the year minus 2000
inline constexpr std::size_t SECTION_TABLE_USUAL_AT = 1174;
inline constexpr std::size_t SECTION_SEARCH_FROM = 512;
// A section's stored value minus this is its payload offset.
inline constexpr std::uint64_t SECTION_VALUE_BASE = 1600;
inline constexpr std::uint32_t ZSTD_MAGIC = 0xFD2FB528;
inline constexpr std::size_t SAVE_PAYLOAD_CAPACITY = 0x1200000;  // 18 MiB
// The career's identity in the header (FORMAT.md, "Career identity").
inline constexpr std::size_t CAREER_NAME_AT = 250;
inline constexpr std::size_t CAREER_NAME_LEN = 40;
inline constexpr std::size_t CAREER_NUMBER_AT = 290;
inline constexpr std::size_t CAREER_NUMBER_AGAIN_AT = 314;
inline constexpr std::size_t CAREER_IDENTITY_END = 318;
// "BNRY", three 0 bytes, 2, "LTLE".
inline constexpr std::uint8_t SECTION_MARKER[12] = {0x42, 0x4E, 0x52, 0x59, 0x00, 0x00,
                                                    0x00, 0x02, 0x4C, 0x54, 0x4C, 0x45};

// Squad file (FORMAT.md, "Squad file").
inline constexpr std::size_t SQUAD_DB_OFFSET = 1178;
inline constexpr std::size_t SQUAD_MIN_LEN = 1202;
// The squad file's CRC (FORMAT.md, "Squad file CRC").
inline constexpr std::size_t SQUAD_CRC_AT = 1142;
inline constexpr std::size_t SQUAD_CRC_FROM = 1174;
inline constexpr std::size_t SQUAD_CRC_MIN_LEN = 1178;

struct SaveSection {
  std::string name;          // up to 4 characters
  std::uint64_t offset = 0;  // in the payload: stored value - 1600, wrapping below 1600
  std::uint64_t size = 0;    // 0 when the offset is not inside the payload
};

struct SaveData {
  SaveData() = default;
  SaveData(const SaveData&) = delete;
  SaveData& operator=(const SaveData&) = delete;
  ~SaveData();  // the payload's buffer is handed back (buffer_pool.hpp)

  Bytes payload;  // decompressed payload, or the whole file for a save read raw
  std::vector<SaveSection> sections;  // empty for a save read raw
  Database career_db;  // the first database of the payload
  Database squad_db;   // the second
};

// Keeps of a save read and checked whole only the bytes the analysis reads (the records of its
// tables and the sections it looks at) in a buffer of their own, and lets the payload go. The
// other tables keep their names and row counts only (Table::let_go). A payload whose read
// bytes would take more room than itself is kept as it is.
void keep_read_bytes(SaveData& data, std::uint64_t decompressed_len);

// The save's databases; empty ones for a save without data.
const Database& career_db(const CareerSave& save);
const Database& squad_db(const CareerSave& save);

// Whether the file begins with "FBCHUNKS".
bool starts_with_chunks(ByteView file);
// The first position from `from` on where the t3db magic stands.
std::optional<std::size_t> find_db_magic(ByteView bytes, std::size_t from);

// The bytes from offset 18 up to the first 0 byte, never past offset 82 or the end, as UTF-8
// with invalid sequences replaced; empty for fewer than 19 bytes.
std::string read_save_title(ByteView file);
// The one database of a squad file.
std::expected<Database, SaveError> read_squad_file(const std::filesystem::path& path, core::GameEdition edition);
// The table of the edited player names.
inline constexpr std::string_view kEditedNamesTable = "editedplayernames";
// The squad file's database checked whole, as read_squad_file does, keeping only its
// kEditedNamesTable table; the file is read one table at a time.
std::expected<Database, SaveError> read_squad_names_table(const std::filesystem::path& path, core::GameEdition edition);

// The section table of a compressed save's header (the file's first PAYLOAD_OFFSET bytes),
// for a payload of `payload_len` bytes; empty when none is usable.
std::vector<SaveSection> find_save_sections(ByteView header, std::uint64_t payload_len);

// For a payload still being decoded: waits until its first `n` bytes are final and gives how
// many are, fewer only when decoding ended before them.
using PayloadReady = std::function<std::size_t(std::size_t n)>;

// Every t3db database of `payload`, in order, each checked and decoded; the first `keep` are
// returned. A magic inside a database's own bytes is never taken for another database. With
// `ready`, each byte is read once it is final; a payload whose decoding ends early is scanned
// as if it ended there.
std::expected<std::vector<Database>, SaveError> scan_databases(ByteView payload, const TableMetaSet* metadata,
                                                               std::size_t keep, const PayloadReady& ready = nullptr);

}  // namespace vnk::save
