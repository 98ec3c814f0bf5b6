/*
 * Assembles the fixed configuration: product names, version, the single main window and the page
 * policy. A version that does not parse stops the program here, before any window is described.
 */
#include "app_config.hpp"

#include <fmt/format.h>

#include "build_info.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::app {

std::string content_security_policy() {
  // The site's host is admitted for images alone; connections are limited to the IPC addresses.
  return fmt::format(
      "default-src 'self'; img-src 'self' data: https://{} http://vnk.localhost vnk:; "
      "style-src 'self' 'unsafe-inline'; connect-src ipc: http://ipc.localhost",
      kSiteHost);
}

AppConfig build_context() {
  AppConfig c;
  c.product_name = std::string(kProductName);
  c.identifier = std::string(kAppIdentifier);
  c.version = std::string(kAppVersion);
  // The version must read as a semantic version.
  int major = -1, minor = -1, patch = -1;
  // Three numbers must be read: "1.2" yields two and panics, while "1.2.3-beta" passes because
  // reading stops after the third.
  if (std::sscanf(c.version.c_str(), "%d.%d.%d", &major, &minor, &patch) != 3 || major < 0)
    core::panic("the program's version is not a semantic version: " + c.version);
  shell::WindowSpec main;
  main.label = "main";
  main.url = "index.html";
  main.title = c.product_name;
  main.width = 1180;
  main.height = 760;
  main.min_width = 640;
  main.min_height = 420;
  main.center = true;
  c.windows.push_back(main);
  c.csp = content_security_policy();
  return c;
}

}  // namespace vnk::app
