// Hot keys of one thread: a registered key, pressed anywhere on the desktop, arrives in that
// thread's message queue as WM_HOTKEY with the key's id in wparam. Holding a key down sends
// one message; the next one comes after the key was let go.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "vnk/platform/thread_messages.hpp"

namespace vnk::platform {

// Virtual keys the hot keys know.
inline constexpr std::uint32_t kVkHome = 0x24, kVkInsert = 0x2D, kVkF8 = 0x77, kVkF24 = 0x87, kVkOem3 = 0xC0;

class HotKeys {
 public:
  virtual ~HotKeys() = default;
  // Takes the bare key `vk` as hot key `id` (replacing what `id` held); the system's error
  // text when the key cannot be had (another program holds it, an unknown key).
  virtual std::expected<void, std::string> register_key(int id, std::uint32_t vk) = 0;
  virtual void unregister_key(int id) = 0;
  // Waits for the thread's next message, hot-key presses among them; none once the queue
  // is closed.
  virtual std::optional<ThreadMessage> get_message() = 0;
};

// The hot keys of the calling thread, whose queue is `thread_id` in `queues`. On X11 the keys
// are grabbed on the root window over a display connection of their own; without a display
// the keys are taken but never arrive. On Windows they are the calling thread's hot keys.
std::unique_ptr<HotKeys> open_thread_hotkeys(ThreadQueues& queues, std::uint32_t thread_id);

}  // namespace vnk::platform
