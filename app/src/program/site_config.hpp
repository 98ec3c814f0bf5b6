// The maker's site as this build reaches it: the updater's settings (the update feed, its
// public key, the install mode), the web mod list's address and the prefix of the site's pages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vnk/platform/environment.hpp"

namespace vnk::app {

struct UpdateFeedSettings {
  std::vector<std::string> endpoints;  // the feed, https://<site>/app/latest.json
  std::string pubkey;                  // base64 minisign public key
  std::string windows_install_mode = "passive";
  // Lets the updater take a plain-http feed address (on 127.0.0.1 only).
  bool dangerous_insecure_transport_protocol = false;
};

struct SiteConfig {
  UpdateFeedSettings updater;
  std::string mods_url;     // https://<site>/app/mods.json; empty when this build may not fetch it
  std::string site_prefix;  // "https://<site>/": an address on the maker's site begins with it
  std::optional<std::string> ca_file;  // a further trust anchor (test builds)
};

// From the build's settings. A build with test hooks takes VNK_TEST_SITE_ORIGIN (where the feed
// and the list are fetched; without it nothing is fetched), VNK_TEST_CA_FILE and
// VNK_TEST_UPDATE_PUBKEY from `env`; other builds read nothing from it.
SiteConfig site_config(const platform::Environment& env);

}  // namespace vnk::app
