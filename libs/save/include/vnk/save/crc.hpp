// CRC-32/MPEG-2: polynomial 0x04C11DB7 most significant bit first, initial value 0xFFFFFFFF,
// no reflection, no final XOR. The check value of "123456789" is 0x0376E6E7.
#pragma once

#include <cstdint>
#include <span>

namespace vnk::save {

std::uint32_t crc32_mpeg2(std::span<const std::uint8_t> bytes);

}  // namespace vnk::save
