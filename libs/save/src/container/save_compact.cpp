// After a save is read and checked whole, it keeps only the bytes the analysis reads: the
// records and blobs of its tables and the sections it looks at, moved to the payload's front,
// so that the rest of the decompressed payload (tens of MiB) goes back to the system before
// the analysis.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "memory/buffer_pool.hpp"
#include "container/container.hpp"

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

// The views into the payload that the kept bytes must hold, packed to the payload's front in
// the order of their bytes: views over the same bytes share them, so that the kept bytes
// never take more room than the payload.
class Packing {
 public:
  void add(ByteView& view) {
    if (!view.empty()) views_.push_back(&view);
  }

  // Moves the viewed bytes of `payload` to its front, each view following its bytes; gives
  // how many bytes are kept.
  std::size_t pack(Bytes& payload) {
    std::sort(views_.begin(), views_.end(), [](const ByteView* a, const ByteView* b) { return a->data() < b->data(); });
    std::uint8_t* const base = payload.data();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < views_.size();) {
      // One run of overlapping or touching views.
      const std::uint8_t* const from = views_[i]->data();
      const std::uint8_t* to = from + views_[i]->size();
      std::size_t j = i + 1;
      for (; j < views_.size() && views_[j]->data() <= to; ++j) to = std::max(to, views_[j]->data() + views_[j]->size());
      // The run's new place lies at or before its old one, after the runs already moved.
      std::uint8_t* const at = base + kept;
      for (; i < j; ++i) *views_[i] = ByteView(at + (views_[i]->data() - from), views_[i]->size());
      std::memmove(at, from, static_cast<std::size_t>(to - from));
      kept += static_cast<std::size_t>(to - from);
    }
    return kept;
  }

  // Points the views at the same bytes after the buffer moved from `old_base` to `base`.
  void rebase(const std::uint8_t* old_base, const std::uint8_t* base) {
    for (ByteView* v : views_) *v = ByteView(base + (v->data() - old_base), v->size());
  }

 private:
  std::vector<ByteView*> views_;
};

void let_go(Table& t) {
  t.let_go = true;
  t.records = {};
  t.blob = {};
  t.fields = {};
  t.field_names.reset();
  t.columns = {};
  t.record_of_row = {};
  t.tree.reset();
  t.decoded.reset();
}

}  // namespace

void keep_read_bytes(SaveData& data, std::uint64_t decompressed_len) {
  std::vector<KeptSection> sections = read_sections(data, decompressed_len);
  Packing packing;
  for (Database* db : {&data.career_db, &data.squad_db}) {
    for (auto& [key, t] : db->tables) {
      if (is_read_table(*db, t)) {
        packing.add(t.records);
        packing.add(t.blob);
      } else {
        let_go(t);
      }
    }
  }
  for (KeptSection& s : sections) packing.add(s.bytes);
  const std::size_t kept = packing.pack(data.payload);
  const std::uint8_t* const base = data.payload.data();
  std::vector<SaveSection> kept_sections;
  for (const KeptSection& s : sections) {
    const std::size_t offset = s.bytes.empty() ? 0 : static_cast<std::size_t>(s.bytes.data() - base);
    kept_sections.push_back(SaveSection{s.name, offset, s.bytes.size()});
  }
  data.sections = std::move(kept_sections);
  // The rest of the payload goes back to the system here, not to the kept buffers.
  shrink_buffer(data.payload, kept);
  packing.rebase(base, data.payload.data());
}

}  // namespace vnk::save
