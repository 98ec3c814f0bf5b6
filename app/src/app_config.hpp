// The application's configuration, fixed when the program is built.
#pragma once

#include <string>
#include <vector>

#include "vnk/shell/shell.hpp"

namespace vnk::app {

struct AppConfig {
  std::string product_name;
  std::string identifier;
  std::string version;
  std::vector<shell::WindowSpec> windows;  // exactly the window `main`
  std::string csp;
};

// The content security policy line of every page (script-src is added when a page is served).
std::string content_security_policy();
// Builds the configuration; runs on a thread with an 8 MiB stack.
AppConfig build_context();

}  // namespace vnk::app
