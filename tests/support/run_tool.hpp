// Runs a command-line tool that makes a fixture (rar, openssl, minisign) and waits for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vnk::test {

// Runs args[0] (a full path) in `cwd` with a plain environment (C.UTF-8, HOME = cwd) and its
// standard output discarded, standard input empty. Throws when it cannot start or fails.
void run_tool(const std::filesystem::path& cwd, const std::vector<std::string>& args);

}  // namespace vnk::test
