/*
 * Runs the update, update gate and web mods self-tests and returns their results as JSON. The two
 * update tests first vet the feed address, then have setup_updater build an App without windows.
 * One of them checks, downloads and verifies a release without installing it; the other runs the
 * automatic check and then tries a launch to see whether the gate stops it. The web mods test
 * needs no App and fetches the list straight from the site configuration. Failures end up as text
 * inside the result.
 */
#include <filesystem>

#include <fmt/format.h>

#include "packs/launch.hpp"
#include "program/self_test.hpp"
#include "program/settings.hpp"
#include "update/update.hpp"
#include "vnk/core/text.hpp"
#include "vnk/update/http.hpp"
#include "vnk/update/updater.hpp"
#include "packs/web_mods.hpp"

namespace vnk::app {
namespace {

constexpr std::chrono::milliseconds kSelfTestTimeout{30000};

// Nullopt means that the argument was not given; bytes that are not valid UTF-8 are replaced
// rather than refused.
std::optional<std::string> third_argument(const std::vector<std::string>& args) {
  if (args.size() < 4) return std::nullopt;
  return core::utf8_lossy(args[3]);
}

core::OrderedJson gate_status_json(bool required, bool blocked, std::string message) {
  core::OrderedJson j = core::OrderedJson::object();
  j["update_required"] = required;
  j["launch_blocked"] = blocked;
  j["message"] = std::move(message);
  return j;
}

}  // namespace

std::expected<TestEndpoint, std::string> check_update_endpoint(std::string_view text) {
  auto address = update::parse_address(text);
  if (!address) return std::unexpected("Endpoint không hợp lệ: " + address.error());
  if (address->scheme == "https") return TestEndpoint{std::string(text), false};
  if (address->scheme == "http" && address->host == "127.0.0.1") return TestEndpoint{std::string(text), true};
  return std::unexpected(std::string(kEndpointRefusedText));
}

// Builds an App together with the configuration, state and shell it works on, all owned by one
// heap object so that their addresses stay put when the pointer is moved. A null state means a
// fresh one for the program's folders.
std::expected<std::unique_ptr<UpdaterApp>, std::string> setup_updater(AppConfig config, bool allow_http,
                                                                      std::unique_ptr<AppState> state,
                                                                      const Services& services) {
  // No window is to open during a self-test.
  config.windows.clear();
  if (allow_http) config.updater.dangerous_insecure_transport_protocol = true;
  auto built = std::make_unique<UpdaterApp>();
  built->config = std::move(config);
  built->state = state ? std::move(state) : std::make_unique<AppState>(app_program_folders(services.machine->environment));
  // The state must be in place before this line, since the App is built from it.
  built->app = std::make_unique<App>(App{*built->state, built->shell, services});
  // updater_settings reads the feed from services.site, so the configuration changed above, with
  // its http permission, has to be put there to take effect.
  built->app->services.site.updater = built->config.updater;
  return built;
}

core::OrderedJson update_status_json(const UpdateStatus& s) {
  auto opt = [](const std::optional<std::string>& v) { return v ? core::OrderedJson(*v) : core::OrderedJson(nullptr); };
  core::OrderedJson j = core::OrderedJson::object();
  j["available"] = s.available;
  j["required"] = s.required;
  j["current"] = s.current;
  j["version"] = opt(s.version);
  j["downloaded_bytes"] = s.downloaded_bytes;
  j["signature_ok"] = s.signature_ok;
  j["error"] = opt(s.error);
  return j;
}

// Fills status step by step and returns at the first failure, so what earlier steps established
// stays in the result beside the error.
void self_test_update(App& app, const std::optional<TestEndpoint>& endpoint, UpdateStatus& status) {
  const update::UpdaterSettings settings = updater_settings(app, kSelfTestTimeout, endpoint);
  auto found = update::check_for_release(settings, running_version());
  if (!found) {
    status.error = found.error().text;
    return;
  }
  // No newer release is not an error: status goes back as it came.
  if (!*found) return;
  // Set before the download, so a failed download still reports that an update exists and is
  // required.
  status.available = status.required = true;
  status.version = (*found)->version;
  // Downloaded and checked as an installation would, into a private file dropped at the end.
  auto file = update::InstallerFile::create(std::filesystem::temp_directory_path(), (*found)->version);
  if (!file) {
    status.error = file.error();
    return;
  }
  auto body = update::download_installer(settings, **found, *file, [&](std::size_t piece, std::optional<std::uint64_t>) {
    status.downloaded_bytes += piece;
  });
  if (!body) {
    // The count from the failure replaces the sum of the pieces.
    status.downloaded_bytes = body.error().received;
    status.error = body.error().text;
    return;
  }
  status.downloaded_bytes = *body;
  if (auto ok = update::verify_installer(settings, **found, *file); !ok) {
    status.error = ok.error().text;
    return;
  }
  status.signature_ok = true;
}

// Without a third argument the configured feed is used. An argument that is refused ends the test
// before anything is built or fetched.
core::OrderedJson update_switch_result(const std::vector<std::string>& args, const AppConfig& config,
                                       const Services& services) {
  UpdateStatus status;
  status.current = config.version;
  std::optional<TestEndpoint> endpoint;
  if (auto text = third_argument(args)) {
    auto checked = check_update_endpoint(*text);
    if (!checked) {
      status.error = checked.error();
      return update_status_json(status);
    }
    endpoint = *checked;
  }
  auto built = setup_updater(config, endpoint && endpoint->allow_http, nullptr, services);
  if (!built) {
    status.error = "Không khởi tạo được updater: " + built.error();
    return update_status_json(status);
  }
  status.current = (*built)->config.version;
  self_test_update(*(*built)->app, endpoint, status);
  return update_status_json(status);
}

core::OrderedJson gate_switch_result(const std::vector<std::string>& args, const AppConfig& config,
                                     const Services& services) {
  auto endpoint = check_update_endpoint(third_argument(args).value_or(""));
  if (!endpoint) return gate_status_json(false, false, endpoint.error());
  // Uses the user's saved settings, so that the launch below runs as it would for them.
  auto built = setup_updater(config, endpoint->allow_http, load_settings(app_program_folders(services.machine->environment)), services);
  if (!built) return gate_status_json(false, false, "Không khởi tạo được updater: " + built.error());
  App& app = *(*built)->app;
  // Returns after a found update has been published, so the pending update can be read right away.
  run_update_check(app, *endpoint);
  const bool required = app.state.pending_update.with([](const auto& p) { return p.has_value(); });
  // The launch as the command runs it: behind the update gate.
  std::expected<launch::LaunchReport, std::string> launched = std::unexpected(std::string());
  if (auto gate = update_gate(app.state); !gate)
    launched = std::unexpected(gate.error());
  else
    launched = launch_game_command(app, "le", true, [](const launch::LaunchStep&) {});
  if (launched) return gate_status_json(required, false, "Không bị chặn cập nhật.");
  // Only this exact text counts as blocked. Another launch failure gives launch_blocked false with
  // its reason in brackets, since the gate let the launch through.
  if (launched.error() == kUpdateRequiredText) return gate_status_json(required, true, launched.error());
  return gate_status_json(required, false, fmt::format("Không bị chặn cập nhật ({})", launched.error()));
}

core::Json web_mods_switch_result(const std::vector<std::string>& args, const Services& services) {
  const SiteConfig& site = services.site;
  std::string url = site.mods_url;
  // An argument that is not valid UTF-8 is ignored, and the configured address is used as if none
  // had been given.
  bool given = args.size() >= 4 && core::is_valid_utf8(args[3]);
  if (given) url = args[3];
  auto mods = fetch_web_mods(url, site, given);
  core::Json result;
  if (!mods) {
    result = {{"error", mods.error()}, {"ok", false}};
  } else {
    core::Json list = core::Json::array();
    for (const WebMod& m : *mods) list.push_back(web_mod_sorted_json(m));
    result = {{"count", mods->size()}, {"mods", std::move(list)}, {"ok", true}};
  }
  return result;
}

}  // namespace vnk::app
