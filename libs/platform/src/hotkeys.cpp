/*
 * Delivers global hot keys as WM_HOTKEY messages in a thread's queue, next to the thread's other
 * messages. With an X display, keys are grabbed on the root window, and get_message turns their
 * events into posts while it waits on both the queue and the X connection. Without one,
 * registration succeeds but no key ever arrives. X events are read only inside get_message, so the
 * thread has to keep calling it.
 */
#include "vnk/platform/hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <map>
#include <set>

#include "x11_keys.hpp"

namespace vnk::platform {
namespace {

// Without a display: keys are taken and never pressed; the queue alone is waited on.
class InertHotKeys final : public HotKeys {
 public:
  InertHotKeys(ThreadQueues& q, std::uint32_t id) : queues_(q), id_(id) {}
  std::expected<void, std::string> register_key(int, std::uint32_t) override { return {}; }
  void unregister_key(int) override {}
  std::optional<ThreadMessage> get_message() override { return queues_.get(id_); }

 private:
  ThreadQueues& queues_;
  std::uint32_t id_;
};

class X11HotKeys final : public HotKeys {
 public:
  X11HotKeys(ThreadQueues& q, std::uint32_t id, Display* d) : queues_(q), id_(id), d_(d) {
    Bool supported = False;
    // With this on, a held key sends repeated presses without releases between them, and down_ can
    // filter the repeats.
    XkbSetDetectableAutoRepeat(d_, True, &supported);
    XSelectInput(d_, DefaultRootWindow(d_), NoEventMask);
  }
  // The grabs are released while the connection is still open, since ungrabbing needs it.
  ~X11HotKeys() override {
    while (!keys_.empty()) unregister_key(keys_.begin()->first);
    XCloseDisplay(d_);
  }

  std::expected<void, std::string> register_key(int id, std::uint32_t vk) override {
    // An id holds one key at a time. The old key is given up first, so it stays gone even if the
    // new one fails.
    unregister_key(id);
    const KeySym sym = vk_keysym(vk);
    const KeyCode kc = sym == NoSymbol ? 0 : keycode_for(d_, sym, true);
    if (!kc) return std::unexpected("BadValue (no key code for this key) (os error 2)");
    const std::vector<unsigned> sets = lock_modifier_sets(d_);
    // A grab matches its modifiers exactly, so each set needs a grab of its own.
    std::string error = with_x_errors(d_, [&] {
      for (unsigned mods : sets)
        XGrabKey(d_, kc, mods, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync);
    });
    if (!error.empty()) {
      // Some sets may have been grabbed before the error, so all are released and no
      // half-registered key remains.
      ungrab(kc, sets);
      return std::unexpected(error);
    }
    keys_[id] = {kc, sets};
    return {};
  }

  void unregister_key(int id) override {
    auto it = keys_.find(id);
    if (it == keys_.end()) return;
    ungrab(it->second.code, it->second.mods);
    // Forgets that the key is held, so a later registration does not mistake its first press for a
    // repeat.
    down_.erase(it->second.code);
    keys_.erase(it);
  }

  std::optional<ThreadMessage> get_message() override {
    for (;;) {
      if (auto m = queues_.peek(id_)) return m;
      const int qfd = queues_.wait_descriptor(id_);
      if (qfd < 0) return std::nullopt;
      // This comes before poll because Xlib may already hold events in its own memory, where poll
      // cannot see them. After events the loop starts over, as a press may have posted a message.
      if (read_events()) continue;
      pollfd fds[2] = {{qfd, POLLIN, 0}, {ConnectionNumber(d_), POLLIN, 0}};
      (void)::poll(fds, 2, -1);
      if (fds[1].revents & (POLLERR | POLLHUP)) return queues_.get(id_);  // the server is gone
    }
  }

 private:
  struct Grab {
    KeyCode code;
    std::vector<unsigned> mods;
  };

  void ungrab(KeyCode kc, const std::vector<unsigned>& sets) {
    (void)with_x_errors(d_, [&] {
      for (unsigned mods : sets) XUngrabKey(d_, kc, mods, DefaultRootWindow(d_));
    });
  }

  // A server without detectable auto-repeat sends a release and a press of the same instant
  // for each repeat: the pair is dropped.
  bool repeat_follows(const XEvent& release) {
    // Looks also at what has arrived on the socket but does not wait, so a release with nothing
    // behind it counts as real.
    if (XEventsQueued(d_, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(d_, &next);
    // All three must match: a press of the same key at a later time is a new one and stays queued.
    if (next.type != KeyPress || next.xkey.keycode != release.xkey.keycode || next.xkey.time != release.xkey.time)
      return false;
    XNextEvent(d_, &next);
    return true;
  }

  // Turns the key events waiting on the connection into WM_HOTKEY; true when any came.
  bool read_events() {
    bool any = false;
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      any = true;
      if (e.type == KeyRelease && !repeat_follows(e)) down_.erase(static_cast<KeyCode>(e.xkey.keycode));
      if (e.type != KeyPress) continue;
      const auto kc = static_cast<KeyCode>(e.xkey.keycode);
      // The insert fails when the code is already present, so one hold posts one message until the
      // release erases it.
      if (!down_.insert(kc).second) continue;  // held: the key repeats
      for (const auto& [id, grab] : keys_)
        if (grab.code == kc) (void)queues_.post(id_, {kWmHotKey, static_cast<std::uint64_t>(id), 0});
    }
    return any;
  }

  ThreadQueues& queues_;
  std::uint32_t id_;
  Display* d_;
  std::map<int, Grab> keys_;
  std::set<KeyCode> down_;
};

}  // namespace

// The queues are kept by reference and must outlive the returned object. A null name makes
// XOpenDisplay use the DISPLAY variable.
std::unique_ptr<HotKeys> open_thread_hotkeys(ThreadQueues& queues, std::uint32_t thread_id) {
  if (Display* d = XOpenDisplay(nullptr)) return std::make_unique<X11HotKeys>(queues, thread_id, d);
  return std::make_unique<InertHotKeys>(queues, thread_id);
}

}  // namespace vnk::platform
