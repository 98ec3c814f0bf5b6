/*
 * Collects raw HID reports from the hidraw nodes of one vendor. A reports() call first scans sysfs
 * for new nodes when one is due, then reads what waits on each open node and returns it tagged
 * with device number, vendor and product. Open nodes are kept by name between calls; one that
 * fails is closed and dropped, and a later scan can pick the same name up again.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "pad_devices.hpp"
#include "vnk/core/files.hpp"

namespace vnk::platform {
namespace {

// Nodes are looked for again at the first call and every 32nd after it (about a second at
// the pad thread's pace).
constexpr unsigned kScanEvery = 32;
// A report is at most this long; more reads than this per node and call wait for the next.
constexpr std::size_t kReportMax = 4096;
constexpr int kReadsPerCall = 64;

std::optional<std::uint32_t> hex_field(std::string_view text) {
  std::uint32_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // The whole text must be hex digits: "12G" stops at the G and is refused, as is an empty field.
  if (r.ec != std::errc{} || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> hid_ids_of_uevent(std::string_view uevent) {
  for (std::size_t at = 0; at < uevent.size();) {
    std::size_t end = uevent.find('\n', at);
    if (end == std::string_view::npos) end = uevent.size();
    std::string_view line = uevent.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with("HID_ID=")) continue;
    line.remove_prefix(7);
    // For "0003:00001234:0000ABCD" the colons are at 4 and 13, giving vendor 0x1234 and product
    // 0xABCD. Equal positions mean there is only one colon.
    const std::size_t c1 = line.find(':'), c2 = line.rfind(':');
    if (c1 == std::string_view::npos || c1 == c2) return std::nullopt;
    auto vendor = hex_field(line.substr(c1 + 1, c2 - c1 - 1));
    auto product = hex_field(line.substr(c2 + 1));
    if (!vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
    return std::pair{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
  }
  return std::nullopt;
}

HidrawReader::~HidrawReader() {
  for (auto& [name, node] : nodes_) ::close(node.fd);
}

void HidrawReader::scan() {
  std::error_code ec;
  for (fs::directory_iterator it(sys_root_ / "class" / "hidraw", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with("hidraw") || nodes_.contains(name)) continue;
    auto uevent = core::read_file(it->path() / "device" / "uevent");
    if (!uevent || uevent->size() > 65536) continue;
    auto ids = hid_ids_of_uevent(*uevent);
    if (!ids || ids->first != vendor_) continue;
    // Without O_NONBLOCK the read loop in reports() would hang as soon as a node had nothing
    // waiting.
    const int fd = ::open((dev_root_ / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // Device numbers are not reused, so a pad that comes back under the same node name counts as a
    // new device.
    nodes_[name] = {fd, next_device_++, ids->first, ids->second};
  }
}

std::vector<HidReport> HidrawReader::reports() {
  if (calls_++ % kScanEvery == 0) scan();
  std::vector<HidReport> out;
  std::vector<std::uint8_t> buffer(kReportMax);
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    Node& node = it->second;
    bool gone = false;
    for (int i = 0; i < kReadsPerCall; ++i) {
      // hidraw hands over one report per read, so each successful read becomes one entry, cut to
      // the bytes received.
      const ssize_t n = ::read(node.fd, buffer.data(), buffer.size());
      if (n > 0) {
        out.push_back({node.device, node.vendor, node.product, {buffer.begin(), buffer.begin() + n}});
        continue;
      }
      // 0 is the end of a pipe's writer; a device that went away fails with ENODEV.
      gone = n == 0 || (errno != EAGAIN && errno != EINTR);
      break;
    }
    if (gone) {
      ::close(node.fd);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

std::vector<int> HidrawReader::descriptors() const {
  std::vector<int> out;
  for (const auto& [name, node] : nodes_) out.push_back(node.fd);
  return out;
}

}  // namespace vnk::platform
