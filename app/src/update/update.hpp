// The self-update: every update found is mandatory and gates the main commands until it is
// installed. The pending update and its gate, the checks (at start, every six hours, on
// request) and the install.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/core/json.hpp"

namespace vnk::update {
struct UpdaterSettings;
struct Version;
enum class UpdateFailureKind;
}  // namespace vnk::update

namespace vnk::app {

struct AppState;
struct App;

struct UpdateInfo {
  bool available = false;
  std::string current;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  bool operator==(const UpdateInfo&) const = default;
};

// A test feed named on the command line: https anywhere, or plain http on 127.0.0.1.
struct TestEndpoint {
  std::string url;
  bool allow_http = false;
};

inline constexpr std::string_view kUpdateRequiredText = "Cần cập nhật Vantora lên bản mới trước khi dùng tiếp.";
inline constexpr std::string_view kNoPackageText = "Chưa có gói cập nhật tương thích cho máy này.";
inline constexpr std::string_view kCannotCheckText = "Không kiểm tra được bản mới (mất mạng hoặc web đang bảo trì).";
inline constexpr std::string_view kInstallDuringImportText = "Đang giải nén bản Mod, hãy đợi xong rồi cập nhật app.";
inline constexpr std::string_view kInstallRunningText = "Đang tải bản cập nhật, vui lòng đợi.";
inline constexpr std::string_view kInstallerElevationRefusedText =
    "Không cài đặt được bản cập nhật: bạn đã bấm Không ở hộp hỏi quyền Admin (UAC).";
inline constexpr std::string_view kAlreadyNewestText = "Bạn đang dùng phiên bản mới nhất.";
inline constexpr std::string_view kBadSignatureText = "Chữ ký bản cập nhật không hợp lệ. Đã huỷ cài đặt để bảo vệ máy.";
inline constexpr std::string_view kDownloadFailedText =
    "Không tải được bản cập nhật (mất mạng hoặc máy chủ bận). Hãy thử lại.";

// The update checks' pause between two automatic checks, and the deferral's look at an import.
inline constexpr std::chrono::seconds kUpdateCheckInterval{21600};
inline constexpr std::chrono::milliseconds kImportLook{300};

// ---- the pending update (update_state.cpp) ----

// Members in declared order; absent texts are null.
core::OrderedJson update_info_json(const UpdateInfo& u);
// Refuses while an update is pending.
std::expected<void, std::string> update_gate(const AppState& state);
// The pending update's JSON, or null.
core::OrderedJson get_update_status(const AppState& state);
// Stores an available update (replacing any) and then announces it with `update-available`.
void store_and_announce(App& app, const UpdateInfo& info);
// Waits while an import runs (looking every 0.3 s), then stores and announces the update.
void publish_update(App& app, const UpdateInfo& info);

// ---- the check (update_check.cpp) ----

// The running program's version (the configuration's, which start-up checks reads as one).
update::Version running_version();
// The updater's settings for one use: the configured feed or the test endpoint, the request
// time-out (0: none), plain http as the endpoint allows.
update::UpdaterSettings updater_settings(const App& app, std::chrono::milliseconds timeout,
                                         const std::optional<TestEndpoint>& endpoint);
// The user's text of a failed check.
std::string update_error_text(update::UpdateFailureKind kind);
// One check of the feed with a 6 s time-out.
std::expected<UpdateInfo, std::string> check_for_update(App& app, const std::optional<TestEndpoint>& endpoint);
// One automatic check: none while an update is pending; a found update is published, a
// failure dropped. Blocks its thread.
void run_update_check(App& app, const std::optional<TestEndpoint>& endpoint);
// The update-check thread: a check at once, then one every six hours. Never returns.
[[noreturn]] void update_check_loop(App& app);

// ---- the install (update_install.cpp) ----

// What one download reports: the first piece at once, then at most one event per 80 ms, the
// piece that completes the announced length at once, and a final event.
class DownloadProgress {
 public:
  struct Event {
    std::uint64_t downloaded;
    std::optional<std::uint64_t> total;
    bool operator==(const Event&) const = default;
  };
  explicit DownloadProgress(std::chrono::steady_clock::time_point start);
  // A piece of `size` bytes arrived at `now`; the event to emit, if any.
  std::optional<Event> piece(std::size_t size, std::optional<std::uint64_t> announced,
                             std::chrono::steady_clock::time_point now);
  // The event after the body ended: the total is the known one, else what arrived.
  Event finish() const;

 private:
  std::uint64_t downloaded_ = 0;
  std::optional<std::uint64_t> total_;
  std::chrono::steady_clock::time_point last_;
};

// The text of a failed download or signature check.
std::string install_error_text(update::UpdateFailureKind kind, std::string_view updater_text);

}  // namespace vnk::app
