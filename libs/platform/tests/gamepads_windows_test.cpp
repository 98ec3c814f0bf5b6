// Gamepads on Windows: the HID reports a Raw Input packet holds, and the pads the system has
// (none under Wine).
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "pad_raw_input.hpp"
#include "vnk/platform/gamepads.hpp"

using namespace vnk::platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A packet as GetRawInputData writes it: the header, the HID sizes, then `data`.
Bytes packet(DWORD type, DWORD size_hid, DWORD count, const Bytes& data) {
  // The data starts at bRawData, so a packet can be shorter than sizeof(RAWINPUT): on 64-bit
  // Windows eight data bytes after offset 32 make 40 bytes, against 48 for the structure.
  const std::size_t at = offsetof(RAWINPUT, data.hid.bRawData);
  Bytes out(at + data.size());
  RAWINPUTHEADER header{};
  header.dwType = type;
  header.dwSize = static_cast<DWORD>(out.size());
  header.hDevice = reinterpret_cast<HANDLE>(0x1234);
  std::memcpy(out.data(), &header, sizeof header);
  // The size and count go in as given, even where they disagree with `data`; the cases below
  // depend on that.
  std::memcpy(out.data() + offsetof(RAWINPUT, data.hid.dwSizeHid), &size_hid, sizeof size_hid);
  std::memcpy(out.data() + offsetof(RAWINPUT, data.hid.dwCount), &count, sizeof count);
  std::memcpy(out.data() + at, data.data(), data.size());
  return out;
}

Bytes first_bytes(const Bytes& b, std::size_t n) { return {b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)}; }

TEST(GamepadsWindows, TheReportsOfARawInputPacket) {
  const Bytes two = {0x01, 0x80, 0x7F, 0x11, 0x01, 0x81, 0x7E, 0x22};
  const std::size_t header_only = offsetof(RAWINPUT, data.hid.bRawData);
  struct Case {
    const char* name;
    Bytes packet;
    std::vector<Bytes> reports;
  };
  // A report counts only when all its bytes were read. Size 4 and count 3 ask for 12 bytes of the
  // 8 there, which leaves two reports; size 5 and count 2 leave one. 0x10000 times 0x10000 is 0 in
  // 32 bits, so a check on a 32-bit product would let that case through.
  const Case cases[] = {
      {"two reports", packet(RIM_TYPEHID, 4, 2, two), {{0x01, 0x80, 0x7F, 0x11}, {0x01, 0x81, 0x7E, 0x22}}},
      {"one report, more bytes read than it holds", packet(RIM_TYPEHID, 4, 1, two), {{0x01, 0x80, 0x7F, 0x11}}},
      {"a third report past the bytes read", packet(RIM_TYPEHID, 4, 3, two), {{0x01, 0x80, 0x7F, 0x11}, {0x01, 0x81, 0x7E, 0x22}}},
      {"a report cut by the end of the bytes read", packet(RIM_TYPEHID, 5, 2, two), {{0x01, 0x80, 0x7F, 0x11, 0x01}}},
      {"every report past the bytes read", packet(RIM_TYPEHID, 9, 1, two), {}},
      {"a count whose product overflows 32 bits", packet(RIM_TYPEHID, 0x10000, 0x10000, two), {}},
      {"no report bytes", packet(RIM_TYPEHID, 0, 2, two), {}},
      {"no reports", packet(RIM_TYPEHID, 4, 0, two), {}},
      {"keyboard input", packet(RIM_TYPEKEYBOARD, 4, 2, two), {}},
      {"a cut header", first_bytes(packet(RIM_TYPEHID, 4, 2, two), header_only - 1), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(raw_input_hid_reports(c.packet), c.reports) << c.name;
}

std::vector<RAWINPUTDEVICE> registered_devices() {
  // With no buffer the first call just writes the number of devices to `count`, which sizes the
  // buffer for the second.
  UINT count = 0;
  (void)::GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
  std::vector<RAWINPUTDEVICE> out(count);
  const UINT got = count ? ::GetRegisteredRawInputDevices(out.data(), &count, sizeof(RAWINPUTDEVICE)) : 0;
  // A failed call returns -1 as a UINT, which would be a huge size here; it becomes an empty list
  // instead.
  out.resize(got == static_cast<UINT>(-1) ? 0 : got);
  return out;
}

// Under Wine no pad is connected; the Raw Input registration is what can be seen of the
// report road.
TEST(GamepadsWindows, NoPadsUnderWineAndTheRawInputRegistration) {
  {
    auto pads = open_gamepads({}, {}, 0x054C);
    // The loop runs one past each end: slots -1 and kPadSlots do not exist and must give no
    // buttons.
    for (int slot = -1; slot <= kPadSlots; ++slot) EXPECT_EQ(pads->slot_buttons(slot), std::nullopt) << slot;
    EXPECT_TRUE(pads->hid_reports().empty());
    // Nothing will arrive, so the wait has to end by its timeout.
    pads->wait_input(std::chrono::milliseconds(1));
    EXPECT_TRUE(pads->hid_reports().empty());
    const std::vector<RAWINPUTDEVICE> devices = registered_devices();
    // No registration means the window that takes the input could not be made, so the test is
    // skipped, not failed.
    if (devices.empty()) GTEST_SKIP() << "no message-only window can be made here: " << ::GetLastError();
    ASSERT_EQ(devices.size(), 2u);
    for (const RAWINPUTDEVICE& d : devices) {
      EXPECT_EQ(d.usUsagePage, 1);
      // This flag brings input in while another program is in the foreground, and it requires a
      // target window.
      EXPECT_EQ(d.dwFlags, DWORD{RIDEV_INPUTSINK});
      EXPECT_NE(d.hwndTarget, nullptr);
    }
    // The sum lets the two usages come in either order.
    EXPECT_EQ(devices[0].usUsage + devices[1].usUsage, 4 + 5);
    EXPECT_NE(devices[0].usUsage, devices[1].usUsage);
  }
  // The pads were destroyed at the end of the block; the registration belongs to the process and
  // has to be removed with them.
  EXPECT_TRUE(registered_devices().empty());
}

}  // namespace

#endif
