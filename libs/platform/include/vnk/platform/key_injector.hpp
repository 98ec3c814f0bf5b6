// Synthetic key presses, as if typed on the keyboard.
#pragma once

#include <cstdint>
#include <memory>

namespace vnk::platform {

class KeyInjector {
 public:
  virtual ~KeyInjector() = default;
  // A press and release of the virtual key; false when it could not be sent.
  virtual bool tap(std::uint32_t vk) = 0;
};

// XTest on X11 (without a display nothing is sent); SendInput on Windows.
KeyInjector& system_key_injector();
// An injector of its own for the display that DISPLAY names.
std::unique_ptr<KeyInjector> open_key_injector();

}  // namespace vnk::platform
