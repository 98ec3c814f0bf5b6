#include "history_file.hpp"

#include "history_schema.hpp"

namespace vnk::app {

namespace hs = history_schema;

std::expected<StoredHistory, std::string> parse_stored_history(std::string_view text) {
  // Members are kept as written: a record refuses a field given twice, a map lets the
  // later key win.
  auto doc = core::parse_json_strict_ordered(text, {128, core::RepeatedKeys::keep});
  if (!doc) return std::unexpected(std::move(doc.error()));
  StoredHistory history;
  if (auto r = hs::read_value(*doc, history); !r) return std::unexpected(std::move(r.error()));
  return history;
}

std::string format_stored_history(const StoredHistory& history) {
  std::string out;
  hs::write_text(out, history, 0);
  return out;
}

core::Json season_snapshot_to_value(const SeasonSnapshot& season) { return hs::to_value(season); }

std::expected<std::vector<SeasonSnapshot>, std::string> parse_season_list(const core::Json& seasons) {
  std::vector<SeasonSnapshot> out;
  if (auto r = hs::read_value(seasons, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

}  // namespace vnk::app
