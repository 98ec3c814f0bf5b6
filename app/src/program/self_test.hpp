// Command-line self-tests: run one part of the program without a window and write its JSON
// result to the file named by the second argument.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/app.hpp"
#include "program/app_config.hpp"
#include "program/app_state.hpp"
#include "program/headless_shell.hpp"
#include "update/update.hpp"
#include "vnk/core/json.hpp"

namespace vnk::app {

// The switch the arguments select, or none: a normal start.
std::optional<std::string> selected_self_test(const std::vector<std::string>& args);
// Runs the selected switch with the program's services and writes its result; answers the
// exit code (0).
int run_self_test(const std::string& name, const std::vector<std::string>& args, const Services& services);

// Pretty JSON to `path`, its folder created first when `make_folder` (a failure ignored). A
// file that cannot be written gets one line on the standard error stream.
void write_json_pretty(const std::filesystem::path& path, const core::OrderedJson& value, bool make_folder = true);
void write_json_pretty(const std::filesystem::path& path, const core::Json& value, bool make_folder = true);

// ---- the update switches (self_test_update.cpp) ----

inline constexpr std::string_view kEndpointRefusedText =
    "Chỉ cho phép endpoint https:// hoặc http://127.0.0.1:... ở chế độ thử nghiệm.";

// An https address, or plain http whose host is exactly 127.0.0.1.
std::expected<TestEndpoint, std::string> check_update_endpoint(std::string_view text);

// A built application without windows: its configuration, state, shell and handle.
struct UpdaterApp {
  AppConfig config;
  std::unique_ptr<AppState> state;
  HeadlessShell shell;
  std::unique_ptr<App> app;
};
// Builds it from the configuration (its windows removed; plain http allowed to the updater when
// `allow_http`), with `state` as its state (a fresh one when none) and the services.
std::expected<std::unique_ptr<UpdaterApp>, std::string> setup_updater(AppConfig config, bool allow_http,
                                                                      std::unique_ptr<AppState> state,
                                                                      const Services& services);

struct UpdateStatus {
  bool available = false;
  bool required = false;
  std::string current;
  std::optional<std::string> version;
  std::uint64_t downloaded_bytes = 0;
  bool signature_ok = false;
  std::optional<std::string> error;
};
core::OrderedJson update_status_json(const UpdateStatus& s);
// Check, download and verify with a 30 s time-out, without installing; fills `status`.
void self_test_update(App& app, const std::optional<TestEndpoint>& endpoint, UpdateStatus& status);

// The results of --thu-cap-nhat, --thu-bat-buoc and --thu-web-mods for the arguments.
core::OrderedJson update_switch_result(const std::vector<std::string>& args, const AppConfig& config,
                                       const Services& services);
core::OrderedJson gate_switch_result(const std::vector<std::string>& args, const AppConfig& config,
                                     const Services& services);
core::Json web_mods_switch_result(const std::vector<std::string>& args, const Services& services);

}  // namespace vnk::app
