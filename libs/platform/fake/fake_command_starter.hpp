// Records what would have been started.
#pragma once

#include <mutex>
#include <vector>

#include "vnk/platform/command_starter.hpp"

namespace vnk::platform {

// Each start request is logged under the lock before the outcome is chosen, so a start that fails
// is in the list too.
class FakeCommandStarter final : public CommandStarter {
 public:
  std::expected<void, std::string> start(const StartRequest& r) override {
    std::lock_guard l(m_);
    started.push_back(r);
    if (fail_with) return std::unexpected(*fail_with);
    return {};
  }
  std::vector<StartRequest> started;
  // Stays in force for every later start until reset.
  std::optional<std::string> fail_with;

 private:
  std::mutex m_;
};

}  // namespace vnk::platform
