// What a second start hands the running instance: its arguments and working folder, as one
// JSON object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vnk::shell {

// The most a running instance takes from one second start.
inline constexpr std::size_t kSecondStartLimit = 1u << 20;

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

std::string second_start_message(const std::vector<std::string>& args, const std::string& cwd);
// Members that are missing or of another type are left empty.
SecondStart parse_second_start(std::string_view text);

}  // namespace vnk::shell
