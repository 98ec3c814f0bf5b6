#include "overlay/overlay_apply.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "program/app.hpp"
#include "program/build_info.hpp"
#include "overlay/game_watch.hpp"
#include "overlay/overlay_placement.hpp"
#include "overlay/overlay_state.hpp"
#include "overlay/overlay_windows.hpp"

namespace vnk::app {
namespace {

using platform::Rect;

std::int32_t saturated_sum(std::int64_t a, std::int64_t b) {
  const std::int64_t v = a + b;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The game's monitor when its window is found, else the primary monitor.
std::optional<Rect> game_monitor(App& app) {
  const platform::Desktop& desktop = *app.services.desktop;
  if (auto game = find_game_window(desktop, find_game_pids(app.services.machine->processes)))
    if (auto r = desktop.monitor_of(*game)) return r;
  return desktop.monitor_of(std::nullopt);
}

// Where the hint goes: the game's monitor (else the primary one, else the hint window's own)
// at that monitor's scale. Before the hint window exists it is worked out the same way, with
// what the missing window cannot tell.
HintGeometry hint_place(App& app) {
  shell::Shell& sh = app.shell;
  double s0 = 1.0;
  if (auto f = sh.window_scale_factor(kHintWindow); f && usable_scale(*f)) s0 = *f;
  double s = s0;
  std::optional<Rect> r = game_monitor(app);
  if (r) {
    if (auto list = sh.monitors()) s = monitor_scale(*r, *list, s0);
  } else if (auto m = sh.window_monitor(kHintWindow)) {
    r = Rect{m->x, m->y, saturated_sum(m->x, m->width), saturated_sum(m->y, m->height)};
    s = usable_scale(m->scale) ? m->scale : s0;
  } else {
    r = Rect{0, 0, 1920, 1080};
  }
  return hint_geometry(*r, s);
}

// The panel covers the game's monitor (else the primary one); none without monitors.
std::optional<shell::WindowGeometry> panel_place(App& app) {
  const std::optional<Rect> r = game_monitor(app);
  if (!r) return std::nullopt;
  return shell::WindowGeometry{r->left, r->top, saturated_sum(r->right, -std::int64_t(r->left)),
                               saturated_sum(r->bottom, -std::int64_t(r->top))};
}

void place_hint(App& app) {
  shell::Shell& sh = app.shell;
  const HintGeometry g = hint_place(app);
  if (sh.native_window(kHintWindow)) {
    const shell::WindowGeometry at{g.x, g.y, g.width, g.height};
    (void)sh.place_topmost(kHintWindow, at);
    (void)sh.show_inactive(kHintWindow);
    (void)sh.place_topmost(kHintWindow, at);
  } else {
    // Without a native window the hint is placed but not shown.
    (void)sh.set_window_position(kHintWindow, g.x, g.y);
    (void)sh.set_window_physical_size(kHintWindow, g.width, g.height);
  }
}

void place_panel(App& app) {
  shell::Shell& sh = app.shell;
  const std::optional<shell::WindowGeometry> at = panel_place(app);
  if (sh.native_window(kPanelWindow) && at) {
    (void)sh.place_topmost(kPanelWindow, *at);
    (void)sh.show_window(kPanelWindow);
    (void)sh.activate_window(kPanelWindow);
  } else {
    (void)sh.show_window(kPanelWindow);
  }
  (void)sh.focus_window(kPanelWindow);
  (void)sh.emit_to(kPanelWindow, "ingame-shown", "{}");
}

void show_panel(App& app) {
  hide_overlay_window(app, kHintWindow);
  if (!app.shell.window_exists(kPanelWindow)) {
    // A panel that cannot be built is skipped; the mode still counts as applied. It opens where
    // it is shown.
    shell::WindowSpec spec = panel_window_spec();
    spec.place = panel_place(app);
    if (!app.shell.create_window(spec)) return;
    if (auto handle = app.shell.native_window(kPanelWindow)) lock_overlay_state()->panel_window = *handle;
  }
  place_panel(app);
}

// The overlay is off or disarmed: the panel goes, the hint is hidden and its destruction
// asked for once.
void tear_down(App& app, bool closing) {
  restore_game_focus(app, true);
  if (!app.shell.window_exists(kHintWindow)) {
    if (closing) lock_overlay_state()->hint_closing = false;
    return;
  }
  hide_overlay_window(app, kHintWindow);
  {
    auto s = lock_overlay_state();
    if (s->hint_closing) return;
    s->hint_closing = true;
  }
  if (!app.shell.destroy_window(kHintWindow)) lock_overlay_state()->hint_closing = false;
}

// The hint window's generation, building the window when it is missing; none when it
// cannot be built.
std::optional<std::uint64_t> take_hint_window(App& app) {
  shell::Shell& sh = app.shell;
  if (sh.window_exists(kHintWindow)) return lock_overlay_state()->window_gen;
  // It opens where it is shown.
  shell::WindowSpec spec = hint_window_spec();
  const HintGeometry at = hint_place(app);
  spec.place = shell::WindowGeometry{at.x, at.y, at.width, at.height};
  if (!sh.create_window(spec)) return std::nullopt;
  (void)sh.set_ignore_cursor_events(kHintWindow, true);
  if (sh.native_window(kHintWindow)) (void)sh.make_tool_window(kHintWindow);
  auto s = lock_overlay_state();
  ++s->window_gen;
  s->applied_mode = kAppliedModeNone;
  return s->window_gen;
}

void apply_mode(App& app, OverlayMode mode) {
  switch (mode) {
    case OverlayMode::Hidden:
      hide_overlay_window(app, kHintWindow);
      restore_game_focus(app, false);
      break;
    case OverlayMode::Hint:
      restore_game_focus(app, false);
      place_hint(app);
      break;
    case OverlayMode::Panel:
      show_panel(app);
      break;
  }
}

}  // namespace

shell::WindowSpec hint_window_spec() {
  shell::WindowSpec w;
  w.label = std::string(kHintWindow);
  w.url = "overlay.html";
  w.title = std::string(kProductName) + " Overlay";
  w.visible = false;
  w.decorations = false;
  w.shadow = false;
  w.resizable = false;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.transparent = true;
  w.focus = false;
  return w;
}

shell::WindowSpec panel_window_spec() {
  shell::WindowSpec w = hint_window_spec();
  w.label = std::string(kPanelWindow);
  w.url = "index.html?embed=ingame&tab=career&theme=dark";
  w.title = std::string(kProductName) + " – Thống kê Career Mode";
  w.transparent = false;
  w.focus = true;
  return w;
}

void hide_overlay_window(App& app, std::string_view label) { (void)app.shell.hide_window(label); }

void restore_game_focus(App& app, bool destroy) {
  shell::Shell& sh = app.shell;
  if (!sh.window_exists(kPanelWindow)) return;
  const platform::Desktop& desktop = *app.services.desktop;
  const auto handle = sh.native_window(kPanelWindow);
  const bool had_focus = handle && *handle == desktop.foreground();
  hide_overlay_window(app, kPanelWindow);
  if (destroy) (void)sh.destroy_window(kPanelWindow);
  if (!had_focus) return;
  if (auto game = find_game_window(desktop, find_game_pids(app.services.machine->processes))) desktop.activate(*game);
}

void apply_overlay(App& app) {
  bool wanted = false, closing = false;
  {
    auto s = lock_overlay_state();
    wanted = s->enabled && s->armed;
    closing = s->hint_closing;
  }
  if (!wanted) return tear_down(app, closing);
  if (closing) {
    // The old hint's destroyed event asks for a new refresh.
    if (app.shell.window_exists(kHintWindow)) return;
    lock_overlay_state()->hint_closing = false;
  }
  const std::optional<std::uint64_t> gen = take_hint_window(app);
  if (!gen) return;
  OverlayMode mode;
  bool again = false;
  {
    auto s = lock_overlay_state();
    if (s->applied_mode != kAppliedModeNone && s->applied_mode == std::uint8_t(s->mode) && s->applied_gen == gen &&
        s->enabled && s->armed && !s->hint_closing)
      return;  // already applied to this hint window
    again = !s->enabled || !s->armed || s->hint_closing;
    mode = s->mode;
  }
  if (again) return refresh_overlay(app);
  apply_mode(app, mode);
  core::Json payload;
  {
    auto s = lock_overlay_state();
    if (s->window_gen == *gen && s->mode == mode) {
      s->applied_gen = gen;
      s->applied_mode = std::uint8_t(mode);
    }
    payload = overlay_payload(*s);
    payload["mode"] = overlay_mode_name(mode);
  }
  (void)app.shell.emit_to(kHintWindow, "overlay-mode", payload.dump());
}

void on_overlay_windows_event(App& app, const shell::WindowEvent& event) {
  if (event.label == kHintWindow) on_overlay_window_event(app, event);
  else if (event.label == kPanelWindow) on_panel_window_event(app, event);
}

}  // namespace vnk::app
