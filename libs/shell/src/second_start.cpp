/*
 * Writes a second start's arguments and folder as compact JSON and reads them back, tolerating
 * malformed input.
 */
#include "second_start.hpp"

#include "vnk/core/json.hpp"

namespace vnk::shell {

std::string second_start_message(const std::vector<std::string>& args, const std::string& cwd) {
  return core::json_compact(core::Json{{"args", args}, {"cwd", cwd}});
}

SecondStart parse_second_start(std::string_view text) {
  SecondStart out;
  auto v = core::parse_json_strict(text);
  if (!v || !v->is_object()) return out;
  if (auto a = v->find("args"); a != v->end() && a->is_array()) {
    // Items that are not strings are skipped: ["a", 1, "b"] gives a and b.
    for (auto& x : *a)
      if (x.is_string()) out.args.push_back(x.get<std::string>());
  }
  if (auto w = v->find("cwd"); w != v->end() && w->is_string()) out.cwd = w->get<std::string>();
  return out;
}

}  // namespace vnk::shell
