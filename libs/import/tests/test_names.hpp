// Constants shared by the import tests.
#pragma once

#include <string>
#include <string_view>

namespace vnk::import {

// The password the test archives are made with.
inline constexpr std::string_view kPassword = "VNKTEST123";
inline const std::string kExe = "FIFA Mod Manager.exe";

}  // namespace vnk::import
