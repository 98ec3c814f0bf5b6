// Player and nation names: the embedded names tables, the edited names of a squad database,
// and the rules that turn a player into the text the analysis shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "t3db/bytes.hpp"
#include "career/player_index.hpp"
#include "t3db/t3db.hpp"
#include "vnk/save/analysis_types.hpp"
#include "vnk/save/names.hpp"

namespace vnk::save {

// Texts by id in one block: a names table holds tens of thousands of short texts, which a
// hashed entry each would spread over megabytes. Found by binary search, or straight by id
// where the ids lie close together (a names table's run from 0 up), as every player shown
// looks up two or three.
class IdTexts {
 public:
  IdTexts() = default;
  IdTexts(std::initializer_list<std::pair<std::int64_t, std::string_view>> entries);

  // Adds `text` under `id`; seal() must follow before any lookup.
  void add(std::int64_t id, std::string_view text);
  // Orders the entries for lookup; of the texts added under one id the last stays. Answers
  // whether an id was added more than once.
  bool seal();

  std::optional<std::string_view> find(std::int64_t id) const;
  bool contains(std::int64_t id) const { return find(id).has_value(); }
  // The text under `id`; throws std::out_of_range when there is none.
  std::string_view at(std::int64_t id) const;
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::int64_t id;
    std::uint32_t at;
    std::uint32_t size;
  };
  std::vector<Entry> entries_;
  std::string text_;
  // With close ids: for each id from `first_id_` on, its entry's index + 1 (0: none).
  std::int64_t first_id_ = 0;
  std::vector<std::uint32_t> by_id_;
};

// Looked up by id for every player shown.
struct RawNamesJson {
  IdTexts names;                                          // name-string id -> text
  std::unordered_map<std::int64_t, std::string> nations;  // nation id -> name
};

// Decodes an embedded names frame and reads its JSON. A frame that does not decode is a
// fault "dữ liệu {file} nhúng phải giải nén zstd hợp lệ: {error}"; JSON that is not a names
// table, "dữ liệu {file} nhúng phải là JSON hợp lệ: {error}".
RawNamesJson parse_names_json(ByteView compressed, std::string_view file_name);

// The embedded tables, each loaded once per process on first use and shared read-only.
const RawNamesJson& init_names_newest();  // data/names.json.zst, FC 27
const RawNamesJson& init_names_fc26();    // data/fc26/names.json.zst

// Adds the names of the database's `editedplayernames` table; a later row for an id replaces
// an earlier one. Without the table or one of its columns nothing changes.
void read_edited_player_names(NameResolver& resolver, const Database& squad);

// "{first} {last}", or the one that is not empty.
std::string join_name(std::string_view first, std::string_view last);
// Edited name, else the common name, else first and last name, else "#{playerid}".
std::string player_display_name(const NameResolver& resolver, const Table& players, std::size_t row);
// The columns of `players` that display names read, looked up once for a walk over the table.
struct PlayerNameColumns {
  explicit PlayerNameColumns(const Table& players);
  std::optional<std::size_t> playerid, common_name, first_name, last_name;
};
std::string player_display_name(const NameResolver& resolver, const Table& players, std::size_t row,
                                const PlayerNameColumns& columns);
// With a row: player_display_name. Without: the edited name, else "#{playerid}".
std::string player_name_by_id(const NameResolver& resolver, std::int64_t playerid, const Table* players = nullptr,
                              std::optional<std::size_t> row = std::nullopt);
std::string nation_name(const NameResolver& resolver, std::int64_t nation_id);
// The same text, kept in the names table; empty without one.
std::string_view nation_text(const NameResolver& resolver, std::int64_t nation_id);
std::optional<UserSquadEntry> player_name_and_position(const PlayerIndex& index, std::int64_t playerid);

}  // namespace vnk::save
