// The program's own small state files (settings, pack registry, career histories): read
// without blocking and within a size bound, and set aside rather than lost when unusable.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vnk::core {

inline constexpr std::size_t kStateFileLimit = 1u << 20;

struct StateReadError {
  // Something stands under the name that cannot be a state file (not a regular file, or
  // larger than the limit); a missing or unreadable file leaves this false.
  bool unusable = false;
  std::string text;
};

// Reads a whole state file: opened without blocking, accepted only when the open handle is a
// regular file of at most `limit` bytes.
std::expected<std::string, StateReadError> read_state_file(const std::filesystem::path& file,
                                                           std::size_t limit = kStateFileLimit);

using LogLine = std::function<void(std::string_view)>;

// Renames `file` to `<file><suffix>`, or `<file><suffix>-2`, `-3`, … when that name is taken,
// never replacing an earlier one, and logs one line naming both (or why it failed). Answers
// the new path.
std::optional<std::filesystem::path> set_aside_invalid_file(const std::filesystem::path& file,
                                                            std::string_view reason, const LogLine& log,
                                                            std::string_view suffix = ".bad");

// Accepts the bytes of a state file, or answers why they are invalid.
using StateParser = std::function<std::expected<void, std::string>(std::string_view bytes)>;

// Reads `file` and hands its bytes to `parse`. A missing or unreadable file, or one of white
// space alone, answers false and is left alone; an unusable file or one that `parse` refuses
// is set aside (as set_aside_invalid_file) and answers false.
bool load_state_file(const std::filesystem::path& file, const StateParser& parse, const LogLine& log,
                     std::string_view suffix = ".bad");

}  // namespace vnk::core
