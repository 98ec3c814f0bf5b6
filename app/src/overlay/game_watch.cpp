/*
 * Each watch tick refreshes the list of game processes when it is due, reports whether the
 * foreground window belongs with the overlay, and then looks after a visible panel. Process and
 * focus changes go out as overlay events, while the counters that span ticks stay in OverlayWatch.
 * The state lock is held only for short reads and released before events are sent or the desktop
 * is asked.
 */
#include "overlay/game_watch.hpp"

#include <algorithm>
#include <cstdio>

#include "overlay/overlay_state.hpp"
#include "overlay/overlay_transitions.hpp"
#include "vnk/live/memory.hpp"

namespace vnk::app {
namespace {

using platform::WindowHandle;

enum class Kind : std::uint8_t { None, Normal, Other };

bool contains(const std::vector<std::uint32_t>& pids, std::uint32_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

void search_game(OverlayWatch& w, App& app) {
  w.pids = find_game_pids(app.services.machine->processes);
  overlay_event(app, {.kind = w.pids.empty() ? OverlayEvent::Kind::GameGone : OverlayEvent::Kind::GameFound});
  w.seconds_since_search = 0;
  w.remainder = {};
}

void follow_foreground(const OverlayWatch& w, App& app, std::optional<WindowHandle> panel, std::uint32_t own_pid) {
  const platform::Desktop& d = *app.services.desktop;
  const WindowHandle f = d.foreground();
  // With no foreground window, as can happen during a switch, no event is sent and the last
  // reported value stands.
  if (!f) return;
  const WindowHandle root = d.root_owner(f);
  const std::uint32_t pid = d.window_pid(f);
  const bool is_panel = panel && (f == *panel || root == *panel);
  bool candidate = false;
  // This program's own windows count in panel mode, and the panel itself counts in any mode. A
  // window of another process counts only if it is the panel or is owned by it.
  if (pid == own_pid) {
    const bool panel_mode = lock_overlay_state()->mode == OverlayMode::Panel;
    candidate = panel ? panel_mode || is_panel : panel_mode;
  } else {
    candidate = is_panel;
  }
  // While no game process is known, any foreground window counts.
  const bool fg = w.pids.empty() || contains(w.pids, pid) || candidate;
  overlay_event(app, {.kind = OverlayEvent::Kind::Foreground, .flag = fg});
}

void stuck_panel(OverlayWatch& w, App& app, WindowHandle panel) {
  ++w.stuck_ticks;
  w.lost_ticks = 0;
  // The first tick is let pass, since a hide may still be under way; from the second on, the hide
  // is asked for again each tick.
  if (w.stuck_ticks < 2) return;
  app.services.desktop->hide_async(panel);
  // Equality makes the exit request go out once per stuck spell, at tick 24, about 6 s at 250 ms a
  // tick.
  if (w.stuck_ticks != 24) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(kStuckPanelText.size()), kStuckPanelText.data());
  // The orderly road first; the process ends itself when it still runs 2 s later.
  app.shell.request_exit(1);
  auto end = app.services.end_process;
  app.services.machine->timers.after(std::chrono::seconds(2), [end] { end(1); });
}

void shown_panel(OverlayWatch& w, App& app, WindowHandle panel) {
  w.stuck_ticks = 0;
  const platform::Desktop& d = *app.services.desktop;
  const WindowHandle g = d.foreground();
  if (!g) return;
  if (g == panel || d.root_owner(g) == panel) {
    w.panel_focused = true;
    w.lost_ticks = 0;
  } else if (!w.panel_focused && contains(w.pids, d.window_pid(g))) {
    // The panel has not taken the focus from the game yet.
  } else if (w.lost_ticks == 2) {
    w.lost_ticks = 0;
    overlay_close(app);
  } else {
    ++w.lost_ticks;
  }
}

}  // namespace

std::vector<std::uint32_t> find_game_pids(const platform::ProcessList& processes) {
  return live::list_fc27_pids(processes);
}

std::optional<WindowHandle> find_game_window(const platform::Desktop& desktop, const std::vector<std::uint32_t>& pids) {
  if (pids.empty()) return std::nullopt;
  std::optional<WindowHandle> best;
  Kind best_kind = Kind::None;
  std::int64_t best_area = 0;
  for (const platform::TopLevelWindow& t : desktop.top_level_windows()) {
    if (!t.visible || t.owner || t.pid == 0 || !contains(pids, t.pid) || !t.rect) continue;
    // The 64-bit sums cannot overflow, and an inverted rectangle counts as width or height 0.
    const std::int64_t width = std::max<std::int64_t>(std::int64_t(t.rect->right) - t.rect->left, 0);
    const std::int64_t height = std::max<std::int64_t>(std::int64_t(t.rect->bottom) - t.rect->top, 0);
    const std::int64_t area = width * height;
    // Windows parks minimised windows at -32000, so a left or top edge below -31999 marks one as
    // Other.
    const Kind kind = t.rect->left >= -31999 && t.rect->top >= -31999 && area != 0 ? Kind::Normal : Kind::Other;
    if (best_kind == Kind::None || (kind == Kind::Normal && best_kind != Kind::Normal) ||
        (kind == best_kind && area > best_area)) {
      best = t.handle;
      best_kind = kind;
      best_area = area;
    }
  }
  return best;
}

bool overlay_watch_tick(OverlayWatch& w, App& app, std::uint32_t own_pid) {
  std::optional<WindowHandle> panel;
  {
    auto s = lock_overlay_state();
    if (!s->hotkey_thread && !s->threads_started) return false;
    panel = s->panel_window;
  }
  // Seconds are counted in ticks: a search repeats after 4 ticks with a panel window and after 12
  // without.
  if (w.seconds_since_search >= (panel ? 1 : 3)) search_game(w, app);
  follow_foreground(w, app, panel, own_pid);
  if (panel && app.services.desktop->window_visible(*panel)) {
    if (lock_overlay_state()->mode != OverlayMode::Panel) stuck_panel(w, app, *panel);
    else shown_panel(w, app, *panel);
  } else {
    // A hidden panel clears the counters, so its next showing starts afresh.
    w.stuck_ticks = w.lost_ticks = 0;
    w.panel_focused = false;
  }
  w.remainder += kOverlayWatchTick;
  if (w.remainder >= std::chrono::seconds(1)) {
    ++w.seconds_since_search;
    w.remainder -= std::chrono::seconds(1);
  }
  return true;
}

}  // namespace vnk::app
