/*
 * Builds the machine view on the first call and hands out the same object from then on. With
 * VNK_TEST_HOOKS the process list is swapped for a subtree below a chosen root, and the other
 * parts pass through as they are.
 */
#include "program_machine.hpp"

#include <charconv>

#include "own_program.hpp"

namespace vnk::app {
namespace {

#ifdef VNK_TEST_HOOKS
std::uint32_t test_process_root(const platform::ProcessList& all, const platform::Environment& env) {
  if (const auto named = env.get("VNK_TEST_PROCESS_ROOT")) {
    std::uint32_t pid = 0;
    const auto [end, ec] = std::from_chars(named->data(), named->data() + named->size(), pid);
    // The whole text must be a non-zero decimal: "12x" stops before its end and "0" is ruled out,
    // so both fall through to the parent.
    if (ec == std::errc() && end == named->data() + named->size() && pid != 0) return pid;
  }
  const std::uint32_t self = own_process_id();
  for (const platform::ProcessEntry& p : all.processes()) {
    if (p.pid == self && p.parent_pid != 0) return p.parent_pid;
  }
  return self;
}
#endif

platform::Machine make_program_machine() {
  const platform::Machine m = platform::system_machine();
#ifdef VNK_TEST_HOOKS
  // Static, so the subtree lasts beyond this call, as the machine built on it does.
  static const platform::ProcessSubtree tests_own(m.processes, test_process_root(m.processes, m.environment));
  return platform::Machine{m.registry,    tests_own,     m.drives,   m.disk_space, m.links, m.file_times,
                           m.environment, m.os_version, m.programs, m.clock,      m.memory};
#else
  return m;
#endif
}

}  // namespace

const platform::Machine& program_machine() {
  static const platform::Machine machine = make_program_machine();
  return machine;
}

}  // namespace vnk::app
