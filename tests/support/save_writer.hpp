// Writes career saves and squad files for tests: the chunked header with title, date and
// section table, and a payload that is one zstd frame or stored raw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::test {

// One zstd frame of `content`; with `checksum` it carries the content checksum.
std::string zstd_frame(std::string_view content, bool checksum = false, int level = 3,
                       bool content_size = true);

// A block of the payload; a named one gets an entry in the section table.
struct PayloadPart {
  std::string name;
  std::string bytes;
};

// One entry of a section table as stored: up to 4 name bytes and the value V.
struct SectionEntry {
  std::string name;
  std::uint32_t value = 0;
};

struct CareerSaveDef {
  std::string title = "Career";
  std::uint8_t day = 15;
  std::uint8_t month = 7;
  std::uint8_t year_byte = 26;  // year - 2000
  // The career's identity: a name at 250 (up to 40 bytes, NUL-padded) and a number at 290,
  // repeated at 314 (or `career_number_again` there, to break the repeat).
  std::string career_name;
  std::uint32_t career_number = 0;
  std::optional<std::uint32_t> career_number_again;
  std::vector<PayloadPart> parts;
  bool compress = true;
  bool checksum = false;
  int level = 3;
  std::size_t section_table_at = 1174;
  // Replaces the table made from the named parts.
  std::optional<std::vector<SectionEntry>> sections;
};

// The payload: the parts one after another.
std::string payload_bytes(const CareerSaveDef& def);
// The section table entries of the named parts: value = payload offset + 1600.
std::vector<SectionEntry> section_entries(const CareerSaveDef& def);
// The 2,790-byte header followed by the payload, compressed or raw.
std::string write_career_save(const CareerSaveDef& def);
// Writes a section table (marker, 0x80, count, entries) at `at` of `header`.
void put_section_table(std::string& header, std::size_t at, const std::vector<SectionEntry>& entries);

// "FBCHUNKS", the database at offset 1178, and `tail` after it.
std::string write_squad_file(std::string_view database, std::string_view tail = {});

// A squad file: "FBCHUNKS", filler up to offset 1174, then `payload`; the CRC-32 of the bytes
// from 1174 on is stored little-endian at 1142 (plus `crc_delta`, to damage it).
std::string squad_file_bytes(std::string_view payload, std::uint32_t crc_delta = 0);
// CRC-32 as zlib computes it, bit by bit.
std::uint32_t crc32_bitwise(std::string_view bytes);

}  // namespace vnk::test
