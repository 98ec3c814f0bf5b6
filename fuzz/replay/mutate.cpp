/*
 * Makes a changed copy of an input through a few random edits in a row, each at a position drawn
 * from the text as the edit before left it. Edits may grow the text freely; only the finished
 * result is cut to the limit. All randomness comes from the caller's generator.
 */
#include "mutate.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vnk::fuzz {
namespace {

// The first five values fit in one byte, and edit() relies on that order when it sets a single
// byte.
constexpr std::array<std::uint32_t, 10> kEdgeValues = {0,          1,          0x7F,       0x80,       0xFF,
                                                       0x7FFF,     0xFFFF,     0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

// For n == 0 this avoids a division by zero and gives an empty text position 0, which erase,
// insert and substr accept.
std::size_t below(std::mt19937_64& rng, std::size_t n) { return n == 0 ? 0 : rng() % n; }

// A length for a range edit: mostly short, sometimes up to a quarter of the input.
std::size_t range_length(std::mt19937_64& rng, std::size_t size) {
  const std::size_t cap = rng() % 4 == 0 ? std::max<std::size_t>(size / 4, 1) : 16;
  return 1 + below(rng, cap);
}

void edit(std::string& s, const std::vector<std::string>& inputs, std::mt19937_64& rng) {
  const std::size_t at = below(rng, s.size());
  switch (rng() % 8) {
    case 0:
      if (!s.empty()) s[at] = static_cast<char>(s[at] ^ (1u << (rng() % 8)));
      break;
    case 1:
      if (!s.empty()) s[at] = static_cast<char>(rng() % 2 ? rng() : kEdgeValues[below(rng, 5)]);
      break;
    case 2: {  // a little-endian word of 2 or 4 bytes
      // The step of -1, 0 or +1 wraps as unsigned: 0 can become 0xFFFFFFFF, and 0x7FFF + 1 is
      // stored in two bytes as 00 80.
      const std::uint32_t v = kEdgeValues[below(rng, kEdgeValues.size())] + static_cast<std::uint32_t>(rng() % 3) - 1;
      const std::size_t width = rng() % 2 ? 2 : 4;
      for (std::size_t i = 0; i < width && at + i < s.size(); ++i) s[at + i] = static_cast<char>(v >> (8 * i));
      break;
    }
    case 3:
      s.erase(at, range_length(rng, s.size()));
      break;
    case 4: {
      std::string bytes(range_length(rng, s.size()), '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      s.insert(at, bytes);
      break;
    }
    case 5:  // a range repeated in place
      s.insert(at, s.substr(at, range_length(rng, s.size())));
      break;
    case 6:
      s.resize(below(rng, s.size() + 1));
      break;
    default: {  // the tail of another input
      // `inputs` must hold at least one text, because below() gives index 0 even for an empty
      // list.
      const std::string& other = inputs[below(rng, inputs.size())];
      s = s.substr(0, at) + other.substr(below(rng, other.size() + 1));
      break;
    }
  }
}

}  // namespace

std::string mutate(const std::string& input, const std::vector<std::string>& inputs, std::size_t max_size,
                   std::mt19937_64& rng) {
  std::string s = input;
  for (std::size_t n = 1 + below(rng, 4); n > 0; --n) edit(s, inputs, rng);
  if (s.size() > max_size) s.resize(max_size);
  return s;
}

}  // namespace vnk::fuzz
