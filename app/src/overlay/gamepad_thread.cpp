#include "overlay/gamepad_thread.hpp"

#include <algorithm>

#include "program/background.hpp"
#include "overlay/hotkey_thread.hpp"
#include "overlay/overlay_windows.hpp"

namespace vnk::app {
namespace {

PadInstant now_of(const App& app) { return app.services.machine->clock.steady_now(); }

// Forgets every pad: slots due for a poll at `now`, no Sony pad, no debounce.
void reset_pads(PadThread& t, PadInstant now) {
  for (PadSlot& s : t.slots) s = PadSlot{.retry_at = now};
  t.pads.clear();
  t.fire.fired_at.reset();
}

void poll_slots(PadThread& t, App& app, platform::Gamepads& pads, std::uint16_t required, PadInstant t0) {
  for (int i = 0; i < platform::kPadSlots; ++i) {
    PadSlot& slot = t.slots[static_cast<std::size_t>(i)];
    if (!slot.connected && t0 < slot.retry_at) continue;
    const std::optional<std::uint16_t> buttons = pads.slot_buttons(i);
    if (!buttons) {
      if (slot.connected) slot.tracker = ComboTracker{.mask = slot.tracker.mask};
      slot.connected = false;
      slot.retry_at = t0 + kPadSlotRetry;
      continue;
    }
    slot.connected = true;
    if (combo_hold_tracker(slot.tracker, *buttons & kPadComboBits, required, t0))
      fire_pad_hotkey(t, app, {PadSource::Kind::XInput, static_cast<std::uint64_t>(i)}, t0);
  }
}

// The HID reports that came since the last look, each at the instant it is taken.
void pump_reports(PadThread& t, App& app, platform::Gamepads& pads, std::uint16_t required) {
  for (const platform::HidReport& r : pads.hid_reports()) {
    if (r.vendor != kSonyVendor) continue;
    const PadInstant now = now_of(app);
    auto known = t.pads.find(r.device);
    if (known != t.pads.end()) known->second.last_report = now;
    const std::optional<std::uint16_t> buttons = sony_report_buttons(r.product, r.bytes);
    if (!buttons) continue;
    RawPadRecord& pad = t.pads[r.device];
    pad.buttons = *buttons;
    pad.last_report = now;
    if (combo_hold_tracker(pad.tracker, pad.buttons, required, now))
      fire_pad_hotkey(t, app, {PadSource::Kind::RawInput, r.device}, now);
  }
}

// Pads silent for more than a second are forgotten; a combo still held on the others
// triggers once its time is up even without a new report.
void follow_raw_pads(PadThread& t, App& app, std::uint16_t required) {
  const PadInstant t1 = now_of(app);
  std::erase_if(t.pads, [t1](const auto& p) { return t1 - p.second.last_report > kPadForgetAfter; });
  for (auto& [device, pad] : t.pads)
    if (combo_hold_tracker(pad.tracker, pad.buttons, required, t1))
      fire_pad_hotkey(t, app, {PadSource::Kind::RawInput, device}, t1);
}

}  // namespace

void fire_pad_hotkey(PadThread& t, App& app, const PadSource& source, PadInstant now) {
  if (!accept_pad_trigger(t.fire, source, now)) return;
  std::optional<std::uint32_t> thread;
  {
    auto s = lock_overlay_state();
    if (!s->foreground) return;
    thread = s->hotkey_thread;
  }
  if (!thread) return;
  // F24 only while the hot-key thread holds it: a stray F24 never reaches another program.
  if (f24_hotkey_registered.load()) {
    const std::uint64_t before = f24_hotkey_count.load();
    (void)app.services.keys->tap(platform::kVkF24);
    app.services.machine->sleeper.sleep_for(kF24Wait);
    if (f24_hotkey_count.load() != before) return;
  }
  post_hotkey_thread_message(*thread, kWmAppToggle);
}

void gamepad_pass(PadThread& t, App& app, platform::Gamepads& pads) {
  std::uint16_t required = 0;
  {
    auto s = lock_overlay_state();
    if (s->enabled && s->foreground && (s->armed || s->game_running)) required = pad_combo_mask(s->pad_combo);
  }
  if (required == 0) {
    if (t.was_active) {
      (void)pads.hid_reports();  // what came meanwhile is dropped
      reset_pads(t, now_of(app));
      pad_connected = false;
    }
    t.was_active = false;
    app.services.machine->sleeper.sleep_for(kPadIdleSleep);
    return;
  }
  const PadInstant t0 = now_of(app);
  if (!t.was_active) reset_pads(t, t0);
  poll_slots(t, app, pads, required, t0);
  pump_reports(t, app, pads, required);
  follow_raw_pads(t, app, required);
  pad_connected = std::any_of(t.slots.begin(), t.slots.end(), [](const PadSlot& s) { return s.connected; }) ||
                  !t.pads.empty();
  const PadInstant deadline = t0 + kPadCycle;
  for (PadInstant now = now_of(app); now < deadline; now = now_of(app)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    pads.wait_input(std::clamp(left, std::chrono::milliseconds(1), kPadCycle));
    pump_reports(t, app, pads, required);
  }
  t.was_active = true;
}

void gamepad_poll_thread(App& app) {
  std::unique_ptr<platform::Gamepads> pads = app.services.open_gamepads();
  // The slots are reset by the first active pass; an idle start reads no clock.
  PadThread t;
  for (;;) gamepad_pass(t, app, *pads);
}

}  // namespace vnk::app
