/*
 * Runs the thread that holds the overlay's two hot keys and hands their presses to
 * on_overlay_hotkey. overlay_hotkey_thread opens its queue, registers what the overlay state
 * allows, then feeds each message to handle_hotkey_message until one ends the loop. Its
 * HotkeyRegistration records what is held, and register_overlay_hotkeys compares that with the
 * shared state, so a repeated call changes only what differs. Two atomics tell other threads about
 * F24.
 */
#include "overlay/hotkey_thread.hpp"

#include <cstdio>

#include "program/background.hpp"
#include "overlay/overlay_windows.hpp"
#include "vnk/platform/thread_messages.hpp"

namespace vnk::app {

std::atomic<std::uint64_t> f24_hotkey_count{0};
std::atomic<bool> f24_hotkey_registered{false};

std::optional<std::uint32_t> overlay_key_vk(OverlayKey key) {
  switch (key) {
    case OverlayKey::Grave: return platform::kVkOem3;
    case OverlayKey::F8: return platform::kVkF8;
    case OverlayKey::Insert: return platform::kVkInsert;
    case OverlayKey::Home: return platform::kVkHome;
    default: return std::nullopt;
  }
}

bool register_hotkey(platform::HotKeys& keys, int id, std::uint32_t vk) {
  auto r = keys.register_key(id, vk);
  if (r) return true;
  std::fprintf(stderr, "[overlay] Không đăng ký được phím tắt 0x%02X: %s\n", vk, r.error().c_str());
  return false;
}

void register_overlay_hotkeys(platform::HotKeys& keys, HotkeyRegistration& reg) {
  bool allowed = false;
  std::optional<std::uint32_t> key_vk;
  bool pad = false;
  {
    // The state is copied under the lock, which is released before the key calls below.
    auto s = lock_overlay_state();
    allowed = s->enabled && s->foreground && (s->armed || s->game_running);
    key_vk = overlay_key_vk(s->key);
    pad = s->pad_combo != PadCombo::Off;
  }
  const bool key_wanted = allowed && key_vk;
  // A key changed from F8 to Home is still wanted and still registered, so the key code is
  // compared too; the old key goes first because both use the same id. A failed registration
  // leaves key_registered false, so the next call tries again.
  if (reg.key_registered != key_wanted || (key_wanted && reg.key_vk != *key_vk)) {
    const bool was = reg.key_registered;
    reg.key_registered = false;
    if (was) keys.unregister_key(kOverlayHotKeyId);
    if (key_wanted && register_hotkey(keys, kOverlayHotKeyId, *key_vk)) {
      reg.key_registered = true;
      reg.key_vk = *key_vk;
    }
  }
  const bool pad_wanted = allowed && pad;
  if (pad_wanted && !reg.pad_registered) {
    reg.pad_registered = register_hotkey(keys, kPadHotKeyId, platform::kVkF24);
  } else if (!pad_wanted && reg.pad_registered) {
    keys.unregister_key(kPadHotKeyId);
    reg.pad_registered = false;
  }
  f24_hotkey_registered = reg.pad_registered;
}

bool handle_hotkey_message(App& app, platform::HotKeys& keys, HotkeyRegistration& reg,
                           const platform::ThreadMessage& m) {
  // Lets on_overlay_hotkey update the registrations on this thread; Windows ties a hot key to the
  // thread that registered it.
  const auto reregister = [&keys, &reg] { register_overlay_hotkeys(keys, reg); };
  switch (m.message) {
    case platform::kWmQuit: return false;
    case platform::kWmHotKey:
      // Counted before the toggle, so a reader of the count does not wait for that work.
      if (m.wparam == kPadHotKeyId) ++f24_hotkey_count;
      if (m.wparam == kOverlayHotKeyId || m.wparam == kPadHotKeyId) on_overlay_hotkey(app, reregister);
      return true;
    case kWmAppRegisterKeys: register_overlay_hotkeys(keys, reg); return true;
    case kWmAppToggle: on_overlay_hotkey(app, reregister); return true;
    default: return true;
  }
}

void post_hotkey_thread_message(std::uint32_t thread_id, std::uint32_t message) {
  (void)platform::thread_queues().post(thread_id, {message, 0, 0});
}

void overlay_hotkey_thread(App& app, std::function<void(std::uint32_t)> send_id) {
  platform::ThreadQueues& queues = platform::thread_queues();
  // The queue exists before its id is published, so nothing posted to it is lost.
  const std::uint32_t id = queues.open();
  send_id(id);
  std::unique_ptr<platform::HotKeys> keys = app.services.open_hotkeys(queues, id);
  HotkeyRegistration reg;
  register_overlay_hotkeys(*keys, reg);
  while (auto m = keys->get_message())
    if (!handle_hotkey_message(app, *keys, reg, *m)) break;
  // Held keys are released while their queue is still open.
  if (reg.key_registered) keys->unregister_key(kOverlayHotKeyId);
  if (reg.pad_registered) keys->unregister_key(kPadHotKeyId);
  f24_hotkey_registered = false;
  keys.reset();
  queues.close(id);
}

}  // namespace vnk::app
