// The overlay watcher: every 250 ms it follows the game's process and the foreground window,
// keeps `game_running` and `foreground` of the overlay state current, closes a panel the user
// switched away from and ends the program when the panel cannot be hidden.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "program/app.hpp"
#include "vnk/platform/desktop.hpp"
#include "vnk/platform/process_list.hpp"

namespace vnk::app {

inline constexpr std::chrono::milliseconds kOverlayWatchTick{250};
inline constexpr std::string_view kStuckPanelText = "[overlay] Bảng Career không ẩn được, thoát app để trả màn hình.";

// The game's process ids ("fc27.exe", ASCII case ignored) in listing order.
std::vector<std::uint32_t> find_game_pids(const platform::ProcessList& processes);
// The game's main window: a visible, unowned top-level window of one of `pids`; a normal
// window (not minimised, not empty) beats a minimised one, then the larger area, then the
// one met first.
std::optional<platform::WindowHandle> find_game_window(const platform::Desktop& desktop,
                                                       const std::vector<std::uint32_t>& pids);

struct OverlayWatch {
  std::vector<std::uint32_t> pids;  // of the last search
  int seconds_since_search = 3;     // so the first tick searches
  std::chrono::milliseconds remainder{0};
  int stuck_ticks = 0;   // panel visible while the mode is not panel
  int lost_ticks = 0;    // another window in front of the shown panel
  bool panel_focused = false;
};

// One tick; false when the watcher is to end (the main window is gone). `own_pid` is this
// program's process id.
bool overlay_watch_tick(OverlayWatch& w, App& app, std::uint32_t own_pid);

}  // namespace vnk::app
