/*
 * Builds save files as byte strings: a fixed-size header of zero bytes is patched in place at
 * fixed offsets and the payload is appended. write_career_save joins the parts, derives the
 * section table from those same parts unless the definition brings its own, and compresses the
 * payload or leaves it raw. The two squad file writers differ in the checksum field:
 * write_squad_file leaves it zero, squad_file_bytes fills it in.
 */
#include "support/save_writer.hpp"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <zstd.h>

#include "support/t3db_writer.hpp"

namespace vnk::test {

namespace {

constexpr std::size_t kHeaderLen = 2790;
constexpr std::size_t kSquadDbAt = 1178;
constexpr unsigned char kMarker[12] = {0x42, 0x4E, 0x52, 0x59, 0x00, 0x00, 0x00, 0x02, 0x4C, 0x54, 0x4C, 0x45};

}  // namespace

std::string zstd_frame(std::string_view content, bool checksum, int level, bool content_size) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, checksum ? 1 : 0);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, content_size ? 1 : 0);
  // This is the worst-case frame size, so content that does not compress fits too; the string is
  // cut to the real length at the end.
  std::string out(ZSTD_compressBound(content.size()), '\0');
  std::size_t n = 0;
  if (content_size) {
    n = ZSTD_compress2(cctx.get(), out.data(), out.size(), content.data(), content.size());
  } else {
    // Streaming without a pledged size leaves the content size out of the header.
    ZSTD_inBuffer in{content.data(), content.size(), 0};
    ZSTD_outBuffer ob{out.data(), out.size(), 0};
    n = ZSTD_compressStream2(cctx.get(), &ob, &in, ZSTD_e_end);
    // The streaming call returns how much is still to be flushed, not the frame size, which is the
    // output position.
    if (!ZSTD_isError(n)) n = ob.pos;
  }
  if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

std::string payload_bytes(const CareerSaveDef& def) {
  std::string out;
  for (const PayloadPart& p : def.parts) out += p.bytes;
  return out;
}

std::vector<SectionEntry> section_entries(const CareerSaveDef& def) {
  std::vector<SectionEntry> out;
  std::size_t at = 0;
  for (const PayloadPart& p : def.parts) {
    // The offset also counts unnamed parts: after two parts of 100 and 50 bytes a named third one
    // gets 150 + 1600 = 1750.
    if (!p.name.empty()) out.push_back({p.name, static_cast<std::uint32_t>(at + 1600)});
    at += p.bytes.size();
  }
  return out;
}

void put_section_table(std::string& header, std::size_t at, const std::vector<SectionEntry>& entries) {
  std::memcpy(header.data() + at, kMarker, sizeof kMarker);
  header[at + 12] = static_cast<char>(0x80);
  // The count is a single byte. From the default offset 1174 a 2,790-byte header has room for
  // (2790 - 1174 - 14) / 8 = 200 entries.
  header[at + 13] = static_cast<char>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t e = at + 14 + 8 * i;
    for (std::size_t k = 0; k < 4; ++k) header[e + k] = k < entries[i].name.size() ? entries[i].name[k] : '\0';
    put_u32le(header, e + 4, entries[i].value);
  }
}

std::string write_career_save(const CareerSaveDef& def) {
  std::string header(kHeaderLen, '\0');
  std::memcpy(header.data(), "FBCHUNKS", 8);
  // The title field is the 64 bytes from 18 to 81: a longer title is cut, a shorter one keeps the
  // zero bytes behind it.
  for (std::size_t i = 0; i < def.title.size() && 18 + i < 82; ++i) header[18 + i] = def.title[i];
  header[135] = static_cast<char>(def.day);
  header[136] = static_cast<char>(def.month);
  header[137] = static_cast<char>(def.year_byte);
  for (std::size_t i = 0; i < def.career_name.size() && i < 40; ++i) header[250 + i] = def.career_name[i];
  put_u32le(header, 290, def.career_number);
  put_u32le(header, 314, def.career_number_again.value_or(def.career_number));
  // A given list wins even when it is empty, which writes no table at all.
  const auto entries = def.sections ? *def.sections : section_entries(def);
  if (!entries.empty()) put_section_table(header, def.section_table_at, entries);
  const std::string payload = payload_bytes(def);
  return header + (def.compress ? zstd_frame(payload, def.checksum, def.level) : payload);
}

std::string write_squad_file(std::string_view database, std::string_view tail) {
  std::string out(kSquadDbAt, '\0');
  std::memcpy(out.data(), "FBCHUNKS", 8);
  out += database;
  out += tail;
  return out;
}

std::uint32_t crc32_bitwise(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string squad_file_bytes(std::string_view payload, std::uint32_t crc_delta) {
  std::string bytes = "FBCHUNKS";
  bytes.resize(1174, '\x11');
  bytes += payload;
  // The sum starts at 1174, behind the field at 1142, so storing it does not change the bytes it
  // covers.
  const std::uint32_t crc = crc32_bitwise(std::string_view(bytes).substr(1174)) + crc_delta;
  for (int i = 0; i < 4; ++i) bytes[1142 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace vnk::test
