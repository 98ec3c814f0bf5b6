/*
 * Decides when a held pad combo fires. Sony report bytes are first mapped to XInput bits, so
 * combo_hold_tracker treats both kinds of pad alike; accept_pad_trigger then filters what it fires
 * across pads. The caller keeps one tracker per pad and one fire record for all.
 */
#include "overlay/gamepad_combo.hpp"

namespace vnk::app {
namespace {

bool is_dualshock4(std::uint16_t p) { return p == 0x05C4 || p == 0x09CC; }
bool is_dualsense(std::uint16_t p) { return p == 0x0CE6 || p == 0x0DF2; }

// Where the button byte sits in a report, or none.
std::optional<std::size_t> button_offset(std::uint16_t product, std::uint8_t report_id, std::size_t size) {
  if (is_dualshock4(product)) {
    if (report_id == 0x01 && size >= 7) return 6;
    if (report_id == 0x11 && size >= 9) return 8;
  } else if (is_dualsense(product)) {
    // Must stay ahead of the next test, which a 64-byte report would also pass and then be read at
    // byte 6.
    if (report_id == 0x01 && size == 64) return 9;
    if (report_id == 0x01 && size >= 7) return 6;
    if (report_id == 0x31 && size >= 11) return 10;
  }
  return std::nullopt;
}

// The bits are not in XInput order: 0x10 becomes kPadView (0x0020) and 0x20 becomes kPadMenu
// (0x0010).
std::uint16_t buttons_of(std::uint8_t b) {
  std::uint16_t out = 0;
  if (b & 0x01) out |= kPadLb;
  if (b & 0x02) out |= kPadRb;
  if (b & 0x10) out |= kPadView;
  if (b & 0x20) out |= kPadMenu;
  if (b & 0x40) out |= kPadL3;
  if (b & 0x80) out |= kPadR3;
  return out;
}

}  // namespace

std::uint16_t pad_combo_mask(PadCombo combo) {
  switch (combo) {
    case PadCombo::ViewMenu: return kPadView | kPadMenu;
    case PadCombo::ViewRb: return kPadView | kPadRb;
    case PadCombo::LbRbView: return kPadLb | kPadRb | kPadView;
    case PadCombo::L3R3: return kPadL3 | kPadR3;
    default: return 0;
  }
}

bool combo_hold_tracker(ComboTracker& t, std::uint16_t buttons, std::uint16_t required, PadInstant now) {
  const auto reset = [&t] {
    t.start.reset();
    t.fired = false;
  };
  if (required == 0) {
    t.mask = 0;
    reset();
    return false;
  }
  // A changed combo restarts the hold, so time held for the old one does not count.
  if (required != t.mask) {
    t.mask = required;
    reset();
  }
  if ((buttons & required) != required) {
    reset();
    return false;
  }
  if (!t.start) t.start = now;
  // Held from 0 ms, the combo gives false at 179 and true at the first call from 180 on, then
  // false until a required button is released.
  if (t.fired || now < *t.start || now - *t.start < kComboHold) return false;
  t.fired = true;
  return true;
}

bool accept_pad_trigger(PadFireRecord& record, const PadSource& source, PadInstant now) {
  // The same source is never refused here. A refused trigger is not recorded, so it does not
  // lengthen the wait.
  if (record.fired_at && source != record.source && (now < *record.fired_at || now - *record.fired_at < kPadDebounce))
    return false;
  record.source = source;
  record.fired_at = now;
  return true;
}

std::optional<std::uint16_t> sony_report_buttons(std::uint16_t product_id, std::span<const std::uint8_t> report) {
  if (report.empty()) return std::nullopt;
  const auto at = button_offset(product_id, report[0], report.size());
  if (!at || *at >= report.size()) return std::nullopt;
  return buttons_of(report[*at]);
}

std::vector<std::uint16_t> sony_reports_buttons(std::uint16_t product_id, std::span<const std::uint8_t> area,
                                                std::uint32_t size_hid, std::uint32_t count) {
  std::vector<std::uint16_t> out;
  if (size_hid == 0) return out;
  for (std::uint64_t j = 0; j < count; ++j) {
    const std::uint64_t end = (j + 1) * size_hid;
    // With 20 bytes, size 8 and count 3, the ends are 8, 16 and 24, so two reports are read.
    if (end > area.size()) break;
    if (auto b = sony_report_buttons(product_id, area.subspan(j * size_hid, size_hid))) out.push_back(*b);
  }
  return out;
}

}  // namespace vnk::app
