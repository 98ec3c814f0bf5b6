/*
 * Assembles the configuration from build constants, one fixed window and the updater settings of
 * the site. build_context does the work on the calling thread, and build_context_on_own_thread
 * wraps it in a thread with a known stack size.
 */
#include "program/app_config.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "program/build_info.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/update/semver.hpp"

namespace vnk::app {

std::string content_security_policy() {
  // The site host appears under img-src alone: pages may show its pictures, while connect-src
  // limits their requests to the IPC addresses.
  return fmt::format(
      "default-src 'self'; img-src 'self' data: https://{} http://vnk.localhost vnk:; "
      "style-src 'self' 'unsafe-inline'; connect-src ipc: http://ipc.localhost",
      kSiteHost);
}

AppConfig build_context(const SiteConfig& site) {
  AppConfig c;
  c.product_name = std::string(kProductName);
  c.identifier = std::string(kAppIdentifier);
  c.version = std::string(kAppVersion);
  // The version must read as a semantic version.
  if (auto v = update::parse_version(c.version); !v) core::panic(v.error());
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
  c.updater = site.updater;
  return c;
}

std::optional<AppConfig> build_context_on_own_thread(const SiteConfig& site) {
  std::optional<AppConfig> config;
  // Capturing by reference holds because the thread is joined before this function returns. A
  // throw leaves `config` unassigned, hence empty.
  auto t = core::spawn_thread(std::nullopt, 8u * 1024 * 1024, [&config, &site] {
    try {
      config = build_context(site);
    } catch (...) {
      std::fprintf(stderr, "Không dựng được cấu hình ứng dụng.\n");
    }
  });
  if (!t) core::panic("unable to create thread with 8MiB stack");
  t->join();
  return config;
}

}  // namespace vnk::app
