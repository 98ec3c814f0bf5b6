/*
 * Builds the machine description the program works with, in test builds with the process list
 * narrowed to one subtree. The subtree is made first and the machine is then given a pointer to
 * it.
 */
#include "program/program_machine.hpp"

#include <charconv>

#include "update/own_program.hpp"

namespace vnk::app {
namespace {

#ifdef VNK_TEST_HOOKS
std::uint32_t test_process_root(const platform::ProcessList& all, const platform::Environment& env) {
  if (const auto named = env.get("VNK_TEST_PROCESS_ROOT")) {
    std::uint32_t pid = 0;
    const auto [end, ec] = std::from_chars(named->data(), named->data() + named->size(), pid);
    // The whole value must be a decimal number other than zero: "12a" or "0" is ignored and the
    // parent process is used instead.
    if (ec == std::errc() && end == named->data() + named->size() && pid != 0) return pid;
  }
  const std::uint32_t self = own_process_id();
  for (const platform::ProcessEntry& p : all.processes()) {
    if (p.pid == self && p.parent_pid != 0) return p.parent_pid;
  }
  return self;
}
#endif

std::optional<platform::ProcessSubtree> program_processes([[maybe_unused]] const platform::Machine& m) {
#ifdef VNK_TEST_HOOKS
  return platform::ProcessSubtree(m.processes, test_process_root(m.processes, m.environment));
#else
  return std::nullopt;
#endif
}

}  // namespace

ProgramMachine::ProgramMachine() : ProgramMachine(platform::system_machine()) {}

// machine_ points into tests_own_, so tests_own_ must stay declared before it, and the object must
// not be copied.
ProgramMachine::ProgramMachine(const platform::Machine& system)
    : tests_own_(program_processes(system)),
      machine_(platform::changed_machine(system, {.processes = tests_own_ ? &*tests_own_ : nullptr})) {}

}  // namespace vnk::app
