/*
 * Locates the parts of a career save in raw bytes: its title, the section table in its header and
 * the databases in its payload. The section lookup tries the usual place first, then searches the
 * header for the marker, and takes a candidate only if its entries hold up. The database scan can
 * run while the payload is still being decoded: it waits for just the bytes it needs next and
 * parses one database on a worker while it looks for the following one.
 */
#include "container/container.hpp"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "error_texts.hpp"
#include "t3db/meta.hpp"
#include "vnk/core/workers.hpp"
#include "vnk/core/text.hpp"
#include "container/zstd.hpp"

namespace vnk::save {

namespace {

constexpr std::string_view kChunksMagic = "FBCHUNKS";
constexpr std::uint8_t kDbMagicBytes[4] = {0x44, 0x42, 0x00, 0x08};
// The section table after its marker: 0x80, the entry count, then 8-byte entries.
constexpr std::size_t kSectionFlagAt = 12;
constexpr std::size_t kSectionCountAt = 13;
constexpr std::size_t kSectionEntriesAt = 14;
constexpr std::size_t kSectionEntryLen = 8;
constexpr std::uint8_t kSectionFlag = 0x80;

bool marker_at(ByteView header, std::size_t pos) {
  return pos + sizeof SECTION_MARKER <= header.size() &&
         std::memcmp(header.data() + pos, SECTION_MARKER, sizeof SECTION_MARKER) == 0;
}

bool accepted_name_byte(std::uint8_t b) { return b == 0 || (b >= 0x20 && b <= 0x7E); }

// The table at `s`, when every entry is accepted and more than one is valid.
std::optional<std::vector<SaveSection>> section_table_at(ByteView header, std::size_t s,
                                                          std::uint64_t payload_len) {
  const std::size_t end = PAYLOAD_OFFSET;
  if (s + kSectionEntriesAt > end || header[s + kSectionFlagAt] != kSectionFlag) return std::nullopt;
  const std::size_t n = header[s + kSectionCountAt];
  // The entries must end by PAYLOAD_OFFSET: with n = 9 they fill the 72 bytes from s + 14 up to s
  // + 86.
  if (n == 0 || s + kSectionEntriesAt + kSectionEntryLen * n > end) return std::nullopt;
  std::vector<SaveSection> out;
  std::size_t valid = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = s + kSectionEntriesAt + kSectionEntryLen * i;
    const ByteView name = header.subspan(at, 4);
    const bool first_ok = core::is_ascii_alpha(static_cast<char>(name[0])) ||
                          core::is_ascii_digit(static_cast<char>(name[0]));
    // One bad name refuses the whole table, since the marker bytes may also turn up by chance.
    if (!first_ok || !std::all_of(name.begin(), name.end(), accepted_name_byte)) return std::nullopt;
    const std::uint64_t value = core::ByteReader(header).u32_at(at + 4);
    const auto len = std::find(name.begin(), name.end(), std::uint8_t{0}) - name.begin();
    SaveSection section;
    section.name = core::utf8_lossy(as_text(name.first(static_cast<std::size_t>(len))));
    section.offset = value - SECTION_VALUE_BASE;  // unsigned: wraps below the base
    // An entry that points outside the payload is not counted but stays in the list, so the table
    // keeps its order and length.
    if (value >= SECTION_VALUE_BASE && section.offset < payload_len) ++valid;
    out.push_back(std::move(section));
  }
  if (valid < 2) return std::nullopt;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].offset > payload_len) continue;
    std::uint64_t section_end = payload_len;
    // A section ends at the next later entry whose offset is not lower, in table order. With
    // offsets 0, 500, 300 and a payload of 1000, the sizes are 500, 500 and 700.
    for (std::size_t j = i + 1; j < out.size(); ++j) {
      if (out[j].offset >= out[i].offset && out[j].offset <= payload_len) {
        section_end = out[j].offset;
        break;
      }
    }
    out[i].size = section_end - out[i].offset;
  }
  return out;
}

}  // namespace

bool starts_with_chunks(ByteView file) {
  return file.size() >= 8 && as_text(file.first(8)) == kChunksMagic;
}

std::optional<std::size_t> find_db_magic(ByteView bytes, std::size_t from) {
  const std::size_t at = as_text(bytes).find(as_text(ByteView(kDbMagicBytes)), from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::string read_save_title(ByteView file) {
  if (file.size() <= SAVE_TITLE_AT) return {};
  const ByteView area = file.subspan(SAVE_TITLE_AT, std::min(file.size(), SAVE_TITLE_END) - SAVE_TITLE_AT);
  const auto end = std::find(area.begin(), area.end(), std::uint8_t{0});
  return core::utf8_lossy(as_text(area.first(static_cast<std::size_t>(end - area.begin()))));
}

std::vector<SaveSection> find_save_sections(ByteView header, std::uint64_t payload_len) {
  // Bytes from PAYLOAD_OFFSET on are cut off, so a marker inside the payload is not taken for the
  // table.
  header = header.first(std::min(header.size(), PAYLOAD_OFFSET));
  if (marker_at(header, SECTION_TABLE_USUAL_AT)) {
    if (auto table = section_table_at(header, SECTION_TABLE_USUAL_AT, payload_len)) return *table;
  }
  for (std::size_t s = SECTION_SEARCH_FROM; s + sizeof SECTION_MARKER <= header.size(); ++s) {
    if (s == SECTION_TABLE_USUAL_AT || !marker_at(header, s)) continue;
    if (auto table = section_table_at(header, s, payload_len)) return *table;
  }
  return {};
}

std::expected<std::vector<Database>, SaveError> scan_databases(ByteView payload,
                                                               const TableMetaSet* metadata,
                                                               std::size_t keep, const PayloadReady& ready) {
  // How many of the first bytes are final; a payload whose decoding ended early is scanned
  // as far as it got.
  std::size_t have = ready ? 0 : payload.size();
  // Makes the first `n` bytes final before they are read. Without `ready`, `have` already equals
  // the payload's size, so the empty function is not called.
  const auto need = [&](std::size_t n) {
    n = std::min(n, payload.size());
    if (have >= n) return;
    have = std::min(ready(n), payload.size());
    // Fewer bytes than asked for means decoding has ended; the payload is cut there, and the
    // checks below see its real end.
    if (have < n) payload = payload.first(have);
  };
  std::vector<Database> out;
  // The database found last is parsed beside the search for the next; its fault comes first.
  core::Joined<std::expected<Database, SaveError>> parsing;
  const auto parsed_fault = [&]() -> std::optional<SaveError> {
    if (!parsing.valid()) return std::nullopt;
    auto db = parsing.get();
    if (!db) return std::move(db.error());
    // Databases beyond `keep` are dropped, but they are still parsed and a fault in them still
    // fails the scan.
    if (out.size() < keep) out.push_back(std::move(*db));
    return std::nullopt;
  };
  // An earlier database's parse fault wins over `error`, so the reported fault is the first in
  // payload order, whatever the timing.
  const auto fail = [&](SaveError error) {
    if (auto fault = parsed_fault()) return std::unexpected(std::move(*fault));
    return std::unexpected(std::move(error));
  };
  std::size_t pos = 0;
  while (payload.size() - pos >= 4) {
    std::optional<std::size_t> p;
    for (std::size_t from = pos;;) {
      need(from + 4);
      p = find_db_magic(payload.first(have), from);
      if (p || have >= payload.size()) break;
      // With 1000 bytes at hand the next search starts at 997 and needs 1001, so each round gains
      // at least one byte.
      from = have - 3;  // a magic may begin in the last 3 bytes at hand
    }
    if (!p) break;
    need(*p + kT3dbLengthAt + 4);
    if (*p + kT3dbLengthAt + 4 > payload.size()) return fail(texts::database_size_truncated(*p));
    const std::uint64_t len = core::ByteReader(payload).u32_at(*p + kT3dbLengthAt);
    need(static_cast<std::size_t>(std::min<std::uint64_t>(*p + len, payload.size())));
    // The length counts from the magic itself. The lower bound also makes `pos` advance, and the
    // upper one keeps it within the payload, so the loop's subtraction cannot wrap.
    if (len < 24 || *p + len > payload.size()) return fail(texts::database_length_invalid(*p, len, payload.size()));
    // The previous parse is joined before the next starts, which keeps `out` in payload order.
    if (auto fault = parsed_fault()) return std::unexpected(std::move(*fault));
    // The view is captured by value because `need` may shorten `payload` while the job runs. No
    // owner goes with it: the caller must keep the bytes alive as long as the databases use them.
    parsing = core::on_worker([db = payload.subspan(*p, len), metadata] {
      return parse_t3db_in(db, nullptr, metadata);
    });
    // The search resumes after the whole database, so magic bytes within its records are not
    // matched.
    pos = *p + len;
  }
  if (auto fault = parsed_fault()) return std::unexpected(std::move(*fault));
  return out;
}

// A save without data gives a shared static empty database, so the reference stays valid.
const Database& career_db(const CareerSave& save) {
  static const Database empty;
  return save.data ? save.data->career_db : empty;
}

const Database& squad_db(const CareerSave& save) {
  static const Database empty;
  return save.data ? save.data->squad_db : empty;
}

}  // namespace vnk::save
