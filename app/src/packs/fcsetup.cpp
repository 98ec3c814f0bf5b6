/*
 * Finds the game's fcsetup.ini, reads whole numbers from it and switches it to borderless-window
 * mode. fix_display_mode runs the switch: it needs a current pack, a game that is not running and
 * a readable UTF-8 file, then makes a backup, rewrites the text and answers with the pack status.
 * The text functions work on strings alone, and reading and rewriting share the same line and key
 * splitting, so both agree on which line holds a key.
 */
#include "packs/fcsetup.hpp"

#include <charconv>

#include <fmt/format.h>

#include "program/commands.hpp"
#include "packs/pack_registry.hpp"
#include "packs/pack_status.hpp"
#include "program/settings.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/time.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/env.hpp"

namespace vnk::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoPackText = "Không tìm thấy bản Mod.";
constexpr std::string_view kGameRunningText = "Game đang mở. Hãy thoát game rồi bấm lại.";
constexpr std::string_view kNoGameFolderText = "Không tìm thấy thư mục cài đặt của game.";
constexpr std::string_view kNoFileText = "Chưa có file cài đặt của game. Hãy mở game một lần, thoát ra rồi bấm lại.";
// Backups of one second beyond this many are refused rather than overwritten.
constexpr int kMaxBackupsPerSecond = 1000;

// std::from_chars accepts "-" but not "+", so a plus is removed by hand. "+5" gives 5, while "+-5"
// gives none because a minus is not looked for after a plus.
std::optional<std::int64_t> parse_i64(std::string_view s) {
  const bool plus = s.starts_with('+');
  if (plus) s.remove_prefix(1);
  std::string_view digits = !plus && s.starts_with('-') ? s.substr(1) : s;
  if (digits.empty() || !core::is_ascii_digit(digits.front())) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses trailing text such as "12a", and the error check refuses a number beyond
  // 64 bits.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// The trimmed key of a setting line; none for a line without "=".
std::optional<std::string_view> line_key(std::string_view line) {
  // Only the first "=" splits the line, so "a = b = c" has the key "a". A line starting with "="
  // has an empty key, which is not the same as none.
  auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return core::trim(line.substr(0, eq));
}

// The game's executable runs: a process named exactly like it, ignoring ASCII case.
bool game_running(const launch::PackInfo& pack, const platform::Machine& machine) {
  const std::string_view exe = core::game_exe_name(pack.game);
  for (const std::string& name : launch::running_process_names(machine.processes))
    if (name.size() == exe.size() && core::ascii_iequals(name, exe)) return true;
  return false;
}

// Copies the file to sao_luu/fcsetup_<UTC time>.ini; a second backup within the same second
// gets "_2", "_3", ... so no backup is ever overwritten.
std::expected<void, std::string> back_up(const fs::path& ini, const fs::path& backup_dir, const platform::Clock& clock) {
  // Keeps digits only and stops at 14: four for the year and two each for month, day, hour, minute
  // and second. Any fraction of a second is left out.
  std::string stamp;
  for (char c : core::utc_time_text(clock.now()))
    if (core::is_ascii_digit(c) && stamp.size() < 14) stamp += c;
  for (int n = 1; n <= kMaxBackupsPerSecond; ++n) {
    std::string name = n == 1 ? fmt::format("fcsetup_{}.ini", stamp) : fmt::format("fcsetup_{}_{}.ini", stamp, n);
    std::error_code ec;
    // With copy_options::none an existing target is an error, so testing for a free name and
    // taking it are one step.
    fs::copy_file(ini, backup_dir / vnk::core::path_from_utf8(name), fs::copy_options::none, ec);
    if (!ec) return {};
    // Only a taken name moves on to the next number; any other failure, such as a full disk, would
    // repeat and is returned at once.
    if (ec != std::errc::file_exists) return std::unexpected(core::os_error_text(ec));
  }
  return std::unexpected(core::os_error_text(std::make_error_code(std::errc::file_exists)));
}

}  // namespace

std::optional<fs::path> fcsetup_ini_path(const AppState& state) {
  auto parent = core::parent_folder(game_settings_dir(state));
  if (!parent) return std::nullopt;
  return *parent / "fcsetup.ini";
}

// The views point into the given text, which must outlive them. "a\r\nb" gives "a" and "b";
// "a\n\n" gives "a" and one empty line.
std::vector<std::string_view> ini_lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // A CR is dropped only in front of an LF, so a last line without LF keeps its CR.
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  return out;
}

// A matching key with an unreadable value does not end the search: "K = x" followed by "K = 3"
// gives 3.
std::optional<std::int64_t> read_ini_int(std::string_view text, std::string_view key) {
  for (std::string_view line : ini_lines(text)) {
    auto k = line_key(line);
    if (!k || k->size() != key.size() || !core::ascii_iequals(*k, key)) continue;
    if (auto v = parse_i64(core::trim(line.substr(line.find('=') + 1)))) return v;
  }
  return std::nullopt;
}

std::string file_name_text(const fs::path& path) {
  if (core::is_drive_root_text(core::path_text(path))) return {};
  // A trailing separator leaves an empty file name and a trailing "." names the folder itself, so
  // both are stripped first: "C:/a/b/." gives "b".
  fs::path p = path;
  while (p.has_relative_path() && (p.filename().empty() || p.filename() == ".")) p = p.parent_path();
  if (!p.has_relative_path() || p.filename() == "..") return {};
  return core::path_text(p.filename());
}

// The whole line is replaced, so its old value, spacing and key spelling are lost; other lines
// come back unchanged.
std::string map_display_mode_line(std::string_view line, std::array<bool, 2>& found) {
  if (auto k = line_key(line)) {
    for (std::size_t i = 0; i < kDisplayModeKeys.size(); ++i) {
      if (k->size() == kDisplayModeKeys[i].size() && core::ascii_iequals(*k, kDisplayModeKeys[i])) {
        found[i] = true;
        return fmt::format("{} = 1", kDisplayModeKeys[i]);
      }
    }
  }
  return std::string(line);
}

std::string rewrite_display_mode(std::string_view text) {
  // A single CR LF anywhere makes every line end CR LF in the result, so mixed line ends come out
  // uniform.
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::array<bool, 2> found{};
  std::vector<std::string> lines;
  for (std::string_view line : ini_lines(text)) lines.push_back(map_display_mode_line(line, found));
  // For "fullscreen=0\n" the first key is found and the second is added here, giving "FULLSCREEN =
  // 1\nWINDOWED_BORDERLESS = 1\n". Running it on that result changes nothing.
  for (std::size_t i = 0; i < kDisplayModeKeys.size(); ++i)
    if (!found[i]) lines.push_back(fmt::format("{} = 1", kDisplayModeKeys[i]));
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += eol;
    out += lines[i];
  }
  if (text.ends_with('\n')) out += eol;
  return out;
}

std::expected<core::Json, std::string> fix_display_mode(const AppState& state, const platform::Machine& machine) {
  PackPtr pack = current_pack(state);
  if (!pack) return std::unexpected(std::string(kNoPackText));
  if (game_running(*pack, machine)) return std::unexpected(std::string(kGameRunningText));
  auto ini = fcsetup_ini_path(state);
  if (!ini) return std::unexpected(std::string(kNoGameFolderText));
  auto text = core::read_file(*ini);
  // A file that is not UTF-8 gets the same answer as a missing one and is left untouched.
  if (!text || !core::is_valid_utf8(*text)) return std::unexpected(std::string(kNoFileText));

  const fs::path backup_dir = state.folders.app_data / core::path_from_utf8(platform::kBackupFolderName);
  if (auto made = core::create_dirs(backup_dir); !made) return std::unexpected(made.error());
  // The copy must succeed before the write below: on failure the function returns while the game's
  // file is still unchanged.
  if (auto copied = back_up(*ini, backup_dir, machine.clock); !copied)
    return std::unexpected(fmt::format("Không sao lưu được file cài đặt: {}", copied.error()));

  if (auto written = core::write_file(*ini, rewrite_display_mode(*text)); !written)
    return std::unexpected(fmt::format("Không ghi được file cài đặt của game: {}", written.error()));
  return pack_info(state, machine);
}

Answer cmd_fix_display_mode(App& app, const core::Json&) {
  auto status = fix_display_mode(app.state, *app.services.machine);
  if (!status) return std::unexpected(status.error());
  return answer_json(*status);
}

}  // namespace vnk::app
