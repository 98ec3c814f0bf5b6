#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "vnk/core/siphash.hpp"

using vnk::core::SipHasher13;
using vnk::core::siphash13;

namespace {

std::string bytes_0_to(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

}  // namespace

// Python's hash() of bytes is SipHash-1-3 with a zero key when PYTHONHASHSEED=0; these are
// its values (as unsigned), taken once with Debian's python3.
TEST(SipHash13, MatchesZeroKeyReferenceValues) {
  EXPECT_EQ(siphash13("abc"), 13851880170939887858ULL);
  EXPECT_EQ(siphash13(bytes_0_to(64)), 8493894268803903686ULL);
}

TEST(SipHash13, IncrementalEqualsWholeAtEverySplit) {
  const std::string s = bytes_0_to(37);
  for (std::size_t cut = 0; cut <= s.size(); ++cut) {
    SipHasher13 h;
    h.write(std::string_view(s).substr(0, cut));
    h.write(std::string_view(s).substr(cut));
    EXPECT_EQ(h.finish(), siphash13(s)) << cut;
  }
}

// The live check against the interpreter, when one is present: lengths around every block edge.
TEST(SipHash13, AgreesWithPythonWhereAvailable) {
  FILE* p = popen("PYTHONHASHSEED=0 python3 -c 'import sys\n"
                  "for n in range(0, 40): print(hash(bytes(range(n))) & 0xffffffffffffffff)' 2>/dev/null",
                  "r");
  if (!p) GTEST_SKIP() << "python3 cannot be started";
  unsigned long long v = 0;
  int n = 0;
  while (std::fscanf(p, "%llu", &v) == 1) {
    // Python answers 0 for empty bytes by its own rule, not SipHash's.
    if (n > 0) EXPECT_EQ(siphash13(bytes_0_to(n)), v) << n;
    ++n;
  }
  pclose(p);
  if (n == 0) GTEST_SKIP() << "python3 is not on this machine";
  EXPECT_EQ(n, 40);
}
