/*
 * Scans a text once for "users" path forms and replaces the folder name after each by a
 * placeholder where the masking rules call for it. One helper finds the name's span, a second
 * decides whether to hide it, and the main loop copies the text between the replaced names.
 */
#include "mask.hpp"

#include "vnk/core/text.hpp"

namespace vnk::launch {

namespace {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// Bytes that may stand right before "\Users" for it to begin a path.
bool opens_path(char c) {
  return c == ':' || c == '"' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// A blank does not end a name, so "Default User" is read whole.
bool ends_name(char c) { return is_path_separator(c) || c == '"' || c == '\r' || c == '\n'; }

// Byte offsets, `end` exclusive.
struct NameSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The folder name after "users" at `p`, when the text there has the form of a users folder.
std::optional<NameSpan> users_name_at(std::string_view text, std::size_t p) {
  // The subtraction needs p to lie within the text, which the calling loop ensures.
  if (text.size() - p < 5 || !core::ascii_iequals(text.substr(p, 5), "users")) return std::nullopt;
  if (p < 2) return std::nullopt;
  const bool single = is_path_separator(text[p - 1]) && opens_path(text[p - 2]);
  // The JSON form C:\\Users, or a text that begins with \\Users.
  const bool doubled = text[p - 1] == '\\' && text[p - 2] == '\\' && (p == 2 || text[p - 3] == ':');
  if (!single && !doubled) return std::nullopt;
  std::size_t start = p + 5;
  if (start + 1 < text.size() && text[start] == '\\' && text[start + 1] == '\\') {
    start += 2;
  } else if (start < text.size() && is_path_separator(text[start])) {
    start += 1;
  } else {
    return std::nullopt;
  }
  if (start >= text.size()) return std::nullopt;
  std::size_t end = start;
  while (end < text.size() && !ends_name(text[end])) ++end;
  if (end == start) return std::nullopt;
  return NameSpan{start, end};
}

bool masks(std::string_view text, NameSpan name, const std::optional<std::string>& user) {
  const std::string_view n = text.substr(name.start, name.end - name.start);
  // The given user's name is hidden even where the text ends right after it.
  if (user && !user->empty() && core::ascii_iequals(n, *user)) return true;
  if (core::ascii_iequals(n, "Public") || core::ascii_iequals(n, "Default") || core::ascii_iequals(n, "Default User"))
    return false;
  // An unknown name needs a separator after it: C:\Users\abc\x is masked, C:\Users\abc alone is
  // not.
  return name.end < text.size() && is_path_separator(text[name.end]) && !core::ascii_iequals(n, "All Users");
}

std::size_t utf8_char_length(unsigned char lead) {
  // A stray continuation byte also advances by one.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string mask_user_names(std::string_view text, const std::optional<std::string>& user) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // text before this offset is in `out`
  std::size_t p = 0;
  while (p < text.size()) {
    // Only "u" or "U" can begin a match.
    if ((text[p] | 0x20) == 'u') {
      if (auto name = users_name_at(text, p); name && masks(text, *name, user)) {
        out.append(text.substr(copied, name->start - copied));
        out.append("<user>");
        // Resumes at the separator or quote after the name, so the rest of the path is kept.
        p = copied = name->end;
        continue;
      }
    }
    p += utf8_char_length(static_cast<unsigned char>(text[p]));
  }
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

}  // namespace vnk::launch
