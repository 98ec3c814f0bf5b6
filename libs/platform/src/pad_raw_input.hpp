// The HID reports in one Raw Input packet, as GetRawInputData wrote it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vnk::platform {

// Each report of a HID packet, the report id first, up to the first one that would run past
// the bytes that were read; nothing for another kind of input.
std::vector<std::vector<std::uint8_t>> raw_input_hid_reports(std::span<const std::uint8_t> packet);

}  // namespace vnk::platform
