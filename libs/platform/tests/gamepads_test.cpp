/*
 * Checks pad input on Linux without a pad. One test feeds evdev events to apply_pad_event and
 * compares the button mask after each. The other builds device and sysfs trees in a scratch
 * directory, with FIFOs as the hidraw nodes, and reads what was written to them through
 * open_gamepads.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"
#include "vnk/core/files.hpp"
#include "vnk/platform/gamepads.hpp"

using namespace vnk::platform;
namespace fs = std::filesystem;

TEST(Gamepads, EvdevEventsOntoTheSlotBits) {
  struct Event {
    std::uint16_t type, code;
    std::int32_t value;
    // The whole mask once this event is applied, so each row builds on the ones before it.
    std::uint16_t after;
  };
  // A recorded press of View and Menu with a key repeat, an unrelated button and axis, and
  // the release; then the shoulders and stick presses.
  const Event events[] = {
      {EV_KEY, BTN_SELECT, 1, 0x0020}, {EV_SYN, SYN_REPORT, 0, 0x0020}, {EV_KEY, BTN_START, 1, 0x0030},
      {EV_KEY, BTN_SOUTH, 1, 0x0030},  {EV_ABS, ABS_X, 1200, 0x0030},   {EV_KEY, BTN_START, 2, 0x0030},
      {EV_KEY, BTN_SELECT, 0, 0x0010}, {EV_KEY, BTN_START, 0, 0x0000},  {EV_KEY, BTN_TL, 1, 0x0100},
      {EV_KEY, BTN_TR, 1, 0x0300},     {EV_KEY, BTN_THUMBL, 1, 0x0340}, {EV_KEY, BTN_THUMBR, 1, 0x03C0},
      {EV_KEY, BTN_TL2, 1, 0x03C0},    {EV_KEY, BTN_MODE, 1, 0x03C0},   {EV_KEY, BTN_TL, 0, 0x02C0},
  };
  // View sets 0x0020 and Menu adds 0x0010, giving 0x0030; the key repeat, value 2, leaves that as
  // it is.
  std::uint16_t buttons = 0;
  for (const Event& e : events) {
    apply_pad_event(buttons, e.type, e.code, e.value);
    EXPECT_EQ(buttons, e.after) << "code " << e.code << " value " << e.value;
  }
}

TEST(Gamepads, HidrawNodesOfTheVendorOnly) {
  vnk::test::ScratchDir tmp;
  const fs::path dev = tmp.path() / "dev", sys = tmp.path() / "sys";
  fs::create_directories(dev);
  const struct {
    const char* node;
    const char* uevent;
  } nodes[] = {
      {"hidraw0", "DRIVER=sony\nHID_ID=0003:0000054C:000009CC\nHID_NAME=Wireless Controller\n"},
      {"hidraw1", "HID_ID=0003:0000046D:0000C52B\n"},
      {"hidraw2", "HID_ID=0003:0000054C\n"},
      {"hidraw3", "HID_ID=0005:0001054C:00000CE6\n"},  // vendor out of range
  };
  // In the last node the vendor field is 0001054C, which would pass for 054C if it were cut to 16
  // bits.
  for (const auto& n : nodes) {
    fs::create_directories(sys / "class" / "hidraw" / n.node / "device");
    ASSERT_TRUE(vnk::core::write_file(sys / "class" / "hidraw" / n.node / "device" / "uevent", n.uevent));
    ASSERT_EQ(::mkfifo((dev / n.node).c_str(), 0600), 0);
  }
  // Opened for reading too: a non-blocking open for writing alone fails while a FIFO has no
  // reader.
  const int w0 = ::open((dev / "hidraw0").c_str(), O_RDWR | O_NONBLOCK);
  const int w1 = ::open((dev / "hidraw1").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(w0, 0);
  ASSERT_GE(w1, 0);
  const std::uint8_t report[] = {0x11, 0xC0, 0, 0x80, 0x80, 0x80, 0x80, 0x08, 0x21};
  const std::uint8_t other[] = {0x01, 0xFF, 0xFF};
  ASSERT_EQ(::write(w0, report, sizeof report), ssize_t(sizeof report));
  ASSERT_EQ(::write(w1, other, sizeof other), ssize_t(sizeof other));

  auto pads = open_gamepads(dev, sys, 0x054C);
  std::vector<HidReport> got = pads->hid_reports();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].vendor, 0x054C);
  EXPECT_EQ(got[0].product, 0x09CC);
  EXPECT_EQ(got[0].bytes, std::vector<std::uint8_t>(std::begin(report), std::end(report)));
  // A report is handed out once.
  EXPECT_TRUE(pads->hid_reports().empty());
  // A FIFO keeps no message boundaries, so this is written only after the first report was read.
  // The short report must keep its 7 bytes, without padding.
  ASSERT_EQ(::write(w0, report, 7), 7);
  got = pads->hid_reports();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), 7u);
  // The writer goes away: the node is dropped.
  ::close(w0);
  EXPECT_TRUE(pads->hid_reports().empty());
  ::close(w1);
  // The device directory holds no evdev nodes, so no slot has a pad.
  for (int slot = 0; slot < kPadSlots; ++slot) EXPECT_EQ(pads->slot_buttons(slot), std::nullopt);
}
