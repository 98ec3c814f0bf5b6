// The machine as the program sees it.
#pragma once

#include <optional>

#include "vnk/platform/machine.hpp"

namespace vnk::app {

// The real machine, built once when the program starts and handed down through the services.
// A test build (VNK_TEST_HOOKS) sees of the running processes only those of the test that
// started it: the process that VNK_TEST_PROCESS_ROOT names (a decimal id), or else the
// program's parent, and the processes below it. So what else runs on the machine (a game,
// another test's stand-in for one) never reaches a test's answers.
class ProgramMachine {
 public:
  ProgramMachine();
  ProgramMachine(const ProgramMachine&) = delete;
  ProgramMachine& operator=(const ProgramMachine&) = delete;

  const platform::Machine& machine() const { return machine_; }

 private:
  explicit ProgramMachine(const platform::Machine& system);

  std::optional<platform::ProcessSubtree> tests_own_;
  platform::Machine machine_;
};

}  // namespace vnk::app
