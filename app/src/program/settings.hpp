// The user's preferences (settings.json) and the folders that follow from them.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/overlay_keys.hpp"
#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/platform/program_folders.hpp"

namespace vnk::app {

struct AppState;

struct Settings {
  std::string default_mode = "le";
  std::string theme = "system";
  bool watch_saves = true;
  bool minimize_to_tray_on_launch = false;
  std::optional<std::string> settings_dir;
  std::string le_choice = "auto";
  std::optional<std::string> le_custom_dir;
  bool overlay = true;
  std::string overlay_key{name_of(kOverlayKeyNames, kDefaultOverlayKey)};
  std::string overlay_pad{name_of(kPadComboNames, kDefaultPadCombo)};

  bool operator==(const Settings&) const = default;
};

Settings settings_default();
Settings normalize_settings(Settings s);
// Reads the record from a JSON object (by key) or array (by position). Fields left out
// keep their defaults; the error is the JSON reader's description of the mismatch.
std::expected<Settings, std::string> settings_from_json(const core::Json& v);
// The record with its keys in declared order.
core::OrderedJson settings_to_json(const Settings& s);
// settings.json bytes: pretty, two-space indent, no final line feed.
std::string settings_file_text(const Settings& s);
// Reads settings.json: any fault gives the defaults; a good file is normalised. A file that
// is there but unusable or invalid is first set aside as settings.json.bad (logged).
Settings read_settings_file(const platform::ProgramFolders& folders);
// Creates the app-data folder and replaces settings.json; the error is the system's text.
std::expected<void, std::string> save_settings(const platform::ProgramFolders& folders, const Settings& s);

// The program's folders, from LOCALAPPDATA and the application's names.
platform::ProgramFolders app_program_folders(const platform::Environment& env);
// settings.json in the app-data folder.
std::filesystem::path settings_path(const platform::ProgramFolders& folders);
// The setting settings_dir when set and not empty, else the current edition's settings folder
// under LOCALAPPDATA.
std::filesystem::path game_settings_dir(const AppState& state);
// FC 27 unless the current pack is an FC 26 pack.
core::GameEdition current_edition(const AppState& state);

}  // namespace vnk::app
