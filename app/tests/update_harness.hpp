// An application pointed at a test site over HTTPS, with the certificates and minisign keys of
// the whole test program, and helpers that publish a signed installer and its feed.
#pragma once

#include <string>

#include "program/app.hpp"
#include "app_parts.hpp"
#include "command_call.hpp"
#include "fake_command_starter.hpp"
#include "fake_process_starts.hpp"
#include "fake_sleeper.hpp"
#include "support/update_site.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"

namespace vnk::fixtures {

// Made once for the test program.
struct UpdateKeys {
  test::ScratchDir dir;
  test::TestCertificates certs = test::make_test_certificates(dir / "tls");
  test::MinisignKey key = test::make_minisign_key(dir / "keys", "key");
  test::MinisignKey other = test::make_minisign_key(dir / "keys", "other");
};
inline const UpdateKeys& update_keys() {
  static const UpdateKeys keys;
  return keys;
}

inline constexpr const char* kFeedPath = "/app/latest.json";
inline constexpr const char* kInstallerPath = "/files/Vantora_setup.exe";
inline constexpr const char* kTarget = "linux-x86_64";

struct UpdateHarness : AppParts {
  test::TestSite site{update_keys().certs};
  platform::FakeCommandStarter starter;
  platform::FakeProcessStarts starts;
  platform::FakeRelauncher relauncher;
  platform::SteppedSleeper sleeper;
  platform::Machine stepped = platform::changed_machine(machine, {.sleeper = &sleeper});
  int cleanups = 0;
  app::App app = make_app();

  app::App make_app() {
    app::App a{state, shell, app::Services{.machine = &stepped}};
    a.services.starter = &starter;
    a.services.process_starts = &starts;
    a.services.relauncher = &relauncher;
    a.services.site.updater.endpoints = {site.origin() + kFeedPath};
    a.services.site.updater.pubkey = update_keys().key.public_b64;
    a.services.site.mods_url = site.origin() + "/app/mods.json";
    a.services.site.site_prefix = "https://vantora.vn/";
    a.services.site.ca_file = update_keys().certs.ca_file.string();
    a.exit_cleanup = [this] { ++cleanups; };
    return a;
  }

  app::Answer call(const std::string& name, core::Json args = core::Json::object()) {
    return call_command(app, name, std::move(args));
  }

  // The feed with one installer entry for this machine; `members` are laid over it.
  void put_feed(const std::string& version, const std::string& signature, core::Json members = core::Json::object()) {
    core::Json feed = {{"version", version},
                       {"notes", "- Sửa lỗi\n- Nhanh hơn"},
                       {"pub_date", "2026-12-10T08:00:00Z"},
                       {"platforms", {{kTarget, {{"url", site.origin() + kInstallerPath}, {"signature", signature}}}}}};
    if (members.is_null()) members = core::Json::object();
    feed.update(members);
    for (auto it = members.begin(); it != members.end(); ++it)
      if (it->is_null()) feed.erase(it.key());
    site.put(kFeedPath, {200, core::json_compact(feed), "application/json"});
  }
  // An installer of `size` bytes on the site, signed by `key` with the trusted comment
  // "version:<version>" (or `comment`), and the feed announcing it. Answers the installer.
  std::string publish(const std::string& version, test::SiteAnswer answer = {}, const test::MinisignKey* key = nullptr,
                      std::optional<std::string> comment = std::nullopt, std::size_t size = 3000) {
    std::string bytes = test::noise(size, 11);
    const auto file = dir / ("setup-" + version + ".exe");
    (void)core::write_file(file, bytes);
    const std::string signature =
        test::minisign_signature(key ? *key : update_keys().key, file, comment.value_or("version:" + version));
    answer.body = bytes;
    site.put(kInstallerPath, std::move(answer));
    put_feed(version, signature);
    return bytes;
  }
  std::vector<std::string> events_named(const std::string& name) {
    std::vector<std::string> out;
    shell.wait_for([&] {  // the predicate runs under the shell's lock
      for (const auto& e : shell.events)
        if (e.name == name) out.push_back(e.payload);
      return true;
    });
    return out;
  }
};

}  // namespace vnk::fixtures
