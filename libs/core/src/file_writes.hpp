// Pieces of the whole-file writes that each system provides.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vnk::core {

// The letters of a temporary file's random part.
inline constexpr char kTempLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr std::size_t kTempLetterCount = 6;

// Writes all bytes; the system's text on failure.
std::expected<void, std::string> write_all_fd(int fd, std::string_view bytes);
// Writes the file's data through to the disk: 0, or the errno value of the failure.
int sync_fd(int fd);
// Six random letters of kTempLetters; none when the system gives no random bytes.
std::optional<std::string> temp_letters();

}  // namespace vnk::core
