// Semantic versions: reading "MAJOR.MINOR.PATCH[-PRE][+BUILD]" and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // dot-separated identifiers after '-'
  std::vector<std::string> build;  // dot-separated identifiers after '+'
};

// Strict reading: three numbers without leading zeros, identifiers of [0-9A-Za-z-], no empty
// identifier, numeric pre-release identifiers without leading zeros, nothing else around.
std::expected<Version, std::string> parse_version(std::string_view text);
// The version written back ("1.2.3-rc.1+b5").
std::string version_text(const Version& v);

// Major, minor and patch as numbers; then a version without pre-release ranks above the same
// one with it, pre-release identifiers compared in turn (numeric ones by value and below
// alphanumeric ones, which compare bytewise; fewer identifiers rank lower when all shared
// ones are equal); then the build part, where none ranks lowest and identifiers compare
// like pre-release ones.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace vnk::update
