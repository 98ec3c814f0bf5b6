// The machine as the program sees it.
#pragma once

#include "vnk/platform/machine.hpp"

namespace vnk::app {

// The real machine. A test build (VNK_TEST_HOOKS) sees of the running processes only those
// of the test that started it: the process that VNK_TEST_PROCESS_ROOT names (a decimal id),
// or else the program's parent, and the processes below it. So what else runs on the
// machine (a game, another test's stand-in for one) never reaches a test's answers.
const platform::Machine& program_machine();

}  // namespace vnk::app
