/*
 * Works out names from other names: the parts of a volume name, the folder for a pack, the edition
 * a name mentions, a form for comparing packs, and the volume that follows another.
 * pack_folder_name takes its stem from split_part_name and lets is_valid_pack_folder_name decide
 * whether the result stands. edition_from_name asks has_edition_token once per edition.
 * next_volume_name works on the path's native characters, which is why its helpers are templates
 * over the string type. No state is kept between calls.
 */
#include "name.hpp"

#include "paths.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::import {
namespace {

// Pack folder name used when an archive's name gives none.
constexpr std::string_view kFallbackPackName = "Bo mod";

namespace fs = std::filesystem;

std::optional<std::string> utf8_component(const fs::path& p) {
  if (p.empty()) return std::nullopt;
  return core::exact_path_text(p);
}

// Expects lower-case text. One trailing letter is dropped before the digits and dots are tested:
// "v2.1b" leaves "2.1" and passes, while "v2." and "v1..2" fail.
bool is_version_token(std::string_view t) {
  if (t.size() < 2 || t[0] != 'v' || !core::is_ascii_digit(t[1])) return false;
  std::string_view r = t.substr(1);
  if (core::is_ascii_alpha(r.back())) r.remove_suffix(1);
  if (r.empty() || r.back() == '.' || r.find("..") != std::string_view::npos) return false;
  for (char c : r)
    if (!core::is_ascii_digit(c) && c != '.') return false;
  return true;
}

std::string_view trim_brackets(std::string_view w) {
  constexpr std::string_view kTrim = "()[],;";
  std::size_t b = w.find_first_not_of(kTrim);
  if (b == std::string_view::npos) return {};
  return w.substr(b, w.find_last_not_of(kTrim) - b + 1);
}

}  // namespace

std::optional<PartName> split_part_name(std::string_view name) {
  std::string lower = core::ascii_lower(name);
  if (lower.size() < 4 || !lower.ends_with(".rar")) return std::nullopt;
  std::string_view body = std::string_view(lower).substr(0, lower.size() - 4);
  // The last ".part" counts: "a.part1.part02.rar" gives the stem "a.part1" and the digits "02".
  std::size_t at = body.rfind(".part");
  if (at == std::string_view::npos) return std::nullopt;
  // ASCII lowering keeps byte offsets, so a position found in `lower` also holds in `name`. The
  // views must be cut from `name`, because `lower` ends with this call.
  std::string_view digits = name.substr(at + 5, body.size() - at - 5);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!core::is_ascii_digit(c)) return std::nullopt;
  return PartName{name.substr(0, at), digits};
}

std::string pack_folder_name(const fs::path& archive) {
  std::string n = utf8_component(archive.filename()).value_or(std::string(kFallbackPackName));
  std::string taken;
  if (auto part = split_part_name(n)) {
    taken = part->stem;
  } else if (n.size() > 4 && core::ascii_iends_with(n, ".rar")) {
    taken = n.substr(0, n.size() - 4);
  } else {
    taken = utf8_component(archive.stem()).value_or(std::string(kFallbackPackName));
  }
  while (!taken.empty() && (taken.back() == ' ' || taken.back() == '.')) taken.pop_back();
  // Tested after the trimming, which can leave nothing: ".part1.rar" has an empty stem and gets
  // the fallback name.
  if (!is_valid_pack_folder_name(taken)) return std::string(kFallbackPackName);
  return taken;
}

bool has_edition_token(std::string_view name, std::string_view number) {
  std::string s = core::ascii_lower(name);
  if (s.size() < 4) return false;
  for (std::size_t k = 0; k + 4 <= s.size(); ++k) {
    if (s[k] != 'f' || s[k + 1] != 'c') continue;
    if (k > 0 && core::is_ascii_alpha(s[k - 1])) continue;
    std::size_t j = k + 2;
    // `j` moves past one separator at most, so "FC-26" matches and "FC--26" does not.
    if (j < s.size() && (s[j] == ' ' || s[j] == '-' || s[j] == '.' || s[j] == '_')) j = k + 3;
    if (j + 2 > s.size() || std::string_view(s).substr(j, 2) != number) continue;
    if (j + 2 == s.size() || !core::is_ascii_digit(s[j + 2])) return true;
  }
  return false;
}

std::optional<core::GameEdition> edition_from_name(std::string_view name) {
  bool fc26 = has_edition_token(name, "26");
  bool fc27 = has_edition_token(name, "27");
  if (fc26 == fc27) return std::nullopt;
  return fc26 ? core::GameEdition::Fc26 : core::GameEdition::Fc27;
}

std::string normalized_pack_name(std::string_view name) {
  // Decoded to code points so that white space of several UTF-8 bytes is seen as one character.
  std::u32string lower = core::utf8_to_u32(core::to_lower(name));
  std::u32string cut;
  bool dropping = false;
  for (char32_t c : lower) {
    if (dropping) {
      if (!core::is_unicode_space(c)) continue;
      dropping = false;
    }
    if (c == U'#') {
      // The space ends a word that touches the '#': "Pack#12 v2 X" becomes "pack x", not "packx".
      cut.push_back(U' ');
      dropping = true;
    } else {
      cut.push_back(c);
    }
  }
  std::string out;
  std::u32string word;
  auto flush = [&] {
    if (word.empty()) return;
    std::string w = core::u32_to_utf8(word);
    word.clear();
    // Brackets are trimmed for the test only, so "(v2)" is dropped but "(final)" stays as written.
    // `word` is already cleared, so a dropped word cannot run into the next one.
    if (is_version_token(trim_brackets(w))) return;
    if (!out.empty()) out.push_back(' ');
    out += w;
  };
  for (char32_t c : cut) {
    if (core::is_unicode_space(c))
      flush();
    else
      word.push_back(c);
  }
  // The last word has no white space after it to trigger the flush.
  flush();
  return out;
}

}  // namespace vnk::import

namespace vnk::import {
namespace {

template <class Unit>
bool is_digit_unit(Unit c) {
  return c >= '0' && c <= '9';
}

template <class String>
bool extension_is(const String& ext, std::string_view want) {
  if (ext.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    auto c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<decltype(c)>(c - 'A' + 'a');
    if (c != static_cast<decltype(c)>(want[i])) return false;
  }
  return true;
}

template <class String>
void append_ascii(String& s, std::string_view text) {
  for (char c : text) s.push_back(static_cast<typename String::value_type>(c));
}

// Where the volume number of a new-style name ends: the last digit of the name, or, in a name
// like "Pack.part2of5.rar", the last digit of the first number after the dot before it.
template <class String>
std::size_t volume_number_end(const String& name) {
  std::size_t at = name.size() - 1;
  while (at > 0 && !is_digit_unit(name[at])) --at;
  std::size_t before = at;
  while (before > 0 && is_digit_unit(name[before])) --before;
  for (; before > 0 && name[before] != '.'; --before) {
    if (is_digit_unit(name[before])) {
      // The earlier number is taken only when a dot stands before it. In "Pack2of5.rar" the first
      // dot comes later, so the 5 counts up.
      const auto dot = name.find('.');
      if (dot != String::npos && dot < before) at = before;
      break;
    }
  }
  return at;
}

template <class String>
String next_name(String name, bool old_numbering) {
  // `dot` remains the index of the extension's dot through both rewrites below; the old-style
  // branch relies on that.
  auto dot = name.rfind('.');
  if (dot == String::npos) {
    dot = name.size();
    append_ascii(name, ".rar");
  } else if (const String ext = name.substr(dot);
             ext.size() == 1 || extension_is(ext, ".exe") || extension_is(ext, ".sfx")) {
    name.resize(dot);
    append_ascii(name, ".rar");
  }
  if (!old_numbering) {
    // A name without digits still changes, so a walk over the names always moves on.
    for (std::size_t at = volume_number_end(name);; --at) {
      // A 9 turns to 0 and carries left: "part09" becomes "part10". When no digit is left to carry
      // into, a 1 is inserted, so "part99" becomes "part100".
      if (++name[at] != '9' + 1) break;
      name[at] = '0';
      if (at == 0 || !is_digit_unit(name[at - 1])) {
        name.insert(name.begin() + static_cast<std::ptrdiff_t>(at), '1');
        break;
      }
    }
    return name;
  }
  // The character after the dot is kept, so ".rar" turns into ".r00".
  if (name.size() < dot + 4 || !is_digit_unit(name[dot + 2]) || !is_digit_unit(name[dot + 3])) {
    name.resize(dot + 2);
    append_ascii(name, "00");
    return name;
  }
  // The carry may run into the letter: ".r99" becomes ".s00". A 9 directly after the dot becomes
  // 'a', which ends the loop before it reaches the dot.
  for (std::size_t at = name.size() - 1;; --at) {
    if (++name[at] != '9' + 1) break;
    if (name[at - 1] == '.') {
      name[at] = 'a';
      break;
    }
    name[at] = '0';
  }
  return name;
}

}  // namespace

std::filesystem::path next_volume_name(const std::filesystem::path& volume, bool old_numbering) {
  return volume.parent_path() / std::filesystem::path(next_name(volume.filename().native(), old_numbering));
}

}  // namespace vnk::import
