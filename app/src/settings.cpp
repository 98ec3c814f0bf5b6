/*
 * Reads, normalizes and writes the user's settings, and works out the folders that go with them.
 * On reading, the bytes are parsed as strict JSON, taken apart field by field into a record and
 * then normalized; a failure before that last step leaves the defaults standing. Writing goes the
 * other way, through ordered JSON to pretty-printed text, and takes the values as given, without
 * normalizing them.
 */
#include "settings.hpp"

#include <array>

#include "app_state.hpp"
#include "build_info.hpp"
#include "error_log.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/state_file.hpp"
#include "vnk/core/text.hpp"

namespace vnk::app {
namespace {

// A name's place here selects its case in settings_from_json, so both must change together:
// "theme" is at 1 and is read by case 1.
constexpr std::array<std::string_view, 10> kFields = {
    "default_mode", "theme",   "watch_saves", "minimize_to_tray_on_launch", "settings_dir",
    "le_choice",    "le_custom_dir", "overlay", "overlay_key", "overlay_pad"};

// Null clears the slot and a string fills it; another type is an error and leaves the slot as it
// was.
std::expected<void, std::string> set_optional_text(std::optional<std::string>& slot, const core::Json& v) {
  if (v.is_null()) {
    slot.reset();
    return {};
  }
  if (!v.is_string()) return std::unexpected(core::invalid_type_text(v, "a string"));
  slot = v.get<std::string>();
  return {};
}

// Stores a reader's value, or passes its error on with the slot unchanged, so each case of
// settings_from_json fits on one line.
template <typename T, typename R>
std::expected<void, std::string> assign(T& slot, R result) {
  if (!result) return std::unexpected(result.error());
  slot = std::move(*result);
  return {};
}

}  // namespace

Settings settings_default() { return Settings{}; }

// Brings hand-edited or outdated values back into range instead of refusing them: " Pack " becomes
// "pack", while "other" becomes "auto". The mode and the theme are not checked here.
Settings normalize_settings(Settings s) {
  std::string choice = core::ascii_lower(core::trim(s.le_choice));
  s.le_choice = (choice == "external" || choice == "pack") ? choice : "auto";
  if (s.le_custom_dir) {
    std::string dir(core::trim(*s.le_custom_dir));
    if (dir.empty())
      s.le_custom_dir.reset();
    else
      s.le_custom_dir = dir;
  }
  // A name that its table does not know gives way to the name of the default.
  if (!value_named(kOverlayKeyNames, s.overlay_key)) s.overlay_key = name_of(kOverlayKeyNames, kDefaultOverlayKey);
  if (!value_named(kPadComboNames, s.overlay_pad)) s.overlay_pad = name_of(kPadComboNames, kDefaultPadCombo);
  return s;
}

std::expected<Settings, std::string> settings_from_json(const core::Json& v) {
  Settings s;
  auto r = core::read_record(v, "Settings", kFields, [&](std::size_t i, const core::Json& f) -> std::expected<void, std::string> {
    switch (i) {
      case 0: return assign(s.default_mode, core::json_as_string(f));
      case 1: return assign(s.theme, core::json_as_string(f));
      case 2: return assign(s.watch_saves, core::json_as_bool(f));
      case 3: return assign(s.minimize_to_tray_on_launch, core::json_as_bool(f));
      case 4: return set_optional_text(s.settings_dir, f);
      case 5: return assign(s.le_choice, core::json_as_string(f));
      case 6: return set_optional_text(s.le_custom_dir, f);
      case 7: return assign(s.overlay, core::json_as_bool(f));
      case 8: return assign(s.overlay_key, core::json_as_string(f));
      // Takes index 9, "overlay_pad". A field added to kFields without its own case would end up
      // here too and overwrite the pad setting.
      default: return assign(s.overlay_pad, core::json_as_string(f));
    }
  });
  if (!r) return std::unexpected(r.error());
  return s;
}

core::OrderedJson settings_to_json(const Settings& s) {
  auto opt = [](const std::optional<std::string>& v) { return v ? core::OrderedJson(*v) : core::OrderedJson(nullptr); };
  core::OrderedJson j = core::OrderedJson::object();
  j["default_mode"] = s.default_mode;
  j["theme"] = s.theme;
  j["watch_saves"] = s.watch_saves;
  j["minimize_to_tray_on_launch"] = s.minimize_to_tray_on_launch;
  j["settings_dir"] = opt(s.settings_dir);
  j["le_choice"] = s.le_choice;
  j["le_custom_dir"] = opt(s.le_custom_dir);
  j["overlay"] = s.overlay;
  j["overlay_key"] = s.overlay_key;
  j["overlay_pad"] = s.overlay_pad;
  return j;
}

std::string settings_file_text(const Settings& s) { return core::json_pretty(settings_to_json(s)); }

Settings read_settings_file(const platform::ProgramFolders& folders) {
  Settings s = settings_default();
  core::load_state_file(
      settings_path(folders),
      [&s](std::string_view bytes) -> std::expected<void, std::string> {
        auto v = core::parse_json_strict(bytes);
        if (!v) return std::unexpected(v.error());
        auto read = settings_from_json(*v);
        if (!read) return std::unexpected(read.error());
        // Reached only when both the parse and the record succeeded, so a bad file cannot leave s
        // half filled.
        s = normalize_settings(std::move(*read));
        return {};
      },
      [&folders](std::string_view line) { log_error_line(folders, line); });
  return s;
}

std::expected<void, std::string> save_settings(const platform::ProgramFolders& folders, const Settings& s) {
  // The folder is made first, since on a first run it may not exist yet and the file is written
  // inside it.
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

// A folder set by the user wins unless it is empty; otherwise the folder follows from the current
// edition. Without a local app data folder the path is built on an empty one, not reported as an
// error.
std::filesystem::path game_settings_dir(const AppState& state) {
  auto dir = state.settings.with([](const Settings& s) { return s.settings_dir; });
  if (dir && !dir->empty()) return core::path_from_utf8(*dir);
  return core::game_settings_folder(state.folders.local_app_data.value_or(std::filesystem::path()),
                                    current_edition(state));
}

}  // namespace vnk::app
