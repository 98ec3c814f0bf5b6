// Program starts that record what they were asked and answer as told: the plain start and the
// shell's start each with its own failure, and a relauncher that records its calls.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "vnk/platform/process_start.hpp"

namespace vnk::platform {

class FakeProcessStarts final : public ProcessStarts {
 public:
  std::optional<StartFailure> create_fails;
  std::optional<StartFailure> shell_fails;

  std::expected<StartedProcess, StartFailure> create(const ProcessStartRequest& r) const override {
    return record(created_, r, create_fails);
  }
  std::expected<StartedProcess, StartFailure> shell_open(const ProcessStartRequest& r) const override {
    return record(opened_, r, shell_fails);
  }
  std::vector<ProcessStartRequest> created() const {
    std::lock_guard l(m_);
    return created_;
  }
  std::vector<ProcessStartRequest> opened() const {
    std::lock_guard l(m_);
    return opened_;
  }

 private:
  std::expected<StartedProcess, StartFailure> record(std::vector<ProcessStartRequest>& log, const ProcessStartRequest& r,
                                                     const std::optional<StartFailure>& failure) const {
    std::lock_guard l(m_);
    log.push_back(r);
    if (failure) return std::unexpected(*failure);
    // A process of its own, so that a relauncher sees one to wait for.
    return StartedProcess{std::make_shared<int>(0)};
  }
  mutable std::mutex m_;
  mutable std::vector<ProcessStartRequest> created_, opened_;
};

class FakeRelauncher final : public Relauncher {
 public:
  // What `after` answers.
  std::expected<bool, std::string> answer = true;

  std::expected<bool, std::string> after(const StartedProcess& installer, const std::filesystem::path& dir) const override {
    std::lock_guard l(m_);
    calls_.push_back({installer.handle != nullptr, dir});
    return answer;
  }
  // (a process was handed over, the helper folder) of each call.
  std::vector<std::pair<bool, std::filesystem::path>> calls() const {
    std::lock_guard l(m_);
    return calls_;
  }

 private:
  mutable std::mutex m_;
  mutable std::vector<std::pair<bool, std::filesystem::path>> calls_;
};

}  // namespace vnk::platform
