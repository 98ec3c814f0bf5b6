// The error of the launch operations.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vnk::launch {

struct LaunchError {
  enum class Kind { PackNotFound, Io, Message };

  Kind kind = Kind::Message;
  std::filesystem::path path;  // PackNotFound: the folder searched
  std::string context;         // Io: what was being done
  std::string system_error;    // Io: the system's error text
  std::string message;         // Message: the whole text

  static LaunchError pack_not_found(std::filesystem::path searched);
  static LaunchError io(std::string context, std::string system_error);
  static LaunchError text(std::string message);
};

// PackNotFound: "Không tìm thấy bản Mod (Main\mm\FIFA Mod Manager.exe hoặc mm\FIFA Mod
// Manager.exe) từ \"<path>\"."; Io: "<context>: <system error>"; Message: the text itself.
std::string launch_error_display(const LaunchError& e);

}  // namespace vnk::launch
