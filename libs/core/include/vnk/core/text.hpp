// UTF-8 and Unicode helpers. Case mapping and white space follow the Unicode tables (ICU).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::core {

bool is_valid_utf8(std::string_view bytes);
// Invalid sequences replaced by U+FFFD, one per maximal invalid subpart.
std::string utf8_lossy(std::string_view bytes);

// Decodes UTF-8 (invalid sequences become U+FFFD).
std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
std::u16string utf8_to_u16(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string u16_to_utf8(std::u16string_view text);
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);
void append_utf8(std::string& out, char32_t cp);

// Full Unicode case mapping (a character may map to several).
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
// Unicode White_Space property.
bool is_unicode_space(char32_t cp);
// A letter (Alphabetic property) or a number (general categories Nd, Nl and No).
bool is_unicode_alphanumeric(char32_t cp);
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// ASCII-only helpers: other bytes are left alone.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool ascii_iequals(std::string_view a, std::string_view b);
bool ascii_istarts_with(std::string_view text, std::string_view prefix);
bool ascii_iends_with(std::string_view text, std::string_view suffix);
bool is_ascii_digit(char c);
bool is_ascii_alpha(char c);

std::vector<std::string_view> split(std::string_view text, char sep);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace vnk::core
