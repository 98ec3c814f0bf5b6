// The rule every archive entry name and every pack folder name must pass before anything is
// written. Names are UTF-8; '/' and '\' both separate components.
#pragma once

#include <string_view>

namespace vnk::import {

// The folder beside the destination in which a pack is assembled.
inline constexpr std::string_view kTempFolderName = ".vnk_dang_giai_nen";

// False for empty or absolute names, drive or stream marks (':'), characters Windows refuses,
// empty, "." and ".." components, components ending in ' ' or '.', and device names
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and the superscript digits) as a
// component's stem.
bool is_safe_relative_path(std::string_view name);

// A single safe component that is not the temporary folder's name.
bool is_valid_pack_folder_name(std::string_view name);

}  // namespace vnk::import
