// Texts with blanks, named once and checked against their values when the program is built.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace vnk::core {

// The words of a text with blanks, fixed when the program is built.
template <std::size_t N>
struct TextWords {
  char text[N];
  consteval TextWords(const char (&s)[N]) { std::copy_n(s, N, text); }
};

// A text with blanks: called with the values of its blanks, in order.
//   inline constexpr Text<"Đã chép {} file."> copied;  copied(3) == "Đã chép 3 file."
template <TextWords W>
struct Text {
  template <class... Args>
  std::string operator()(Args&&... args) const {
    return fmt::format(W.text, std::forward<Args>(args)...);
  }
};

}  // namespace vnk::core
