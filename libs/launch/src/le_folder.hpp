// What makes a folder a Live Editor copy, its version and the edition that version serves, the
// display form of a folder and the key by which folders compare.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/edition.hpp"
#include "vnk/launch/le.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

inline constexpr std::string_view kLauncherExe = "Launcher.exe";
inline constexpr std::string_view kLiveEditorDll = "FCLiveEditor.DLL";
inline constexpr std::string_view kChangelogTxt = "changelog.txt";

// "pack", "external" or "custom".
std::string_view le_source_text(LeSource s);

// Matches a listed file name against the three names (ASCII case ignored), keeping the first
// match of each kind; `is_file` is asked only for a name that would be recorded.
class LiveEditorFileMatcher {
 public:
  template <typename IsFile>
  void offer(std::string_view name, const fs::path& path, IsFile&& is_file) {
    if (!launcher_ && matches(name, kLauncherExe)) {
      if (is_file()) launcher_ = path;
    } else if (!dll_ && matches(name, kLiveEditorDll)) {
      if (is_file()) dll_ = path;
    } else if (!changelog_ && matches(name, kChangelogTxt)) {
      if (is_file()) changelog_ = path;
    }
  }
  // Launcher and library both found.
  std::optional<LiveEditorFiles> files() const;

 private:
  static bool matches(std::string_view name, std::string_view wanted);
  std::optional<fs::path> launcher_, dll_, changelog_;
};

// From the changelog's first 20 non-blank lines ("vX.Y: ..."), else from the version resource
// of the launcher, then the library (a version of 2 to 4 numbers whose first lies in 20..99).
std::optional<std::string> read_live_editor_version(const LiveEditorFiles& files);
// A first number of 26 gives FC 26, 27 gives FC 27; anything else none.
std::optional<core::GameEdition> edition_of_le_version(const std::optional<std::string>& version);

// Leading v/V dropped, 2 to 4 numbers separated by "." (and "," when allowed), the first not
// 0, a fourth 0 dropped; written back as decimal numbers joined by ".".
std::optional<std::string> normalize_dotted_version(std::string_view text, bool allow_commas);
// Leading v/V dropped, any number of "."-separated unsigned 32-bit numbers.
std::optional<std::vector<std::uint32_t>> parse_version(std::string_view text);
// Number by number with missing numbers as 0; an absent or unparsable text is below every
// version and equal to another such text.
std::strong_ordering compare_versions(const std::optional<std::string>& a, const std::optional<std::string>& b);
// Number by number with missing numbers as 0.
std::strong_ordering compare_version_numbers(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

// The path's core::plain_dir_text.
fs::path plain_dir_path(const fs::path& path);
// The canonical form's core::folder_key_text; the path's own text when it cannot be resolved.
std::string folder_key(const fs::path& path);

// find_live_editor_files, then the version, its edition and the source.
std::optional<LiveEditorHit> make_live_editor_hit(const fs::path& dir, LeSource source);

}  // namespace vnk::launch
