// A quick reading of the embedded JSON tables that never builds the whole document: each
// string or integer leaf of nested objects is handed over with the keys that lead to it.
// Anything the reader does not expect ends the walk; the caller then reads the text the
// thorough way, which also gives any error its exact text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vnk::save {

using JsonLeaf = std::variant<std::string_view, std::int64_t>;

struct JsonWalk {
  // Called when an object opens under `keys` (empty for the top object); false ends the walk.
  std::function<bool(std::span<const std::string> keys)> open;
  // Called for each string or integer leaf; false ends the walk.
  std::function<bool(std::span<const std::string> keys, JsonLeaf leaf)> leaf;
  // Whether a key of an object at `depth` (the top object's keys are at depth 1) is skipped
  // with its value, whatever that is.
  std::function<bool(std::size_t depth, std::string_view key)> skip;
};

// Whether the whole text was walked: false at invalid JSON, an array, a null, a boolean, a
// real or an integer beyond 64 signed bits outside a skipped value, or a refusal.
bool walk_json(std::string_view text, const JsonWalk& walk);

}  // namespace vnk::save
