// The Format error of a reader, ready to return.
#pragma once

#include <expected>
#include <string>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

inline std::unexpected<AssetError> format_error(const char* context, std::string message) {
  return std::unexpected(AssetError::format(context, std::move(message)));
}

}  // namespace vnk::assets
