// A disk whose free space the test sets; it remembers the folders it was asked about.
#pragma once

#include <mutex>
#include <vector>

#include "vnk/platform/disk_space.hpp"

namespace vnk::platform {

class FakeDiskSpace final : public DiskSpace {
 public:
  explicit FakeDiskSpace(std::optional<std::uint64_t> available = std::nullopt) : available_(available) {}
  std::optional<std::uint64_t> available_bytes(const std::filesystem::path& folder) const override {
    std::lock_guard l(m_);
    asked_.push_back(folder);
    return available_;
  }
  void set(std::optional<std::uint64_t> available) {
    std::lock_guard l(m_);
    available_ = available;
  }
  std::vector<std::filesystem::path> asked() const {
    std::lock_guard l(m_);
    return asked_;
  }

 private:
  mutable std::mutex m_;
  std::optional<std::uint64_t> available_;
  mutable std::vector<std::filesystem::path> asked_;
};

}  // namespace vnk::platform
