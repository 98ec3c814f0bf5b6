/*
 * Turns the numeric name ids of a career save into the text that is shown. An embedded
 * zstd-compressed JSON table is decoded once per edition and its name texts are packed into an
 * IdTexts. A NameResolver points at that table, and names edited in a squad database are laid over
 * it in `resolver.edited`. Player lookups try the edited name first and end at "#id", so they
 * still yield a text when no name is found. An IdTexts must be filled and then sealed before it is
 * searched, and the views it gives point into its own storage.
 */
#include "career/player_names.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <charconv>
#include <expected>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "vnk/core/json.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"
#include "error_texts.hpp"
#include "json/json_walk.hpp"
#include "vnk/save/embedded.hpp"
#include "container/container.hpp"
#include "container/zstd.hpp"

namespace vnk::save {

namespace {

using core::Json;

constexpr std::size_t kNamesCapacity = 0x100000;  // 1 MiB

// Reads a map of decimal ids to texts into `out`, a later entry of an id replacing an
// earlier one.
template <class Add>
std::expected<void, std::string> read_id_map(const Json& v, Add add) {
  if (!v.is_object()) return std::unexpected(core::invalid_type_text(v, "a map"));
  for (const auto& [key, text] : v.items()) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    // from_chars stops at the first character that is no digit, so the end test is what refuses a
    // key such as "12a", which would otherwise count as 12.
    if (ec != std::errc() || end != key.data() + key.size()) {
      return std::unexpected(fmt::format("invalid id `{}`, expected a decimal integer", key));
    }
    auto s = core::json_as_string(text);
    if (!s) return std::unexpected(s.error());
    add(id, std::move(*s));
  }
  return {};
}

// The tables read entry by entry, without the whole document; none when the text holds
// anything else than the two maps of ids, or an id twice (read_names then reads it, errors
// included).
std::optional<RawNamesJson> quick_names(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  RawNamesJson out;
  int which = -1;
  bool seen[2] = {false, false};
  JsonWalk walk;
  // Only the root and one "names" and one "nations" map directly under it are let through. `which`
  // then tells the leaf callback which map it stands in, and `seen` refuses a map met a second
  // time.
  walk.open = [&](std::span<const std::string> keys) {
    if (keys.empty()) return true;
    which = keys.size() != 1 ? -1 : keys[0] == "names" ? 0 : keys[0] == "nations" ? 1 : -1;
    return which >= 0 && !std::exchange(seen[which], true);
  };
  walk.leaf = [&](std::span<const std::string> keys, JsonLeaf leaf) {
    const auto* text_leaf = std::get_if<std::string_view>(&leaf);
    if (keys.size() != 2 || !text_leaf) return false;
    std::int64_t id = 0;
    const std::string& key = keys[1];
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
    if (ec != std::errc() || end != key.data() + key.size()) return false;
    // A repeated nation shows here, through emplace; a repeated name shows only when seal()
    // reports it below. The keys "7" and "07" are one id and count as a repeat.
    if (which == 1) return out.nations.emplace(id, std::string(*text_leaf)).second;
    out.names.add(id, *text_leaf);
    return true;
  };
  if (!walk_json(text, walk)) return std::nullopt;
  if (out.names.seal()) return std::nullopt;
  return out;
}

// Two keys of one id are no error on the slow way: the later one met wins, through seal() for
// names and insert_or_assign for nations.
std::expected<RawNamesJson, std::string> read_names(std::string_view text) {
  if (auto quick = quick_names(text)) return std::move(*quick);
  auto doc = core::parse_json_strict(text);
  if (!doc) return std::unexpected(doc.error());
  static constexpr std::array<std::string_view, 2> kFields{"names", "nations"};
  RawNamesJson out;
  auto ok = core::read_record(*doc, "RawNamesJson", kFields,
                              [&](std::size_t i, const Json& x) -> std::expected<void, std::string> {
                                if (i == 0) {
                                  return read_id_map(x, [&](std::int64_t id, std::string t) { out.names.add(id, t); });
                                }
                                return read_id_map(x, [&](std::int64_t id, std::string t) {
                                  out.nations.insert_or_assign(id, std::move(t));
                                });
                              });
  if (!ok) return std::unexpected(ok.error());
  out.names.seal();
  return out;
}

// An unknown id and an id with an empty text look the same to callers, which take both as no name.
std::string_view names_text(const RawNamesJson& table, std::int64_t id) {
  return table.names.find(id).value_or(std::string_view());
}

std::string trimmed_text(const Table& t, std::size_t row, std::size_t col) {
  const auto s = t.cell(row, col).as_str();
  return s ? std::string(core::trim(*s)) : std::string();
}

}  // namespace

IdTexts::IdTexts(std::initializer_list<std::pair<std::int64_t, std::string_view>> entries) {
  for (const auto& [id, text] : entries) add(id, text);
  seal();
}

void IdTexts::add(std::int64_t id, std::string_view text) {
  // Entries keep offsets and sizes in 32 bits, so the whole block must stay within UINT32_MAX.
  // Checking before the append leaves the table as it was when a text is refused.
  if (text_.size() + text.size() > UINT32_MAX) throw std::length_error("names table past 4 GiB");
  entries_.push_back({id, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())});
  text_.append(text);
}

bool IdTexts::seal() {
  // Stability keeps equal ids in the order they were added, which makes the last of a run the
  // latest. Ids added as 5, 3, 5 sort to 3, 5, 5; the first 5 is skipped and the answer is true.
  // Its text stays in `text_`, since the offsets of other entries count on the block not moving.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  // Of equal ids the last added stays: keep each run's last entry.
  std::size_t kept = 0;
  bool repeated = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && entries_[i + 1].id == entries_[i].id) {
      repeated = true;
      continue;
    }
    entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
  entries_.shrink_to_fit();
  text_.shrink_to_fit();
  // A table by id where it costs at most two slots per entry.
  by_id_.clear();
  if (!entries_.empty() && entries_.size() < UINT32_MAX) {
    // Subtracted as unsigned, because the distance between two ids can overflow a signed 64-bit
    // number. Ids 10, 11 and 14 span 4, less than 2 * 3, so `by_id_` gets 5 slots holding 1, 2, 0,
    // 0, 3. For ids farther apart it stays empty, which sends find() to the binary search.
    const std::uint64_t span =
        static_cast<std::uint64_t>(entries_.back().id) - static_cast<std::uint64_t>(entries_.front().id);
    if (span < 2 * static_cast<std::uint64_t>(entries_.size())) {
      first_id_ = entries_.front().id;
      by_id_.assign(static_cast<std::size_t>(span) + 1, 0);
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        by_id_[static_cast<std::size_t>(static_cast<std::uint64_t>(entries_[i].id) - static_cast<std::uint64_t>(first_id_))] =
            static_cast<std::uint32_t>(i + 1);
      }
    }
  }
  return repeated;
}

std::optional<std::string_view> IdTexts::find(std::int64_t id) const {
  if (!by_id_.empty()) {
    const std::uint64_t at = static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(first_id_);
    // The test against `first_id_` is needed beside the range test, as the difference wraps:
    // INT64_MIN less a first id of INT64_MAX comes out as 1. With ids 10, 11 and 14, id 12 meets a
    // 0 slot and has no text, while 14 reads the 3 in slot 4 and so entry 2.
    if (id < first_id_ || at >= by_id_.size() || by_id_[at] == 0) return std::nullopt;
    const Entry& e = entries_[by_id_[at] - 1];
    return std::string_view(text_).substr(e.at, e.size);
  }
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                                   [](const Entry& e, std::int64_t wanted) { return e.id < wanted; });
  if (it == entries_.end() || it->id != id) return std::nullopt;
  return std::string_view(text_).substr(it->at, it->size);
}

std::string_view IdTexts::at(std::int64_t id) const {
  if (auto text = find(id)) return *text;
  throw std::out_of_range("no text under this id");
}

// The data is part of the program, so a fault in it panics instead of reaching the caller as an
// error. The texts are copied out of the decoded buffer, which ends with this call.
RawNamesJson parse_names_json(ByteView compressed, std::string_view file_name) {
  auto json = decode_zstd_all(compressed, kNamesCapacity);
  if (!json) {
    core::panic(texts::embedded_not_zstd(file_name, json.error().message()));
  }
  auto names = read_names(as_text(*json));
  if (!names) core::panic(texts::embedded_not_json(file_name, names.error()));
  return std::move(*names);
}

const RawNamesJson& init_names_newest() {
  // A local static is initialised once even when several threads arrive together, and its address
  // stays the same, so resolvers can keep a plain pointer to it.
  static const RawNamesJson table =
      parse_names_json(as_bytes(embedded_file("data/names.json.zst")), "data/names.json.zst");
  return table;
}

const RawNamesJson& init_names_fc26() {
  static const RawNamesJson table = parse_names_json(as_bytes(embedded_file("data/fc26/names.json.zst")),
                                                     "data/fc26/names.json.zst");
  return table;
}

NameResolver new_name_resolver(core::GameEdition edition) {
  NameResolver r;
  // Every edition other than Fc27 gets the FC 26 table.
  r.names_table = edition == core::GameEdition::Fc27 ? &init_names_newest() : &init_names_fc26();
  return r;
}

void read_edited_player_names(NameResolver& resolver, const Database& squad) {
  const Table* t = find_table(squad, kEditedNamesTable);
  if (t == nullptr) return;
  const auto id_col = column_index(*t, "playerid");
  const auto common_col = column_index(*t, "commonname");
  const auto first_col = column_index(*t, "firstname");
  const auto surname_col = column_index(*t, "surname");
  if (!id_col || !common_col || !first_col || !surname_col) return;
  for (std::size_t row = 0; row < t->row_count; ++row) {
    const auto id = int_cell(*t, row, id_col);
    if (!id) continue;
    std::string name = trimmed_text(*t, row, *common_col);
    if (name.empty()) name = join_name(trimmed_text(*t, row, *first_col), trimmed_text(*t, row, *surname_col));
    // A row with only blank names is skipped, so it does not wipe a name that an earlier row or an
    // earlier database gave this id.
    if (name.empty()) continue;
    resolver.edited.insert_or_assign(*id, std::move(name));
  }
}

std::expected<void, SaveError> read_squad_file_names(NameResolver& resolver, const std::filesystem::path& path,
                                                     core::GameEdition edition) {
  auto squad = read_squad_names_table(path, edition);
  // Returning before the resolver is touched keeps the names it already had when the file cannot
  // be read.
  if (!squad) return std::unexpected(squad.error());
  read_edited_player_names(resolver, *squad);
  return {};
}

std::string join_name(std::string_view first, std::string_view last) {
  if (first.empty()) return std::string(last);
  if (last.empty()) return std::string(first);
  std::string joined;
  joined.reserve(first.size() + 1 + last.size());
  joined.append(first).append(1, ' ').append(last);
  return joined;
}

PlayerNameColumns::PlayerNameColumns(const Table& players)
    : playerid(column_index(players, "playerid")),
      common_name(column_index(players, "commonnameid")),
      first_name(column_index(players, "firstnameid")),
      last_name(column_index(players, "lastnameid")) {}

std::string player_display_name(const NameResolver& resolver, const Table& players, std::size_t row) {
  // Looks the four columns up anew on each call; a walk over many rows should build
  // PlayerNameColumns once and use the other overload.
  return player_display_name(resolver, players, row, PlayerNameColumns(players));
}

std::string player_display_name(const NameResolver& resolver, const Table& players, std::size_t row,
                                const PlayerNameColumns& columns) {
  const std::int64_t id = int_cell(players, row, columns.playerid).value_or(0);
  if (auto it = resolver.edited.find(id); it != resolver.edited.end() && !it->second.empty()) {
    return it->second;
  }
  if (resolver.names_table != nullptr) {
    const RawNamesJson& names = *resolver.names_table;
    const auto common = int_cell(players, row, columns.common_name);
    // A common name id of 0 or less counts as none, and one without text in the table is passed
    // over too; first and last name are tried next.
    if (common && *common > 0) {
      const std::string_view text = names_text(names, *common);
      if (!text.empty()) return std::string(text);
    }
    const auto first = int_cell(players, row, columns.first_name).value_or(0);
    const auto last = int_cell(players, row, columns.last_name).value_or(0);
    std::string joined = join_name(names_text(names, first), names_text(names, last));
    if (!joined.empty()) return joined;
  }
  return fmt::format("#{}", id);
}

std::string player_name_by_id(const NameResolver& resolver, std::int64_t playerid, const Table* players,
                              std::optional<std::size_t> row) {
  // The id in the row decides here, and `playerid` is not compared with it. Without a row the
  // names table cannot help, since the name ids stand in the players row.
  if (players != nullptr && row) return player_display_name(resolver, *players, *row);
  if (auto it = resolver.edited.find(playerid); it != resolver.edited.end() && !it->second.empty()) {
    return it->second;
  }
  return fmt::format("#{}", playerid);
}

std::string nation_name(const NameResolver& resolver, std::int64_t nation_id) {
  return std::string(nation_text(resolver, nation_id));
}

// The view points into the string held by the table's map and lasts as long as that table;
// PlayerInfo keeps such views.
std::string_view nation_text(const NameResolver& resolver, std::int64_t nation_id) {
  if (resolver.names_table == nullptr) return {};
  auto it = resolver.names_table->nations.find(nation_id);
  return it == resolver.names_table->nations.end() ? std::string_view() : std::string_view(it->second);
}

std::optional<UserSquadEntry> player_name_and_position(const PlayerIndex& index, std::int64_t playerid) {
  const PlayerInfo* info = index.find(playerid);
  if (info == nullptr) return std::nullopt;
  UserSquadEntry e;
  e.name = info->name;
  e.position = std::string(position_label(info->position));
  e.playerid = playerid;
  e.overall = info->overall;
  e.potential = info->potential;
  return e;
}

}  // namespace vnk::save
