/*
 * Checks the feed for a newer release and passes what it finds on to the pending update. The
 * update thread and the user's command share check_for_update, but treat its outcome differently:
 * the thread drops failures and skips the check while an update is pending, whereas the command
 * checks each time and returns the error text. Both build their settings through updater_settings.
 */
#include <fmt/format.h>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "program/build_info.hpp"
#include "program/commands.hpp"
#include "update/update.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/update/updater.hpp"

namespace vnk::app {
namespace {

constexpr std::chrono::milliseconds kCheckTimeout{6000};

}  // namespace

update::Version running_version() {
  auto v = update::parse_version(kAppVersion);
  // The version is built into the program, so one that does not parse is a build mistake and no
  // check could work with it.
  if (!v) core::panic(v.error());
  return *v;
}

update::UpdaterSettings updater_settings(const App& app, std::chrono::milliseconds timeout,
                                         const std::optional<TestEndpoint>& endpoint) {
  const SiteConfig& site = app.services.site;
  update::UpdaterSettings s;
  // A test endpoint replaces the whole configured list, so the test cannot fall back to the real
  // feed. The public key below stays the configured one even then.
  s.endpoints = endpoint ? std::vector<std::string>{endpoint->url} : site.updater.endpoints;
  s.public_key = site.updater.pubkey;
  s.install_mode = site.updater.windows_install_mode;
  // Either source is enough to allow plain http; an https test endpoint does not take back what
  // the configuration allows.
  s.allow_http = site.updater.dangerous_insecure_transport_protocol || (endpoint && endpoint->allow_http);
  s.timeout = timeout;
  s.ca_file = site.ca_file;
  s.user_agent = fmt::format("Vantora-Updater/{}", kAppVersion);
  return s;
}

std::string update_error_text(update::UpdateFailureKind kind) {
  using K = update::UpdateFailureKind;
  // Only a missing package for this system gets its own text; the other kinds, such as a network
  // failure, share the general one.
  switch (kind) {
    case K::UnsupportedArch:
    case K::UnsupportedOs:
    case K::TargetNotFound: return std::string(kNoPackageText);
    default: return std::string(kCannotCheckText);
  }
}

std::expected<UpdateInfo, std::string> check_for_update(App& app, const std::optional<TestEndpoint>& endpoint) {
  const update::Version current = running_version();
  auto found = update::check_for_release(updater_settings(app, kCheckTimeout, endpoint), current);
  if (!found) return std::unexpected(update_error_text(found.error().kind));
  UpdateInfo info;
  // Filled in first because the result without a release returns just below and still has to name
  // the running version.
  info.current = update::version_text(current);
  if (!*found) return info;
  info.available = true;
  info.current = (*found)->current;
  info.version = (*found)->version;
  info.notes = (*found)->notes;
  // A date that is missing or only blanks stays absent and so becomes null in the JSON.
  if (const auto& date = (*found)->pub_date; date && !core::trim(*date).empty()) info.date = std::string(core::trim(*date));
  return info;
}

void run_update_check(App& app, const std::optional<TestEndpoint>& endpoint) {
  // Checked first, so a pending update costs no further request to the feed.
  if (app.state.pending_update.with([](const auto& p) { return p.has_value(); })) return;
  auto info = check_for_update(app, endpoint);
  if (!info || !info->available) return;
  publish_update(app, *info);
}

void update_check_loop(App& app) {
  for (;;) {
    run_update_check(app, std::nullopt);
    // The pause starts when the check has ended, so a slow check moves the later ones back.
    app.services.machine->sleeper.sleep_for(kUpdateCheckInterval);
  }
}

Answer cmd_check_update(App& app, const core::Json&) {
  auto info = check_for_update(app, std::nullopt);
  if (!info) return std::unexpected(info.error());
  if (info->available) {
    if (app.state.import_running.load()) {
      // Held back until the import has ended, so the lock never cuts an import short.
      App* handle = &app;
      UpdateInfo copy = *info;
      // The thread outlives this call: it takes its own copy of the result, while the App is only
      // pointed to and must outlast it.
      auto t = core::spawn_thread(std::nullopt, core::kDefaultThreadStack, [handle, copy] { publish_update(*handle, copy); });
      if (!t) core::panic(t.error());
      t->detach();
    } else {
      store_and_announce(app, *info);
    }
  }
  // Answers at once in both cases, so during an import the caller learns of the update before it
  // is stored and announced.
  return answer_json(update_info_json(*info));
}

}  // namespace vnk::app
