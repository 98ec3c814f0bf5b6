// Keys on X11: the virtual keys the hot keys know, their key codes, the lock modifiers and
// the X error texts.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vnk::platform {

// The keysym of a virtual key, 0 for a key not known here.
KeySym vk_keysym(std::uint32_t vk);
// The key code that types `sym`, read fresh from the server. When no key types it and `bind`
// is set, the highest key code without symbols is given `sym`. 0 when there is none.
KeyCode keycode_for(Display* d, KeySym sym, bool bind);
// Every combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock) in force on
// the display, the empty one first.
std::vector<unsigned> lock_modifier_sets(Display* d);

// Catches the X errors of `d` while it lives (one trap at a time in the process: the error
// handler is process-wide; errors of other connections go on to the handler before it).
struct XErrorTrap {
  explicit XErrorTrap(Display* d);
  ~XErrorTrap();
  // Syncs with the server and gives the text of the first error, or empty.
  std::string finish();

 private:
  Display* d_;
  void* previous_;
};

// Runs `fn` with X errors of `d` caught, its requests answered before it returns; the first
// error's text with " (os error N)", or empty.
template <class Fn>
std::string with_x_errors(Display* d, Fn&& fn) {
  XErrorTrap trap(d);
  fn();
  return trap.finish();
}

}  // namespace vnk::platform
