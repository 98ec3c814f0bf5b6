/*
 * Pins down how version strings are read, written back and ordered. The ordering table goes
 * through a helper that parses both sides and reduces the comparison to -1, 0 or 1; the reading
 * test checks the parts of one full version, then a list of malformed ones.
 */
#include <gtest/gtest.h>

#include "vnk/update/semver.hpp"

using namespace vnk::update;

namespace {

// `value()` throws on text that does not parse, so a mistyped row fails the test.
int order(const char* a, const char* b) {
  auto c = compare_versions(parse_version(a).value(), parse_version(b).value());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(Semver, Order) {
  // Build parts count here, unlike in the SemVer standard: +build.5 ranks above no build, and
  // below +build.10 because 5 and 10 compare as numbers.
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"0.1.24", "0.1.24", 0},
      {"0.1.23", "0.1.24", -1},
      {"0.1.25", "0.1.24", 1},
      {"0.2.0", "0.1.99", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.1.10", "0.1.9", 1},
      {"0.1.24-rc.1", "0.1.24", -1},
      {"0.1.25-rc.1", "0.1.24", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"0.1.24+build.5", "0.1.24", 1},
      {"0.1.24+build.5", "0.1.24+build.10", -1},
      {"0.1.24+7", "0.1.24+a", -1},
      {"0.1.24+b", "0.1.24+b", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(order(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(Semver, Reading) {
  auto v = parse_version("1.2.3-rc.1+b-5.x");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"b-5", "x"}));
  EXPECT_EQ(version_text(*v), "1.2.3-rc.1+b-5.x");
  // The last entry has a major number of twenty nines, too large for 64 bits; it must be refused,
  // not wrapped.
  for (const char* bad : {"", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-rc..1", "1.2.3-01", "1.2.3+",
                          "1.2.3 ", "1.2.x", "1.2.3-r_c", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(bad)) << bad;
  EXPECT_TRUE(parse_version("1.2.3+001"));  // build numbers may have leading zeros
}

}  // namespace
