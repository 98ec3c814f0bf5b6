// The application's configuration, fixed when the program is built.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program/site_config.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

struct AppConfig {
  std::string product_name;
  std::string identifier;
  std::string version;
  std::vector<shell::WindowSpec> windows;  // exactly the window `main`
  std::string csp;
  UpdateFeedSettings updater;  // the updater plug-in's settings
};

// The content security policy line of every page (script-src is added when a page is served).
std::string content_security_policy();
// Builds the configuration with the updater settings of `site`; runs on a thread with an 8 MiB
// stack.
AppConfig build_context(const SiteConfig& site);
// Runs build_context on a thread of its own with an 8 MiB stack and waits for it. A fault
// while building is one line on the standard error stream and answers none.
std::optional<AppConfig> build_context_on_own_thread(const SiteConfig& site);

}  // namespace vnk::app
