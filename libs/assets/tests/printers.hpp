// Readable test failures (errors shown by their display text) and expected texts.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

inline void PrintTo(const AssetError& e, std::ostream* os) { *os << asset_error_text(e); }

// The display text of a Block error with this message.
inline std::string block_error(std::string_view message) {
  return "giải nén khối Frostbite thất bại: " + std::string(message);
}

}  // namespace vnk::assets
