// A program starter that records what it was asked to start and fails on demand.
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "vnk/platform/program_starter.hpp"

namespace vnk::platform {

class FakeProgramStarter final : public ProgramStarter {
 public:
  // Programs whose start fails, with the failure.
  std::map<std::filesystem::path, StartFailure> failures;

  std::expected<void, StartFailure> start(const std::filesystem::path& program,
                                          const std::filesystem::path& working_dir) const override {
    std::lock_guard l(m_);
    auto it = failures.find(program);
    if (it != failures.end()) return std::unexpected(it->second);
    started_.emplace_back(program, working_dir);
    return {};
  }
  // (program, working folder) of each successful start, in order.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> started() const {
    std::lock_guard l(m_);
    return started_;
  }

 private:
  mutable std::mutex m_;
  mutable std::vector<std::pair<std::filesystem::path, std::filesystem::path>> started_;
};

}  // namespace vnk::platform
