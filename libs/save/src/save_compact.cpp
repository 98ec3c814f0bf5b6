// After a save is read and checked whole, it keeps only the bytes the analysis reads: the
// records and blobs of its tables and the sections it looks at, copied into one small buffer,
// so that the decompressed payload (tens of MiB) goes back to the system before the analysis.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "buffer_pool.hpp"
#include "container.hpp"

namespace vnk::save {

namespace {

// The tables the analysis reads, looked up as find_table looks them up.
constexpr std::array<std::string_view, 14> kReadTables = {
    "players",        "teams",          "leagues",
    "leagueteamlinks", "teamplayerlinks", "manager",
    "formations",     "career_playerawards", "career_playergrowthuserseason",
    "career_teamofweek", "career_youthplayers", "clubcoefficients",
    "nationcoefficients", "cm_default_mentalities"};

// The sections the analysis reads; only the first section of a name is ever read.
constexpr std::array<std::string_view, 9> kReadSections = {"mdlc", "mecf", "mboc", "mcca", "momc",
                                                           "mtif", "msus", "mnft", "mrhm"};

struct KeptSection {
  std::string name;
  ByteView bytes;  // empty: the section reads as absent
};

bool is_read_table(const Database& db, const Table& t) {
  return std::any_of(kReadTables.begin(), kReadTables.end(),
                     [&](std::string_view name) { return find_table(db, name) == &t; });
}

std::vector<KeptSection> read_sections(const SaveData& data, std::uint64_t decompressed_len) {
  std::vector<KeptSection> out;
  for (const std::string_view name : kReadSections) {
    const auto it = std::find_if(data.sections.begin(), data.sections.end(),
                                 [&](const SaveSection& s) { return s.name == name; });
    if (it == data.sections.end()) continue;
    KeptSection kept{it->name, {}};
    const std::uint64_t end = it->offset + it->size;
    const std::uint64_t limit = std::min<std::uint64_t>(decompressed_len, data.payload.size());
    if (static_cast<std::int64_t>(it->offset) >= 0 && it->size != 0 && end >= it->offset && end <= limit) {
      kept.bytes = ByteView(data.payload).subspan(it->offset, it->size);
    }
    out.push_back(std::move(kept));
  }
  return out;
}

// Copies `from` to `at` in `into` and gives the copy.
ByteView copy_to(Bytes& into, std::size_t& at, ByteView from) {
  if (from.empty()) return {};
  std::memcpy(into.data() + at, from.data(), from.size());
  const ByteView copy = ByteView(into).subspan(at, from.size());
  at += from.size();
  return copy;
}

}  // namespace

void keep_read_bytes(SaveData& data, std::uint64_t decompressed_len) {
  std::vector<KeptSection> sections = read_sections(data, decompressed_len);
  std::size_t total = 0;
  for (const KeptSection& s : sections) total += s.bytes.size();
  for (const Database* db : {&data.career_db, &data.squad_db}) {
    for (const auto& [key, t] : db->tables) {
      if (is_read_table(*db, t)) total += t.records.size() + t.blob.size();
    }
  }
  // Sections overlapping each other or the databases could add up to more than the payload.
  if (total > data.payload.size()) return;

  Bytes kept = take_buffer(total);
  std::size_t at = 0;
  for (Database* db : {&data.career_db, &data.squad_db}) {
    for (auto& [key, t] : db->tables) {
      if (is_read_table(*db, t)) {
        t.records = copy_to(kept, at, t.records);
        t.blob = copy_to(kept, at, t.blob);
      } else {
        t.let_go = true;
        t.records = {};
        t.blob = {};
        t.fields = {};
        t.columns = {};
        t.record_of_row = {};
        t.tree.reset();
        t.decoded.reset();
      }
    }
  }
  std::vector<SaveSection> kept_sections;
  for (const KeptSection& s : sections) {
    const std::size_t offset = at;
    const std::size_t size = copy_to(kept, at, s.bytes).size();
    kept_sections.push_back(SaveSection{s.name, offset, size});
  }
  data.sections = std::move(kept_sections);
  // The whole payload goes back to the system here, not to the kept buffers.
  data.payload = std::move(kept);
}

}  // namespace vnk::save
