// Readable test failures: errors shown by their display text.
#pragma once

#include <ostream>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

inline void PrintTo(const AssetError& e, std::ostream* os) { *os << asset_error_text(e); }

}  // namespace vnk::assets
