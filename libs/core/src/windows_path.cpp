/*
 * Takes apart, joins and compares Windows-style paths as text, with both slashes as separators.
 * Several functions build comparison keys, and these are not interchangeable: path_text_key keeps
 * dots and trailing separators, pack_text_key lowers Unicode case and drops trailing separators,
 * and lexical_folder_key and folder_key_text also resolve "." and "..". None of this asks the file
 * system, so links are not followed and relative paths are not made absolute.
 */
#include "vnk/core/windows_path.hpp"

#include <algorithm>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::core {

namespace fs = std::filesystem;

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

std::string_view without_verbatim_prefix(std::string_view text) {
  if (text.starts_with("\\\\?\\")) text.remove_prefix(4);
  return text;
}

std::vector<std::string_view> path_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The index runs one past the end, which acts as a last separator and closes the final piece.
  // Empty pieces are dropped: "a//b/" gives "a" and "b".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_path_separator(text[i])) continue;
    if (i > start) pieces.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

fs::path join_relative(const fs::path& base, std::string_view relative) {
  fs::path out = base;
  // A leading separator in `relative` goes with the empty pieces, so "/a/b" lands under base;
  // appending the whole text with /= would replace base.
  for (std::string_view piece : path_pieces(relative)) out /= path_from_utf8(piece);
  return out;
}

std::optional<std::pair<char, std::string>> split_drive(std::string_view text) {
  if (text.size() < 2 || !is_ascii_alpha(text[0]) || text[1] != ':') return std::nullopt;
  // "C:name" is relative to the current folder of that drive and is not accepted, while "C:" and
  // "C:/name" are.
  if (text.size() > 2 && !is_path_separator(text[2])) return std::nullopt;
  char letter = text[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return std::pair{letter, std::string(text.substr(2))};
}

std::optional<char> drive_letter(std::string_view text) {
  auto d = split_drive(text);
  if (!d) return std::nullopt;
  return d->first;
}

std::optional<std::string> path_drive(const fs::path& path) {
  const std::string text = path_text(path);
  auto d = split_drive(without_verbatim_prefix(text));
  if (!d) return std::nullopt;
  return std::string{d->first, ':', '\\'};
}

bool is_drive_root_text(std::string_view text) {
  auto d = split_drive(text);
  // all_of is true for an empty remainder, so "C:" counts as a root just like "C:/".
  return d && std::all_of(d->second.begin(), d->second.end(), is_path_separator);
}

std::string path_text_key(const fs::path& path) {
  std::string text(without_verbatim_prefix(path_text(path)));
  std::replace(text.begin(), text.end(), '/', '\\');
  return ascii_lower(text);
}

bool same_path(const fs::path& a, const fs::path& b) { return path_text_key(a) == path_text_key(b); }

std::string pack_text_key(std::string_view text) {
  while (!text.empty() && is_path_separator(text.back())) text.remove_suffix(1);
  // Malformed bytes become U+FFFD before the case mapping. Unlike path_text_key this lowers
  // letters beyond ASCII, but it leaves the two kinds of slash distinct.
  return to_lower(utf8_lossy(text));
}

std::string pack_path_key(const fs::path& path) { return pack_text_key(path_text(path)); }

std::string lexical_folder_key(const fs::path& path) {
  // The parts are views into this string, so it has to live until the key is built.
  const std::string text = path_text(path);
  std::vector<std::string_view> parts;
  std::string_view rest = without_verbatim_prefix(text);
  while (true) {
    auto cut = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, cut);
    if (part == "..") {
      // ".." takes back the last name but not a leading drive, and does nothing when no name is
      // left: "C:/a/../../b" gives the parts "C:" and "b".
      if (!parts.empty() && !(parts.size() == 1 && parts[0].ends_with(':'))) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  std::string key;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) key += '\\';
    key += ascii_lower(parts[i]);
  }
  return key;
}

namespace {

// The prefix of a folder key: a drive ("c:") or a network share ("\\server\share"), taken off
// the front of `rest`.
std::optional<std::string> take_key_prefix(std::string_view& rest) {
  if (rest.size() >= 2 && is_ascii_alpha(rest[0]) && rest[1] == ':') {
    std::string drive = ascii_lower(rest.substr(0, 2));
    rest.remove_prefix(2);
    return drive;
  }
  // A network share begins with exactly two separators; a third one rules it out.
  if (rest.size() > 2 && is_path_separator(rest[0]) && is_path_separator(rest[1]) && !is_path_separator(rest[2])) {
    std::size_t server_end = rest.find_first_of("\\/", 2);
    // "//Srv/Data/x" gives the server and share as one prefix, lowered and with backslashes, and
    // leaves "/x". When the share name or the separator after it is absent, the whole text becomes
    // the prefix.
    std::size_t share_end = server_end == std::string_view::npos ? server_end : rest.find_first_of("\\/", server_end + 1);
    std::string prefix = ascii_lower(rest.substr(0, share_end));
    std::replace(prefix.begin(), prefix.end(), '/', '\\');
    rest = share_end == std::string_view::npos ? std::string_view() : rest.substr(share_end);
    return prefix;
  }
  return std::nullopt;
}

}  // namespace

std::string folder_key_text(std::string_view text) {
  if (text.size() > 3 && text.starts_with("\\\\?\\")) text.remove_prefix(4);
  // Kept for text that yields no items, such as "." or a lone separator, where the key is made
  // from the text itself.
  const std::string whole(text);
  std::vector<std::string> items;
  std::string_view rest = text;
  if (rest.starts_with("\\\\?\\") || rest.starts_with("//?/")) rest.remove_prefix(4);
  if (auto prefix = take_key_prefix(rest)) items.push_back(std::move(*prefix));
  for (std::string_view name : path_pieces(rest)) {
    if (name == ".") continue;
    if (name == "..") {
      // The first item stays, so ".." cannot climb above a drive or a share: "C:/a/../.." still
      // ends at the drive.
      if (items.size() >= 2) items.pop_back();
      continue;
    }
    items.push_back(ascii_lower(name));
  }

  if (items.empty()) {
    std::string key = ascii_lower(whole);
    std::replace(key.begin(), key.end(), '/', '\\');
    while (key.ends_with('\\')) key.pop_back();
    return key;
  }
  // A bare drive gets its separator back, so "C:", "C:/" and "c:/" share one key that names the
  // root.
  if (items.size() == 1 && items[0].ends_with(':')) return items[0] + "\\";
  std::string key;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) key += '\\';
    key += items[i];
  }
  return key;
}

std::string plain_dir_text(std::string_view text) {
  // Three characters or fewer covers a drive root such as "C:/", whose separator has to stay; a
  // longer text loses its trailing ones. The same test is repeated once the prefix is off.
  if (text.size() <= 3) return std::string(text);
  if (text.starts_with("\\\\?\\")) {
    text.remove_prefix(4);
    if (text.size() <= 3) return std::string(text);
  }
  while (!text.empty() && is_path_separator(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<fs::path> parent_folder(const fs::path& path) {
#ifdef _WIN32
  const std::string t = path_text(path);
#else
  const std::string& t = path.native();
#endif
  std::size_t prefix = t.starts_with("\\\\?\\") ? 4 : 0;
  if (t.size() >= prefix + 2 && is_ascii_alpha(t[prefix]) && t[prefix + 1] == ':') prefix += 2;
  // root_end marks the front that is never cut: the verbatim prefix, a drive and the separators
  // after them. For "C:/a/b" it is 3.
  std::size_t root_end = prefix;
  while (root_end < t.size() && is_path_separator(t[root_end])) ++root_end;
  std::size_t end = t.size();
  while (end > root_end && is_path_separator(t[end - 1])) --end;
  // Nothing beyond the root means there is no parent: "C:/" gives nullopt, while "C:/a" gives
  // "C:/". A lone relative name gives an empty path instead.
  if (end == root_end) return std::nullopt;
  // The first loop passes over the last name, the second over the separators before it, so
  // "C:/a//b" gives "C:/a".
  std::size_t cut = end;
  while (cut > root_end && !is_path_separator(t[cut - 1])) --cut;
  while (cut > root_end && is_path_separator(t[cut - 1])) --cut;
  return path_from_utf8(t.substr(0, cut));
}

// Whole components are compared, so "/data/ab" does not begin with "/data/a". An empty base
// matches any path, and names other than a drive must agree in case.
bool path_begins_with(const fs::path& path, const fs::path& base) {
  auto it = path.begin();
  for (const fs::path& part : base) {
    if (it == path.end()) return false;
    const std::string a = path_text(*it), b = path_text(part);
    // A drive is the same drive in either case ("c:" and "C:").
    const auto only_separators = [](const std::string& t) {
      return !t.empty() && std::all_of(t.begin(), t.end(), is_path_separator);
    };
    // Parts made of separators alone are equal whichever slash they use, so a root written with
    // either one matches.
    const bool same = a == b || (drive_letter(a) && is_drive_root_text(a) && ascii_iequals(a, b)) ||
                      (only_separators(a) && only_separators(b));
    if (!same) return false;
    ++it;
  }
  return true;
}

}  // namespace vnk::core
