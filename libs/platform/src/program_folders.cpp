#include "vnk/platform/program_folders.hpp"

#include <string>

#include "vnk/core/files.hpp"

namespace vnk::platform {

namespace fs = std::filesystem;

std::optional<fs::path> local_app_data_dir(const Environment& env) {
  auto v = env.get("LOCALAPPDATA");
  if (!v || v->empty()) return std::nullopt;
  return core::path_from_utf8(*v);
}

ProgramFolders program_folders(const Environment& env, std::string_view app_identifier,
                               std::string_view product_name) {
  ProgramFolders folders;
  folders.local_app_data = local_app_data_dir(env);
  fs::path base;
  if (folders.local_app_data) {
    base = *folders.local_app_data;
    folders.old_app_data = base / core::path_from_utf8(product_name);
  } else {
    std::error_code ec;
    base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  folders.app_data = base / core::path_from_utf8(app_identifier);
  return folders;
}

}  // namespace vnk::platform
