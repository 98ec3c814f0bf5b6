/*
 * Decides whether a name may become a path on disk. is_safe_relative_path first refuses bad
 * characters anywhere in the name, then hands each component to is_safe_component, which asks
 * is_reserved_stem about device names. is_valid_pack_folder_name adds the limits of a single
 * folder name. No name is repaired: it passes as it stands or is refused.
 */
#include "paths.hpp"

#include <array>

#include "vnk/core/text.hpp"

namespace vnk::import {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_reserved_stem(std::string_view stem) {
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view d : kDevices)
    if (core::ascii_iequals(stem, d)) return true;
  // COM and LPT followed by one digit, the superscript digits included (one to three bytes).
  if (stem.size() < 4) return false;
  std::string_view head = stem.substr(0, 3);
  if (!core::ascii_iequals(head, "COM") && !core::ascii_iequals(head, "LPT")) return false;
  std::string_view tail = stem.substr(3);
  if (tail.size() == 1) return core::is_ascii_digit(tail[0]);
  return tail == "\u00B9" || tail == "\u00B2" || tail == "\u00B3";
}

bool is_safe_component(std::string_view c) {
  if (c.empty() || c == "." || c == "..") return false;
  if (c.back() == ' ' || c.back() == '.') return false;
  // The stem ends at the first dot, so "nul.tar.gz" is refused as well.
  return !is_reserved_stem(c.substr(0, c.find('.')));
}

}  // namespace

bool is_safe_relative_path(std::string_view name) {
  if (name.empty() || is_separator(name.front())) return false;
  for (char ch : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall below 0x20.
    auto c = static_cast<unsigned char>(ch);
    if (c == ':' || c < 0x20 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|') return false;
  }
  std::string_view trimmed = name;
  while (!trimmed.empty() && is_separator(trimmed.back())) trimmed.remove_suffix(1);
  if (trimmed.empty()) return false;
  std::size_t start = 0;
  // `i` runs up to the size itself, so the end closes the last component like a separator.
  for (std::size_t i = 0; i <= trimmed.size(); ++i) {
    if (i == trimmed.size() || is_separator(trimmed[i])) {
      if (!is_safe_component(trimmed.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

bool is_valid_pack_folder_name(std::string_view name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return false;
  if (core::ascii_iequals(name, kTempFolderName)) return false;
  return is_safe_relative_path(name);
}

}  // namespace vnk::import
