// Command-line self-tests: run one subsystem without a window and write its JSON result.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vnk::app {

std::optional<std::string> selected_self_test(const std::vector<std::string>& args);
int run_self_test(const std::string& name, const std::vector<std::string>& args);

}  // namespace vnk::app
