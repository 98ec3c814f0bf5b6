/*
 * Converts between UTF-8, UTF-16, UTF-32 and wide strings, maps case, classifies characters, and
 * trims, splits and compares text. UTF-8 is read through decode_one and written through
 * append_utf8, and both put U+FFFD in place of what is not a Unicode scalar value, so malformed
 * input is replaced rather than refused. Case mapping and character classes come from NLS tables
 * on Windows and from ICU elsewhere, while the ascii_ functions use no tables and leave bytes from
 * 0x80 up unchanged. The views that trim and split return point into the caller's text, which must
 * outlive them.
 */
#include "vnk/core/text.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#endif

namespace vnk::core {
namespace {

// Decodes one code point at `i`, advancing `i`. Invalid input yields U+FFFD and skips the
// maximal invalid subpart (the behaviour of the WHATWG decoder).
char32_t decode_one(std::string_view s, std::size_t& i, bool& ok) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The caller guarantees i < s.size(). Every path moves i forward by at least one byte, which is
  // what ends the loops that call this.
  unsigned char c = b(i);
  ok = true;
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::size_t need = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong forms of ASCII, and F5 and above would lie past U+10FFFF,
  // so they fall to the last branch together with stray continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    // Some lead bytes narrow the range of the byte after them: E0 needs at least A0, which rules
    // out overlong forms, and ED at most 9F, which rules out the surrogates D800 to DFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    // F0 needs at least 90, so that the value reaches U+10000, and F4 at most 8F, so that it stops
    // at U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    ok = false;
    return 0xFFFD;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k, ++j) {
    if (j >= s.size() || b(j) < lo || b(j) > hi) {
      // The byte that broke the sequence is not consumed, since it may start a valid character: in
      // E2 82 41 the first two bytes give one U+FFFD and the 'A' is decoded next.
      i = j;
      ok = false;
      return 0xFFFD;
    }
    // Only the first continuation byte has a narrowed range. Each one adds six bits: E2 82 AC
    // gives 0x2, then 0x82, then 0x20AC.
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b(j) & 0x3F);
  }
  i = j;
  return cp;
}

#ifdef _WIN32

bool is_letter_unit(wchar_t c) {
  WORD type = 0;
  return ::GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_ALPHA) != 0;
}

// The system's tables map one character to one; the lower case mappings that differ from
// that are put in: capital I with dot above to "i" and a combining dot, and capital sigma
// at the end of a word to final sigma.
std::wstring full_lower_cases(const std::wstring& src, const std::wstring& mapped) {
  std::wstring out;
  out.reserve(mapped.size() + 4);
  for (std::size_t i = 0; i < src.size(); ++i) {
    if (src[i] == 0x0130) {
      out += L"i\u0307";
    } else if (src[i] == 0x03A3 && i > 0 && is_letter_unit(src[i - 1]) &&
               (i + 1 == src.size() || !is_letter_unit(src[i + 1]))) {
      out += static_cast<wchar_t>(0x03C2);
    } else {
      out += mapped[i];
    }
  }
  return out;
}

// Case mapping by the system's NLS tables, independent of the user's language.
std::string case_map(std::string_view text, bool upper) {
  std::wstring src = utf8_to_wide(text);
  if (src.empty()) return {};
  const DWORD flags = (upper ? LCMAP_UPPERCASE : LCMAP_LOWERCASE) | LCMAP_LINGUISTIC_CASING;
  const int size = static_cast<int>(src.size());
  // The first call has no destination and only returns the number of units needed; the second one
  // fills the buffer. If either fails, the text is returned unchanged.
  int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, src.data(), size, nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return std::string(text);
  std::wstring dst(static_cast<std::size_t>(n), L'\0');
  n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, src.data(), size, dst.data(), n, nullptr, nullptr, 0);
  if (n <= 0) return std::string(text);
  dst.resize(static_cast<std::size_t>(n));
  // full_lower_cases pairs the two strings by index, so it may only run when the mapping kept the
  // length.
  if (!upper && dst.size() == src.size()) dst = full_lower_cases(src, dst);
  return wide_to_utf8(dst);
}

// The NLS character class of a code point.
WORD char_type(char32_t cp) {
  wchar_t units[2] = {static_cast<wchar_t>(cp), 0};
  int n = 1;
  if (cp > 0xFFFF) {
    units[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    n = 2;
  }
  WORD types[2] = {};
  // A failed lookup gives a class with no bits set, so the tests built on it answer false.
  if (!::GetStringTypeW(CT_CTYPE1, units, n, types)) return 0;
  return types[0];
}

#else

std::string case_map(std::string_view text, bool upper) {
  std::u16string src = utf8_to_u16(text);
  // Eight spare units let text that grows a little, such as "ß" to "SS", fit on the first call.
  std::u16string dst(src.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  auto fn = upper ? u_strToUpper : u_strToLower;
  int32_t n = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                 reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()), "", &err);
  // On overflow ICU returns the length it needs, so the second call gets exactly n units. err has
  // to be reset first, because ICU functions return at once when they are passed a failure code.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    dst.assign(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    n = fn(reinterpret_cast<UChar*>(dst.data()), n, reinterpret_cast<const UChar*>(src.data()),
           static_cast<int32_t>(src.size()), "", &err);
  }
  // U_FAILURE is false for warnings, so a result that fills the buffer exactly and leaves no room
  // for a terminator still counts as a success.
  if (U_FAILURE(err)) return std::string(text);
  dst.resize(static_cast<std::size_t>(n));
  return u16_to_utf8(dst);
}

#endif

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    bool ok;
    decode_one(bytes, i, ok);
    if (!ok) return false;
  }
  return true;
}

// Valid sequences are copied byte for byte, so valid input comes back unchanged. U+FFFD takes
// three bytes, so the result can be longer than the input when single bytes are replaced.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t start = i;
    bool ok;
    char32_t cp = decode_one(bytes, i, ok);
    if (ok)
      out.append(bytes.substr(start, i - start));
    else
      append_utf8(out, cp);
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past U+10FFFF have no valid UTF-8 form; they are written as U+FFFD, the
  // bytes EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool ok;
    out.push_back(decode_one(text, i, ok));
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

std::u16string utf8_to_u16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool ok;
    char32_t cp = decode_one(text, i, ok);
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten
      // bits give D83D and whose lower ten give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string u16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate counts only with a low one right after it: D83D DE00 joins to U+1F600 and
    // both units are consumed. A surrogate standing alone becomes U+FFFD, and the unit after it is
    // then looked at by itself.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::wstring utf8_to_wide(std::string_view text) {
  // A four-byte wchar_t holds a whole code point, while a smaller one holds a UTF-16 unit, so
  // characters past U+FFFF take two elements there.
  if constexpr (sizeof(wchar_t) == 4) {
    std::u32string u = utf8_to_u32(text);
    return std::wstring(u.begin(), u.end());
  } else {
    std::u16string u = utf8_to_u16(text);
    return std::wstring(u.begin(), u.end());
  }
}

std::string wide_to_utf8(std::wstring_view text) {
  if constexpr (sizeof(wchar_t) == 4) {
    std::string out;
    for (wchar_t c : text) append_utf8(out, static_cast<char32_t>(c));
    return out;
  } else {
    return u16_to_utf8(std::u16string(text.begin(), text.end()));
  }
}

// Pure ASCII takes the path without tables; a single byte from 0x80 up sends the whole string
// through case_map.
std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return ascii_lower(text);
  return case_map(text, false);
}
std::string to_upper(std::string_view text) { return case_map(text, true); }

#ifdef _WIN32

bool is_unicode_space(char32_t cp) { return cp <= 0x10FFFF && (char_type(cp) & C1_SPACE) != 0; }

bool is_unicode_alphanumeric(char32_t cp) {
  return cp <= 0x10FFFF && (char_type(cp) & (C1_ALPHA | C1_DIGIT)) != 0;
}

#else

bool is_unicode_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }

bool is_unicode_alphanumeric(char32_t cp) {
  const auto c = static_cast<UChar32>(cp);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  // Numbers other than decimal digits count too, such as the Roman numeral U+2167 (a letter
  // number) or the fraction U+00BD (an other number).
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

#endif

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    bool ok;
    char32_t cp = decode_one(text, next, ok);
    // Malformed bytes end the trimming, so they stay in the text.
    if (!ok || !is_unicode_space(cp)) break;
    i = next;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Steps back over continuation bytes to the likely start of the last character, looking at no
    // more than four bytes. For text that ends in E3 80 80 it stops at E3, and U+3000 is tested as
    // one character.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::size_t k = start;
    bool ok;
    char32_t cp = decode_one(text, k, ok);
    // A character that ends before `end` leaves stray bytes behind it, so nothing is cut: in 20 80
    // the space decodes with k one short of `end` and both bytes stay.
    if (!ok || k != end || !is_unicode_space(cp)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
bool ascii_istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii_iequals(text.substr(0, prefix.size()), prefix);
}
bool ascii_iends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Empty pieces are kept and there is at least one piece: "a,,b" gives "a", "" and "b", and empty
// text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = text.find(sep, start);
    if (p == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, p - start));
    start = p + 1;
  }
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would be found at `start` again and again without moving it, and the loop
  // would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = text.find(from, start);
    if (p == std::string_view::npos) break;
    out.append(text.substr(start, p - start));
    out.append(to);
    // The search goes on behind the match in the source, so inserted text is not searched again
    // and matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    start = p + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace vnk::core
