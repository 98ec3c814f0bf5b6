// The folders the program keeps its own files in, read from the environment once at start-up
// and handed to whatever needs them.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "vnk/platform/environment.hpp"

namespace vnk::platform {

// The names of the program's own files and folders in its folder (`app_data`), all ASCII.
inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr std::string_view kPackRegistryFileName = "packs.json";
inline constexpr std::string_view kErrorLogFileName = "nhat_ky_loi.txt";
inline constexpr std::string_view kHistoryFolderName = "career_history";   // one file per career save
inline constexpr std::string_view kReportFolderName = "bao_loi";           // the diagnostic reports
inline constexpr std::string_view kImageCacheFolderName = "anh_game";      // the game's images
inline constexpr std::string_view kAssetIndexFolderName = "muc_luc_game";  // the game data's asset index
inline constexpr std::string_view kBackupFolderName = "sao_luu";           // copies of the game's fcsetup.ini

struct ProgramFolders {
  // LOCALAPPDATA: the user's local application data, under which the game keeps its folder.
  std::optional<std::filesystem::path> local_app_data;
  // The program's own folder under LOCALAPPDATA, named by the application identifier; under
  // the temporary folder when LOCALAPPDATA is missing.
  std::filesystem::path app_data;
  // The folder older versions used, named by the product; none without LOCALAPPDATA.
  std::optional<std::filesystem::path> old_app_data;

  bool operator==(const ProgramFolders&) const = default;
};

// LOCALAPPDATA, untrimmed; none when unset or empty.
std::optional<std::filesystem::path> local_app_data_dir(const Environment& env);

ProgramFolders program_folders(const Environment& env, std::string_view app_identifier,
                               std::string_view product_name);

}  // namespace vnk::platform
