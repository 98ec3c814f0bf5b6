/*
 * Keeps evdev game pads in a fixed number of slots and tracks a bit mask of buttons for each.
 * Asking for a slot's buttons scans for pads if that slot is empty, takes the events waiting on
 * its node and returns the mask. The mask stays in the slot between calls because events report
 * only changes. A pad that fails to read is closed, which frees its slot for a later scan.
 */
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pad_devices.hpp"

namespace vnk::platform {

void apply_pad_event(std::uint16_t& buttons, std::uint16_t type, std::uint16_t code, std::int32_t value) {
  if (type != EV_KEY) return;
  std::uint16_t bit = 0;
  switch (code) {
    case BTN_START: bit = kPadBitMenu; break;
    case BTN_SELECT: bit = kPadBitView; break;
    case BTN_THUMBL: bit = kPadBitL3; break;
    case BTN_THUMBR: bit = kPadBitR3; break;
    case BTN_TL: bit = kPadBitLb; break;
    case BTN_TR: bit = kPadBitRb; break;
    default: return;
  }
  if (value) buttons |= bit;  // 1 pressed, 2 held (repeat)
  else buttons &= static_cast<std::uint16_t>(~bit);
}

EvdevSlots::~EvdevSlots() {
  for (Pad& p : pads_) close_pad(p);
}

void EvdevSlots::close_pad(Pad& pad) {
  if (pad.dev) libevdev_free(pad.dev);
  if (pad.fd >= 0) ::close(pad.fd);
  pad = Pad{};
}

// Event nodes not yet in a slot that are game pads, by node name, into the free slots.
void EvdevSlots::scan() {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dev_root_ / "input", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("event")) names.push_back(std::move(name));
  }
  // Directory order is unspecified, so sorting makes the filling of slots repeatable. It is text
  // order: event10 comes before event2.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Without this check a pad already held would fill a second slot.
    auto taken = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.node == name; });
    auto free = std::find_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.fd < 0; });
    if (taken != pads_.end() || free == pads_.end()) continue;
    const int fd = ::open((dev_root_ / "input" / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    libevdev* dev = nullptr;
    if (libevdev_new_from_fd(fd, &dev) != 0 || !libevdev_has_event_code(dev, EV_KEY, BTN_GAMEPAD)) {
      if (dev) libevdev_free(dev);
      ::close(fd);
      continue;
    }
    Pad pad{fd, dev, name, 0};
    // Buttons already down when the pad is opened send no new press, so the mask starts from the
    // device's current state.
    for (unsigned code : {BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_TL, BTN_TR})
      apply_pad_event(pad.buttons, EV_KEY, static_cast<std::uint16_t>(code), libevdev_get_event_value(dev, EV_KEY, code));
    *free = pad;
  }
}

// Takes what waits on the node, resynchronising after dropped events; false when the pad is
// gone.
bool EvdevSlots::read_events(Pad& pad) {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  // The bound keeps a node that never runs dry from holding the caller; what is left waits for the
  // next call.
  for (int i = 0; i < 4096; ++i) {
    input_event ev{};
    const int rc = libevdev_next_event(pad.dev, flags, &ev);
    if (rc == LIBEVDEV_READ_STATUS_SYNC) {
      flags = LIBEVDEV_READ_FLAG_SYNC;
      apply_pad_event(pad.buttons, ev.type, ev.code, ev.value);
    } else if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
      apply_pad_event(pad.buttons, ev.type, ev.code, ev.value);
    } else if (rc == -EAGAIN && flags == LIBEVDEV_READ_FLAG_SYNC) {
      // While resynchronising, -EAGAIN means that all the differences were handed over, not that
      // the node is empty, so normal reading goes on.
      flags = LIBEVDEV_READ_FLAG_NORMAL;
    } else {
      return rc == -EAGAIN || rc == -EINTR;
    }
  }
  return true;
}

std::optional<std::uint16_t> EvdevSlots::buttons(int slot) {
  if (slot < 0 || slot >= kPadSlots) return std::nullopt;
  Pad& pad = pads_[static_cast<std::size_t>(slot)];
  if (pad.fd < 0) scan();
  if (pad.fd < 0) return std::nullopt;
  if (!read_events(pad)) {
    close_pad(pad);
    return std::nullopt;
  }
  return pad.buttons;
}

// The slots still own these descriptors: a later buttons() call may close one or open others, so a
// kept list can go stale.
std::vector<int> EvdevSlots::descriptors() const {
  std::vector<int> out;
  for (const Pad& p : pads_)
    if (p.fd >= 0) out.push_back(p.fd);
  return out;
}

}  // namespace vnk::platform
