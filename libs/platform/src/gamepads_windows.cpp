// Gamepads on Windows. The slots are XInput's four user indices, through xinput1_4.dll loaded
// at run time; its button bits are the slots' own. The HID reports come by Raw Input (game pads
// and joysticks of the generic desktop page) to a message-only window of the thread that opens
// the pads, which is the thread that reads them.
#ifdef _WIN32

#include <windows.h>
#include <xinput.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "pad_raw_input.hpp"
#include "vnk/platform/gamepads.hpp"

namespace vnk::platform {

static_assert(kPadBitMenu == XINPUT_GAMEPAD_START && kPadBitView == XINPUT_GAMEPAD_BACK &&
              kPadBitL3 == XINPUT_GAMEPAD_LEFT_THUMB && kPadBitR3 == XINPUT_GAMEPAD_RIGHT_THUMB &&
              kPadBitLb == XINPUT_GAMEPAD_LEFT_SHOULDER && kPadBitRb == XINPUT_GAMEPAD_RIGHT_SHOULDER);

std::vector<std::vector<std::uint8_t>> raw_input_hid_reports(std::span<const std::uint8_t> packet) {
  constexpr std::size_t kReportsAt = offsetof(RAWINPUT, data.hid.bRawData);
  if (packet.size() < kReportsAt) return {};
  RAWINPUTHEADER header;
  RAWHID hid;
  std::memcpy(&header, packet.data(), sizeof header);
  std::memcpy(&hid, packet.data() + offsetof(RAWINPUT, data.hid), offsetof(RAWHID, bRawData));
  if (header.dwType != RIM_TYPEHID || hid.dwSizeHid == 0) return {};
  // The walk stops at the first report that would run past the bytes read.
  const std::size_t fit = (packet.size() - kReportsAt) / hid.dwSizeHid;
  const std::size_t count = std::min<std::size_t>(hid.dwCount, fit);
  std::vector<std::vector<std::uint8_t>> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = packet.data() + kReportsAt + i * hid.dwSizeHid;
    out.emplace_back(at, at + hid.dwSizeHid);
  }
  return out;
}

namespace {

using XInputGetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

// Messages taken per call; the rest wait for the next.
constexpr int kMessagesPerCall = 512;
// A packet is read into a buffer that grows, in steps of 8 bytes, to the largest one seen up
// to this size.
constexpr UINT kPacketMax = 64 * 1024;
// The devices are listed again at the first call and every 32nd after it, so a handle that
// went away is not taken for the next device given the same handle; the cache is emptied
// when it holds this many.
constexpr unsigned kListEvery = 32;
constexpr std::size_t kDevicesMax = 256;
// The pad thread reads every 30 ms while it watches the pads and not at all while it idles,
// when the system still queues their input: what waits after a longer pause came while
// nobody watched, and is dropped.
constexpr ULONGLONG kUnwatchedAfterMs = 400;

struct DeviceIds {
  bool wanted = false;
  std::uint16_t vendor = 0, product = 0;
};

class WindowsGamepads final : public Gamepads {
 public:
  explicit WindowsGamepads(std::uint16_t vendor) : vendor_(vendor), buffer_(1024 / sizeof(std::uint64_t)) {
    xinput_ = ::LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (xinput_) {
      FARPROC p = ::GetProcAddress(xinput_, "XInputGetState");
      if (p) get_state_ = reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void (*)()>(p));
      else ::FreeLibrary(std::exchange(xinput_, nullptr));
    }
    window_ = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
  }

  ~WindowsGamepads() override {
    if (registered_) register_devices(RIDEV_REMOVE, nullptr);
    if (window_) ::DestroyWindow(window_);
    if (xinput_) ::FreeLibrary(xinput_);
  }

  std::optional<std::uint16_t> slot_buttons(int slot) override {
    if (!get_state_ || slot < 0 || slot >= kPadSlots) return std::nullopt;
    XINPUT_STATE state{};
    if (get_state_(static_cast<DWORD>(slot), &state) != ERROR_SUCCESS) return std::nullopt;
    return state.Gamepad.wButtons;
  }

  std::vector<HidReport> hid_reports() override {
    std::vector<HidReport> out;
    if (!window_) return out;
    if (!registered_) registered_ = register_devices(RIDEV_INPUTSINK, window_);
    if (calls_++ % kListEvery == 0) forget_gone_devices();
    const ULONGLONG now = ::GetTickCount64();
    const bool watched = now - last_call_ <= kUnwatchedAfterMs;
    last_call_ = now;
    MSG msg;
    for (int i = 0; i < kMessagesPerCall && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (msg.message != WM_INPUT) {
        ::DispatchMessageW(&msg);
        continue;
      }
      if (watched) read_packet(reinterpret_cast<HRAWINPUT>(msg.lParam), out);
      (void)::DefWindowProcW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    return out;
  }

  void wait_input(std::chrono::milliseconds timeout) override {
    const auto ms = static_cast<DWORD>(std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1));
    // Input already waiting ends the wait at once, as new input does.
    if (window_) (void)::MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    else ::Sleep(ms);
  }

 private:
  bool register_devices(DWORD flags, HWND target) {
    RAWINPUTDEVICE devices[2] = {{1, 4, flags, target}, {1, 5, flags, target}};
    return ::RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE)) != 0;
  }

  void forget_gone_devices() {
    UINT count = 0;
    if (::GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0) return;
    std::vector<RAWINPUTDEVICELIST> list(count);
    const UINT got = ::GetRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST));
    if (got == static_cast<UINT>(-1)) return;
    list.resize(got);
    std::erase_if(devices_, [&](const auto& d) {
      return std::none_of(list.begin(), list.end(), [&](const RAWINPUTDEVICELIST& e) { return e.hDevice == d.first; });
    });
  }

  // The ids of a device, looked up once; none when they cannot be had (nothing is cached then).
  std::optional<DeviceIds> ids_of(HANDLE device) {
    if (auto it = devices_.find(device); it != devices_.end()) return it->second;
    RID_DEVICE_INFO info{};
    info.cbSize = sizeof info;
    UINT size = sizeof info;
    if (::GetRawInputDeviceInfoW(device, RIDI_DEVICEINFO, &info, &size) == static_cast<UINT>(-1)) return std::nullopt;
    DeviceIds ids;
    if (info.dwType == RIM_TYPEHID && info.hid.dwVendorId == vendor_ && info.hid.dwProductId <= 0xFFFF)
      ids = {true, vendor_, static_cast<std::uint16_t>(info.hid.dwProductId)};
    if (devices_.size() >= kDevicesMax) devices_.clear();
    devices_[device] = ids;
    return ids;
  }

  void read_packet(HRAWINPUT input, std::vector<HidReport>& out) {
    UINT size = 0;
    if (::GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 ||
        size < sizeof(RAWINPUTHEADER) || size > kPacketMax)
      return;
    const std::size_t words = (size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
    if (buffer_.size() < words) buffer_.resize(words);
    UINT room = static_cast<UINT>(buffer_.size() * sizeof(std::uint64_t));
    const UINT got = ::GetRawInputData(input, RID_INPUT, buffer_.data(), &room, sizeof(RAWINPUTHEADER));
    if (got == static_cast<UINT>(-1) || got < sizeof(RAWINPUTHEADER) || got > buffer_.size() * sizeof(std::uint64_t))
      return;
    RAWINPUTHEADER header;
    std::memcpy(&header, buffer_.data(), sizeof header);
    if (header.dwType != RIM_TYPEHID) return;
    const std::optional<DeviceIds> ids = ids_of(header.hDevice);
    if (!ids || !ids->wanted) return;
    const std::span<const std::uint8_t> packet(reinterpret_cast<const std::uint8_t*>(buffer_.data()), got);
    const auto device = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(header.hDevice));
    for (std::vector<std::uint8_t>& bytes : raw_input_hid_reports(packet))
      out.push_back({device, ids->vendor, ids->product, std::move(bytes)});
  }

  std::uint16_t vendor_;
  HMODULE xinput_ = nullptr;
  XInputGetStateFn get_state_ = nullptr;
  HWND window_ = nullptr;
  bool registered_ = false;
  unsigned calls_ = 0;
  ULONGLONG last_call_ = 0;
  std::vector<std::uint64_t> buffer_;
  std::map<HANDLE, DeviceIds> devices_;
};

}  // namespace

// The device folders name Linux nodes; Windows finds its pads by itself.
std::unique_ptr<Gamepads> open_gamepads(const std::filesystem::path&, const std::filesystem::path&,
                                        std::uint16_t hid_vendor) {
  return std::make_unique<WindowsGamepads>(hid_vendor);
}

}  // namespace vnk::platform

#endif
