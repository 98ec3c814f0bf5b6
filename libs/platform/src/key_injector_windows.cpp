// Synthetic key presses on Windows: one SendInput of the key going down and coming up.
#ifdef _WIN32

#include <windows.h>

#include <array>

#include "vnk/platform/key_injector.hpp"

namespace vnk::platform {
namespace {

class SendInputKeyInjector final : public KeyInjector {
 public:
  bool tap(std::uint32_t vk) override {
    if (vk == 0 || vk > 0xFE) return false;
    std::array<INPUT, 2> in{};
    for (INPUT& i : in) {
      i.type = INPUT_KEYBOARD;
      i.ki.wVk = static_cast<WORD>(vk);
    }
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    return ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
  }
};

}  // namespace

std::unique_ptr<KeyInjector> open_key_injector() { return std::make_unique<SendInputKeyInjector>(); }

KeyInjector& system_key_injector() {
  static SendInputKeyInjector injector;
  return injector;
}

}  // namespace vnk::platform

#endif
