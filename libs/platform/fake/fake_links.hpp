// Hard links for tests: real links on the test's own folders, or a refusal on demand.
#pragma once

#include <optional>
#include <string>

#include "vnk/platform/links.hpp"

namespace vnk::platform {

class FakeLinks final : public Links {
 public:
  // When set, every create_hard_link fails with this text.
  std::optional<std::string> refuse_with;
  mutable int created = 0;

  std::expected<void, std::string> create_hard_link(const std::filesystem::path& existing,
                                                    const std::filesystem::path& link) const override {
    if (refuse_with) return std::unexpected(*refuse_with);
    std::error_code ec;
    std::filesystem::create_hard_link(existing, link, ec);
    if (ec) return std::unexpected(ec.message());
    ++created;
    return {};
  }
  bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const override {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
  }
};

}  // namespace vnk::platform
