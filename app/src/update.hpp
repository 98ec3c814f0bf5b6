// Update state: every update found is mandatory and gates the main commands.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "vnk/core/json.hpp"

namespace vnk::app {

struct AppState;
struct App;

struct UpdateInfo {
  bool available = false;
  std::string current;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
};

inline constexpr std::string_view kUpdateRequiredText = "Cần cập nhật Vantora lên bản mới trước khi dùng tiếp.";

// Members in declared order; absent texts are null.
core::OrderedJson update_info_json(const UpdateInfo& u);
// Refuses while an update is pending.
std::expected<void, std::string> update_gate(const AppState& state);
// The pending update's JSON, or null.
core::OrderedJson get_update_status(const AppState& state);
// Stores an available update and announces it with `update-available`.
void publish_update(App& app, const UpdateInfo& info);

}  // namespace vnk::app
