/*
 * Recognises a Live Editor folder by its files, works out its version and derives the game edition
 * from that. make_live_editor_hit runs the whole path: find the launcher and DLL, read a version
 * from the changelog or else from the program files, then map its first number to an edition.
 * Version texts are normalised when read and parsed again when compared, so the rest of the code
 * can pass them around as plain strings. A folder whose version is unknown is still a hit. File
 * and parse failures end as an empty answer, not an error.
 */
#include "le_folder.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "pack_files.hpp"
#include "pe_version.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"
#include "vnk/launch/pe.hpp"

namespace vnk::launch {
namespace {

// Counts lines with content only; blank lines do not use up the limit.
constexpr std::size_t kChangelogLines = 20;

using core::is_file;

// One part of a version: trimmed, ASCII digits only, within 32 bits.
std::optional<std::uint32_t> version_part(std::string_view part) {
  part = core::trim(part);
  if (part.empty()) return std::nullopt;
  if (!std::all_of(part.begin(), part.end(), core::is_ascii_digit)) return std::nullopt;
  std::uint32_t n = 0;
  // With digits guaranteed above, what can still fail is the range: 4294967295 is accepted,
  // 4294967296 gives none.
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
  if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return n;
}

// Trimmed, leading v/V dropped, trimmed again.
std::string_view version_body(std::string_view text) {
  // Repeated letters are dropped too: " vV 26.1 " becomes "26.1".
  text = core::trim(text);
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  return core::trim(text);
}

// One bad part rejects the whole text. An empty part is bad as well, so "26..1" and "26.1." give
// none.
std::optional<std::vector<std::uint32_t>> version_parts(std::string_view body, std::string_view separators) {
  std::vector<std::uint32_t> numbers;
  while (true) {
    const auto cut = body.find_first_of(separators);
    auto n = version_part(body.substr(0, cut));
    if (!n) return std::nullopt;
    numbers.push_back(*n);
    if (cut == std::string_view::npos) break;
    body.remove_prefix(cut + 1);
  }
  return numbers;
}

// Numbers are written without leading zeros, so "26.01" is normalised to "26.1".
std::string join_numbers(const std::vector<std::uint32_t>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) out += '.';
    out += std::to_string(numbers[i]);
  }
  return out;
}

std::optional<std::string> version_from_changelog(const fs::path& changelog) {
  auto bytes = core::read_file(changelog);
  if (!bytes) return std::nullopt;
  const std::string text = core::utf8_lossy(*bytes);
  std::size_t counted = 0;
  // The marks at the start are cut first, since a version line must begin with v or V. The lines
  // are views into text, which has to outlive the loop.
  for (std::string_view line : core::split(strip_byte_order_marks(text), '\n')) {
    line = core::trim(line);
    if (line.empty()) continue;
    // The check comes after the blank-line skip, so the search stops at the 21st line with
    // content.
    if (++counted > kChangelogLines) break;
    if (line.front() != 'v' && line.front() != 'V') continue;
    const auto colon = line.find(':', 1);
    if (colon == std::string_view::npos) continue;
    // For "v26.1: fixes" the colon is at index 5, so four characters from index 1 give "26.1". A
    // line that is no version does not end the search; the next one is tried.
    if (auto v = normalize_dotted_version(line.substr(1, colon - 1), false)) return v;
  }
  return std::nullopt;
}

// A program-file version: at least two numbers, the first from 20 to 99.
std::optional<std::string> program_version(std::string_view text) {
  // Commas are accepted because program files may use them: "26,1,0,0" becomes "26.1.0". The range
  // check then refuses a version such as "1.0.0", which does not start with a number from 20 to
  // 99.
  auto v = normalize_dotted_version(text, true);
  if (!v) return std::nullopt;
  auto numbers = parse_version(*v);
  if (!numbers || numbers->size() < 2 || (*numbers)[0] < 20 || (*numbers)[0] > 99) return std::nullopt;
  return v;
}

std::optional<std::string> version_from_program(const fs::path& file) {
  auto pe = read_pe_version(file);
  if (!pe) return std::nullopt;
  // The order is the preference: product version before file version, and for each the string
  // before the numeric fields. The first one that passes program_version wins.
  const std::optional<std::string> texts[] = {pe->string_product_version, version_numbers_text(pe->product_version),
                                              pe->string_file_version, version_numbers_text(pe->file_version)};
  for (const auto& t : texts) {
    if (!t) continue;
    if (auto v = program_version(*t)) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view le_source_text(LeSource s) {
  switch (s) {
    case LeSource::Pack:
      return "pack";
    case LeSource::External:
      return "external";
    case LeSource::Custom:
      break;
  }
  return "custom";
}

bool LiveEditorFileMatcher::matches(std::string_view name, std::string_view wanted) {
  return name.size() == wanted.size() && core::ascii_iequals(name, wanted);
}

std::optional<LiveEditorFiles> LiveEditorFileMatcher::files() const {
  // The launcher and the DLL are both required; the changelog may be missing.
  if (!launcher_ || !dll_) return std::nullopt;
  return LiveEditorFiles{*launcher_, *dll_, changelog_};
}

std::optional<LiveEditorFiles> find_live_editor_files(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  LiveEditorFileMatcher matcher;
  // A listing error ends the loop but not the search: files already offered still count.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const auto exact = core::exact_path_text(it->path().filename());
    if (!exact) continue;
    const std::string& name = *exact;
    const fs::path path = it->path();
    // The disk check is passed as a callable, so the matcher can settle the name before the file
    // is looked at.
    matcher.offer(name, path, [&] { return is_file(path); });
  }
  return matcher.files();
}

// The changelog takes precedence even when the program files carry a different version; the
// launcher is tried before the DLL.
std::optional<std::string> read_live_editor_version(const LiveEditorFiles& files) {
  if (files.changelog) {
    if (auto v = version_from_changelog(*files.changelog)) return v;
  }
  for (const fs::path* program : {&files.launcher, &files.dll}) {
    if (auto v = version_from_program(*program)) return v;
  }
  return std::nullopt;
}

// Only the first number counts: "26.1.4" gives Fc26, while "25.3" gives none.
std::optional<core::GameEdition> edition_of_le_version(const std::optional<std::string>& version) {
  if (!version) return std::nullopt;
  auto numbers = parse_version(*version);
  if (!numbers || numbers->empty()) return std::nullopt;
  if ((*numbers)[0] == 26) return core::GameEdition::Fc26;
  if ((*numbers)[0] == 27) return core::GameEdition::Fc27;
  return std::nullopt;
}

std::optional<std::string> normalize_dotted_version(std::string_view text, bool allow_commas) {
  const std::string_view body = version_body(text);
  if (body.empty()) return std::nullopt;
  auto numbers = version_parts(body, allow_commas ? ".," : ".");
  if (!numbers || numbers->size() < 2 || numbers->size() > 4 || (*numbers)[0] == 0) return std::nullopt;
  if (numbers->size() == 4 && (*numbers)[3] == 0) numbers->pop_back();
  return join_numbers(*numbers);
}

// Looser than normalize_dotted_version: a single number such as "26" is accepted, with no upper
// limit on the count, but the separator must be a dot.
std::optional<std::vector<std::uint32_t>> parse_version(std::string_view text) {
  const std::string_view body = version_body(text);
  if (body.empty()) return std::nullopt;
  return version_parts(body, ".");
}

// Missing numbers count as zero, so 26.1 equals 26.1.0. The comparison is numeric, which puts
// 26.1.10 above 26.1.9.
std::strong_ordering compare_version_numbers(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t x = i < a.size() ? a[i] : 0;
    const std::uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

std::strong_ordering compare_versions(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  auto pa = a ? parse_version(*a) : std::nullopt;
  auto pb = b ? parse_version(*b) : std::nullopt;
  // A missing or unreadable version ranks below any readable one, and two of them are equal.
  if (!pa || !pb) return pa.has_value() <=> pb.has_value();
  return compare_version_numbers(*pa, *pb);
}

fs::path plain_dir_path(const fs::path& path) { return core::path_from_utf8(core::plain_dir_text(core::path_text(path))); }

// Resolving links lets different routes to one existing folder share a key. When that fails, for
// instance because the folder is missing, the path as given is used.
std::string folder_key(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  return core::folder_key_text(core::path_text(ec ? path : resolved));
}

std::optional<LiveEditorHit> make_live_editor_hit(const fs::path& dir, LeSource source) {
  auto files = find_live_editor_files(dir);
  if (!files) return std::nullopt;
  LiveEditorHit hit;
  hit.dir = plain_dir_path(dir);
  // The version must be read before the next step, which derives the game from it.
  hit.version = read_live_editor_version(*files);
  hit.game = edition_of_le_version(hit.version);
  hit.source = source;
  return hit;
}

std::optional<fs::path> launcher_in_dir(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = core::exact_path_text(it->path().filename()).value_or("");
    // A name that has no exact text becomes empty here and fails the length test, so it is passed
    // over.
    if (name.size() != kLauncherExe.size() || !core::ascii_iequals(name, kLauncherExe))
      continue;
    if (is_file(it->path())) return it->path();
  }
  return std::nullopt;
}

}  // namespace vnk::launch
