/*
 * Checks how gamepad input becomes a trigger: raw Sony reports are turned into button masks, a
 * tracker fires when a required mask has been held for 180 ms, and a debounce drops the same press
 * arriving through a second source. The tracker and the fire record are plain values passed in by
 * the caller and carry the state from call to call, so the order of calls within a test matters.
 * Times are passed in as well, so nothing here waits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "overlay/gamepad_combo.hpp"

namespace vnk::app {
namespace {

using namespace std::chrono_literals;

const PadInstant t0{std::chrono::seconds(100)};
constexpr std::uint16_t kViewMenu = kPadView | kPadMenu;

// After firing, the tracker stays quiet until a required button is released. In the View and Menu
// case the release at 300 ms arms it again, the new hold starts at 400 ms, and it fires at 580 ms
// but not at 579 ms. A required mask of 0 is contained in every button state and therefore has to
// be ruled out explicitly.
TEST(ComboTracker, HeldFor180msFiresOncePerPress) {
  struct Step {
    std::chrono::milliseconds at;
    std::uint16_t buttons;
    bool fires;
  };
  struct Case {
    const char* name;
    std::uint16_t required;
    std::vector<Step> steps;
  } cases[] = {
      {"170 ms then released", kViewMenu, {{0ms, kViewMenu, false}, {170ms, kViewMenu, false}, {200ms, 0, false}}},
      {"180 ms fires", kViewMenu, {{0ms, kViewMenu, false}, {179ms, kViewMenu, false}, {180ms, kViewMenu, true}}},
      {"held 5 s fires once", kViewMenu,
       {{0ms, kViewMenu, false}, {180ms, kViewMenu, true}, {1000ms, kViewMenu, false}, {5000ms, kViewMenu, false}}},
      {"Menu pressed again while View stays", kViewMenu,
       {{0ms, kViewMenu, false}, {200ms, kViewMenu, true}, {300ms, kPadView, false}, {400ms, kViewMenu, false},
        {579ms, kViewMenu, false}, {580ms, kViewMenu, true}}},
      {"further buttons do not matter", kPadView | kPadRb,
       {{0ms, kPadView | kPadRb | 0x1000, false}, {180ms, kPadView | kPadRb | 0x1000, true}}},
      {"off never fires", 0, {{0ms, 0xFFFF, false}, {1000ms, 0xFFFF, false}}},
      {"a clock going back counts as shorter", kViewMenu,
       {{500ms, kViewMenu, false}, {100ms, kViewMenu, false}}},
  };
  for (const Case& c : cases) {
    ComboTracker t;
    for (const Step& s : c.steps)
      EXPECT_EQ(combo_hold_tracker(t, s.buttons, c.required, t0 + s.at), s.fires) << c.name << " at " << s.at.count();
  }
}

// 0x03F0 contains both required masks, so the buttons stay the same and just the requirement
// changes. The second hold counts from 300 ms, when the new mask was first seen, and fires at 480
// ms.
TEST(ComboTracker, NewMaskStartsTheHoldAgain) {
  ComboTracker t;
  EXPECT_FALSE(combo_hold_tracker(t, 0x03F0, kViewMenu, t0));
  EXPECT_TRUE(combo_hold_tracker(t, 0x03F0, kViewMenu, t0 + 200ms));
  EXPECT_FALSE(combo_hold_tracker(t, 0x03F0, kPadL3 | kPadR3, t0 + 300ms));
  EXPECT_TRUE(combo_hold_tracker(t, 0x03F0, kPadL3 | kPadR3, t0 + 480ms));
  EXPECT_EQ(pad_combo_mask(PadCombo::LbRbView), 0x0320);
  EXPECT_EQ(pad_combo_mask(PadCombo::Off), 0);
}

TEST(PadDebounce, OtherSourceWithin500msIgnoredSameSourceNever) {
  const PadSource x0{PadSource::Kind::XInput, 0}, raw{PadSource::Kind::RawInput, 0};
  PadFireRecord r;
  EXPECT_TRUE(accept_pad_trigger(r, x0, t0));
  EXPECT_FALSE(accept_pad_trigger(r, raw, t0 + 499ms));
  // The refused trigger at 499 ms left the record alone: the last accepted source is still x0.
  // This one moves the record to 300 ms, so the other source has to wait until 800 ms.
  EXPECT_TRUE(accept_pad_trigger(r, x0, t0 + 300ms));  // the same pad is not debounced
  EXPECT_FALSE(accept_pad_trigger(r, raw, t0 + 799ms));
  EXPECT_TRUE(accept_pad_trigger(r, raw, t0 + 800ms));
  EXPECT_FALSE(accept_pad_trigger(r, x0, t0));  // earlier than the last counts as too soon
}

TEST(SonyReports, ButtonByteByProductReportAndSize) {
  // Builds a zeroed report with its id in front and one button byte. A position equal to the size
  // writes nothing, which gives a report that ends just before its button byte.
  const auto report = [](std::uint8_t id, std::size_t size, std::size_t at, std::uint8_t b) {
    std::vector<std::uint8_t> r(size, 0);
    r[0] = id;
    if (at < size) r[at] = b;
    return r;
  };
  const std::uint16_t all = kPadLb | kPadRb | kPadView | kPadMenu | kPadL3 | kPadR3;
  struct Case {
    const char* name;
    std::uint16_t product;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint16_t> buttons;
  } cases[] = {
      {"DS4 0x01", 0x05C4, report(0x01, 64, 6, 0xFF), all},
      {"DS4 v2 0x01 of 7", 0x09CC, report(0x01, 7, 6, 0x30), kViewMenu},
      {"DS4 0x11", 0x05C4, report(0x11, 78, 8, 0x03), kPadLb | kPadRb},
      {"DS4 0x11 of 8 passed over", 0x05C4, report(0x11, 8, 8, 0xFF), std::nullopt},
      {"DualSense USB 0x01 of 64", 0x0CE6, report(0x01, 64, 9, 0xC0), kPadL3 | kPadR3},
      {"DualSense 0x01 of 10 at byte 6", 0x0CE6, report(0x01, 10, 6, 0x30), kViewMenu},
      {"DualSense Edge Bluetooth 0x31", 0x0DF2, report(0x31, 78, 10, 0x30), kViewMenu},
      {"DualSense 0x31 of 10", 0x0CE6, report(0x31, 10, 10, 0x30), std::nullopt},
      {"L2 and R2 ignored", 0x05C4, report(0x01, 10, 6, 0x0C), 0},
      {"other product", 0x0268, report(0x01, 64, 6, 0xFF), std::nullopt},
      {"other report id", 0x05C4, report(0x05, 64, 6, 0xFF), std::nullopt},
  };
  // An empty result means the report was not understood, while 0 means it was read and none of the
  // six buttons is down.
  for (const Case& c : cases) EXPECT_EQ(sony_report_buttons(c.product, c.bytes), c.buttons) << c.name;
}

TEST(SonyReports, WalkStopsAtTheBytesRead) {
  std::vector<std::uint8_t> area(64 * 2 + 20, 0);
  area[0] = 0x01, area[9] = 0x30;
  area[64] = 0x01, area[64 + 9] = 0xC0;
  // The third report would start at byte 128, where 20 bytes are left, and adds nothing to the
  // list.
  EXPECT_EQ(sony_reports_buttons(0x0CE6, area, 64, 3), (std::vector<std::uint16_t>{kViewMenu, kPadL3 | kPadR3}));
  // With 100 bytes the second report has 36 of its 64. It is dropped although its button byte, at
  // 73, was read.
  EXPECT_EQ(sony_reports_buttons(0x0CE6, std::span(area).first(100), 64, 2), std::vector<std::uint16_t>{kViewMenu});
  EXPECT_TRUE(sony_reports_buttons(0x0CE6, area, 0, 5).empty());
}

}  // namespace
}  // namespace vnk::app
