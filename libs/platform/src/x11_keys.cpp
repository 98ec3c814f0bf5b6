/*
 * Turns virtual keys into keysyms and keysyms into a display's key codes, lists the lock modifier
 * masks, and traps X errors. A trap swaps the process-wide error handler and holds one mutex from
 * its constructor to its destructor, so the recorded code belongs to that trap alone. Requests are
 * buffered and their errors arrive later, so finish() syncs before it reads the code.
 */
#include "x11_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <mutex>

#include <fmt/format.h>

namespace vnk::platform {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// One trap at a time in the process: the error handler is process-wide. Errors of other
// connections go on to the handler that was there before.
std::mutex g_trap_m;
Display* g_trap_display = nullptr;
Handler g_previous = nullptr;
int g_trap_code = 0;

int trap_handler(Display* d, XErrorEvent* e) {
  if (d == g_trap_display) {
    if (g_trap_code == 0) g_trap_code = e->error_code;
    return 0;
  }
  return g_previous ? g_previous(d, e) : 0;
}

}  // namespace

KeySym vk_keysym(std::uint32_t vk) {
  switch (vk) {
    case 0xC0: return XK_grave;
    case 0x77: return XK_F8;
    case 0x2D: return XK_Insert;
    case 0x24: return XK_Home;
    case 0x87: return XK_F24;
    default: return NoSymbol;
  }
}

KeyCode keycode_for(Display* d, KeySym sym, bool bind) {
  int min = 0, max = 0;
  XDisplayKeycodes(d, &min, &max);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  if (!map) return 0;
  KeyCode found = 0, free = 0;
  // The search stops at the first code that types `sym`; until then each empty code replaces the
  // one before in `free`.
  for (int kc = min; kc <= max && !found; ++kc) {
    bool empty = true;
    for (int i = 0; i < per; ++i) {
      KeySym s = map[(kc - min) * per + i];
      if (s == sym) found = static_cast<KeyCode>(kc);
      if (s != NoSymbol) empty = false;
    }
    if (empty) free = static_cast<KeyCode>(kc);
  }
  XFree(map);
  if (found || !bind || !free) return found;
  // Both shift levels get `sym`, so the key types it with or without Shift.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(d, free, 2, syms, 1);
  XSync(d, False);
  return free;
}

std::vector<unsigned> lock_modifier_sets(Display* d) {
  std::vector<unsigned> locks{LockMask};
  XModifierKeymap* mods = XGetModifierMapping(d);
  if (mods) {
    for (KeySym sym : {static_cast<KeySym>(XK_Num_Lock), static_cast<KeySym>(XK_Scroll_Lock)}) {
      const KeyCode kc = XKeysymToKeycode(d, sym);
      if (!kc) continue;
      for (int m = 3; m < 8; ++m)  // Mod1 to Mod5
        for (int j = 0; j < mods->max_keypermod; ++j)
          if (mods->modifiermap[m * mods->max_keypermod + j] == kc) locks.push_back(1u << m);
    }
    XFreeModifiermap(mods);
  }
  // Each lock joins the sets made so far: with masks 2 and 16, {0} grows to {0, 2} and then to {0,
  // 2, 16, 18}.
  std::vector<unsigned> sets{0};
  for (unsigned lock : locks) {
    const std::size_t n = sets.size();
    for (std::size_t i = 0; i < n; ++i)
      if (!(sets[i] & lock)) sets.push_back(sets[i] | lock);
  }
  return sets;
}

XErrorTrap::XErrorTrap(Display* d) : d_(d) {
  // Held until the destructor, so a thread must not make a second trap while its first one lives.
  g_trap_m.lock();
  g_trap_display = d;
  g_trap_code = 0;
  g_previous = XSetErrorHandler(trap_handler);
  previous_ = reinterpret_cast<void*>(g_previous);
}

XErrorTrap::~XErrorTrap() {
  // The old handler goes back before the mutex is released, or the next trap would save
  // trap_handler as its previous one.
  XSetErrorHandler(reinterpret_cast<Handler>(previous_));
  g_trap_display = nullptr;
  g_trap_m.unlock();
}

std::string XErrorTrap::finish() {
  XSync(d_, False);
  if (g_trap_code == 0) return {};
  char text[256] = {};
  XGetErrorText(d_, g_trap_code, text, sizeof text);
  return fmt::format("{} (os error {})", text, g_trap_code);
}

}  // namespace vnk::platform
