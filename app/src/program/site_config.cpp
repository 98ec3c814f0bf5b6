/*
 * Builds the site's addresses and update key from the build's constants; with test hooks the
 * environment supplies the origin and may replace the key, while the page prefix keeps the
 * built-in host.
 */
#include "program/site_config.hpp"

#include <fmt/format.h>

#include "program/build_info.hpp"

namespace vnk::app {

SiteConfig site_config([[maybe_unused]] const platform::Environment& env) {
  SiteConfig c;
  c.site_prefix = fmt::format("https://{}/", kSiteHost);
  std::string origin = fmt::format("https://{}", kSiteHost);
  c.updater.pubkey = std::string(kUpdatePublicKey);
#ifdef VNK_TEST_HOOKS
  // A test build never reaches the real site.
  origin = env.get("VNK_TEST_SITE_ORIGIN").value_or("");
  c.ca_file = env.get("VNK_TEST_CA_FILE");
  if (auto key = env.get("VNK_TEST_UPDATE_PUBKEY")) c.updater.pubkey = *key;
  // The feed list and the mod list's address stay empty on this return.
  if (origin.empty()) return c;
#endif
  c.updater.endpoints = {origin + "/app/latest.json"};
  c.mods_url = origin + "/app/mods.json";
  return c;
}

}  // namespace vnk::app
