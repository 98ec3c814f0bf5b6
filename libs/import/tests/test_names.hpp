// Constants shared by the import tests.
#pragma once

#include <string>
#include <string_view>

#include "support/test_paths.hpp"

namespace vnk::import {

using test::invalid_path;
using test::u8path;

// The password the test archives are made with.
inline constexpr std::string_view kPassword = "VNKTEST123";
inline const std::string kExe = "FIFA Mod Manager.exe";

}  // namespace vnk::import
