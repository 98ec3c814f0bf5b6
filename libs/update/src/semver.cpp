/*
 * Turns MAJOR.MINOR.PATCH text with optional pre-release and build lists into a Version, writes a
 * Version back as text, and orders two of them. Parsing first cuts the text at its separators,
 * then checks each piece; the helpers return short reasons, which parse_version wraps with the
 * full input. Ordering goes through the three numbers, then the pre-release list, then the build
 * list, and both lists share one identifier comparison.
 */
#include "vnk/update/semver.hpp"

#include <fmt/format.h>

#include "vnk/core/text.hpp"

namespace vnk::update {
namespace {

// Empty text is not a number, so read_number needs just this one check before it looks at s[0].
bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!core::is_ascii_digit(c)) return false;
  return true;
}

std::expected<std::uint64_t, std::string> read_number(std::string_view s, std::string_view what) {
  if (!all_digits(s)) return std::unexpected(fmt::format("the {} number is missing or not a number", what));
  if (s.size() > 1 && s[0] == '0') return std::unexpected(fmt::format("the {} number has a leading zero", what));
  std::uint64_t v = 0;
  for (char c : s) {
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests v * 10 + d against the limit before computing it, since unsigned arithmetic would wrap
    // silently. With v = 1844674407370955161, d = 5 gives exactly UINT64_MAX and passes, while d =
    // 6 lowers the bound to ...160 and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::unexpected(fmt::format("the {} number is too large", what));
    v = v * 10 + d;
  }
  return v;
}

std::expected<std::vector<std::string>, std::string> read_identifiers(std::string_view s, bool pre) {
  std::vector<std::string> out;
  for (std::string_view id : core::split(s, '.')) {
    if (id.empty()) return std::unexpected(std::string("empty identifier"));
    for (char c : id)
      if (!core::is_ascii_digit(c) && !core::is_ascii_alpha(c) && c != '-')
        return std::unexpected(fmt::format("unexpected character `{}`", c));
    // Applies to pre-release lists alone: `1.0.0-01` is refused, `1.0.0+01` is kept as written.
    if (pre && all_digits(id) && id.size() > 1 && id[0] == '0')
      return std::unexpected(std::string("pre-release number has a leading zero"));
    out.emplace_back(id);
  }
  return out;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Numbers without their leading zeros compare by length, then bytewise.
    auto strip = [](std::string_view s) {
      while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
      return s;
    };
    std::string_view sa = strip(a), sb = strip(b);
    // Working on text lets identifiers with more digits than 64 bits can hold compare without
    // overflow.
    if (sa.size() != sb.size()) return sa.size() <=> sb.size();
    if (auto c = sa <=> sb; c != 0) return c;
    // Equal values with different zeros still get an order: `1` sorts before `01`, so differing
    // build lists do not compare equal.
    return a.size() <=> b.size();
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

// The first differing identifier decides; if one list is a prefix of the other, the shorter sorts
// first, as `alpha` before `alpha.1`.
std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

}  // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
  std::string_view rest = text;
  std::string_view build_part, pre_part;
  bool has_build = false, has_pre = false;
  // The plus must be cut before the dash, because a build list may itself hold dashes: in
  // `1.0.0+a-b` the dash belongs to the build.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    build_part = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    has_build = true;
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    pre_part = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre = true;
  }
  auto parts = core::split(rest, '.');
  if (parts.size() != 3) return std::unexpected(fmt::format("`{}` is not MAJOR.MINOR.PATCH", text));
  Version v;
  auto fail = [&](const std::string& why) { return std::unexpected(fmt::format("invalid version `{}`: {}", text, why)); };
  auto major = read_number(parts[0], "major");
  if (!major) return fail(major.error());
  auto minor = read_number(parts[1], "minor");
  if (!minor) return fail(minor.error());
  auto patch = read_number(parts[2], "patch");
  if (!patch) return fail(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (has_pre) {
    auto ids = read_identifiers(pre_part, true);
    if (!ids) return fail(ids.error());
    v.pre = std::move(*ids);
  }
  if (has_build) {
    auto ids = read_identifiers(build_part, false);
    if (!ids) return fail(ids.error());
    v.build = std::move(*ids);
  }
  return v;
}

std::string version_text(const Version& v) {
  std::string out = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
  auto join = [&](char sep, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out.push_back(i == 0 ? sep : '.');
      out += ids[i];
    }
  };
  join('-', v.pre);
  join('+', v.build);
  return out;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above its own pre-releases, so 1.0.0 is greater than 1.0.0-rc. This must come
  // before compare_lists, which would put the empty list first.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_lists(a.pre, b.pre); c != 0) return c;
  // Build lists break the tie here, although Semantic Versioning ignores them for precedence:
  // 1.0.0+2 is greater than 1.0.0+1, and check_for_release therefore offers it as an update.
  return compare_lists(a.build, b.build);
}

}  // namespace vnk::update
