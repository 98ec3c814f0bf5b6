/*
 * Sends synthetic key taps to an X server through the XTest extension. The first tap opens the
 * display and checks for the extension; the outcome is kept for the injector's life, so a failed
 * attempt is not repeated. Each tap turns the virtual key into a keysym and then a keycode, and
 * sends press and release under one mutex, so taps from several threads do not interleave.
 */
#include "vnk/platform/key_injector.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <mutex>

#include "x11_keys.hpp"

namespace vnk::platform {
namespace {

// One connection of its own, opened at the first press; without a display nothing is sent.
class XTestKeyInjector final : public KeyInjector {
 public:
  ~XTestKeyInjector() override {
    if (d_) XCloseDisplay(d_);
  }
  bool tap(std::uint32_t vk) override {
    std::lock_guard l(m_);
    if (!opened_) {
      opened_ = true;
      d_ = XOpenDisplay(nullptr);
      int event = 0, error = 0, major = 0, minor = 0;
      if (d_ && !XTestQueryExtension(d_, &event, &error, &major, &minor)) {
        XCloseDisplay(d_);
        d_ = nullptr;
      }
    }
    if (!d_) return false;
    const KeySym sym = vk_keysym(vk);
    const KeyCode kc = sym == NoSymbol ? 0 : keycode_for(d_, sym, true);
    if (!kc) return false;
    XTestFakeKeyEvent(d_, kc, True, CurrentTime);
    XTestFakeKeyEvent(d_, kc, False, CurrentTime);
    // Xlib buffers requests: without the flush the tap could stay unsent until some later call.
    XFlush(d_);
    return true;
  }

 private:
  std::mutex m_;
  bool opened_ = false;
  Display* d_ = nullptr;
};

}  // namespace

std::unique_ptr<KeyInjector> open_key_injector() { return std::make_unique<XTestKeyInjector>(); }

KeyInjector& system_key_injector() {
  static XTestKeyInjector injector;
  return injector;
}

}  // namespace vnk::platform
