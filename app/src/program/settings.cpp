/*
 * Turns the preferences record into settings.json and back, and derives folders from the settings.
 * Reading goes from bytes to strict JSON, then through the field table to a record, and last
 * through the normalisers attached to single fields. Saving goes the other way, through an ordered
 * JSON tree to text, and writes the record as it is given, without normalising it first.
 */
#include "program/settings.hpp"

#include "program/app_state.hpp"
#include "program/build_info.hpp"
#include "program/error_log.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/record_fields.hpp"
#include "vnk/core/state_file.hpp"
#include "vnk/core/text.hpp"

namespace vnk::app {
namespace {

// Case and outer white space don't matter: " Pack " is stored as "pack". Other texts, the empty
// one included, become "auto", so later code has just three values to handle.
void normalize_le_choice(std::string& choice) {
  std::string c = core::ascii_lower(core::trim(choice));
  choice = (c == "external" || c == "pack") ? c : "auto";
}

// Blank folder texts are none; others lose their outer white space.
void normalize_le_custom_dir(std::optional<std::string>& dir) {
  // None stays none. A text such as "  " also ends as none, so a folder that is present is never
  // empty.
  if (!dir) return;
  std::string trimmed(core::trim(*dir));
  if (trimmed.empty())
    dir.reset();
  else
    dir = trimmed;
}

// Unlike the Live Editor choice, the text is looked up as it stands, with no trimming or
// lower-casing here. A name the table doesn't know is replaced by the default key's name.
void normalize_overlay_key(std::string& key) {
  if (!value_named(kOverlayKeyNames, key)) key = name_of(kOverlayKeyNames, kDefaultOverlayKey);
}

void normalize_overlay_pad(std::string& pad) {
  if (!value_named(kPadComboNames, pad)) pad = name_of(kPadComboNames, kDefaultPadCombo);
}

}  // namespace

// settings.json's fields in file order. Every field may be left out; an array gives the
// leading fields.
VNK_RECORD(Settings, core::ArrayFields::leading,  //
           core::field("default_mode", &Settings::default_mode),
           core::field("theme", &Settings::theme),
           core::field("watch_saves", &Settings::watch_saves),
           core::field("minimize_to_tray_on_launch", &Settings::minimize_to_tray_on_launch),
           core::field("settings_dir", &Settings::settings_dir),
           core::field("le_choice", &Settings::le_choice).normalized_by(normalize_le_choice),
           core::field("le_custom_dir", &Settings::le_custom_dir).normalized_by(normalize_le_custom_dir),
           core::field("overlay", &Settings::overlay),
           core::field("overlay_key", &Settings::overlay_key).normalized_by(normalize_overlay_key),
           core::field("overlay_pad", &Settings::overlay_pad).normalized_by(normalize_overlay_pad))

Settings settings_default() { return Settings{}; }

// Works on its own copy, so the caller's record stays as it was.
Settings normalize_settings(Settings s) {
  core::normalize_record(s);
  return s;
}

std::expected<Settings, std::string> settings_from_json(const core::Json& v) {
  return core::read_record_value<Settings>(v);
}

core::OrderedJson settings_to_json(const Settings& s) { return core::to_value<core::OrderedJson>(s); }

std::string settings_file_text(const Settings& s) { return core::json_pretty(settings_to_json(s)); }

Settings read_settings_file(const platform::ProgramFolders& folders) {
  // The defaults stand until the reader's last step assigns the whole record. A fault in parsing
  // or in a field therefore can't leave a mix of defaults and half-read values.
  Settings s = settings_default();
  core::load_state_file(
      settings_path(folders),
      [&s](std::string_view bytes) -> std::expected<void, std::string> {
        auto v = core::parse_json_strict(bytes);
        if (!v) return std::unexpected(v.error());
        auto read = settings_from_json(*v);
        if (!read) return std::unexpected(read.error());
        s = normalize_settings(std::move(*read));
        return {};
      },
      [&folders](std::string_view line) { log_error_line(folders, line); });
  return s;
}

std::expected<void, std::string> save_settings(const platform::ProgramFolders& folders, const Settings& s) {
  // The folder has to exist before the file can be written into it, which matters on a first
  // start. If it can't be made, its error is returned and no write is tried.
  if (auto r = core::create_dirs(folders.app_data); !r) return r;
  // Replaced whole through a temporary file, so a failed write never leaves half a file.
  return core::write_file_atomic(settings_path(folders), settings_file_text(s));
}

platform::ProgramFolders app_program_folders(const platform::Environment& env) {
  return platform::program_folders(env, kAppIdentifier, kProductName);
}

std::filesystem::path settings_path(const platform::ProgramFolders& folders) {
  return folders.app_data / core::path_from_utf8(platform::kSettingsFileName);
}

std::filesystem::path game_settings_dir(const AppState& state) {
  // The text is copied out inside the call, so the path is built without holding on to the shared
  // settings.
  auto dir = state.settings.with([](const Settings& s) { return s.settings_dir; });
  if (dir && !dir->empty()) return core::path_from_utf8(*dir);
  return core::game_settings_folder(state.folders.local_app_data.value_or(std::filesystem::path()),
                                    current_edition(state));
}

}  // namespace vnk::app
