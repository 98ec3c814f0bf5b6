/*
 * Bundles the platform services into one Machine: either the system's own, or those of a given
 * Machine with some of them replaced. Both functions fill Machine by position, so the order here
 * must follow the order of its members.
 */
#include "vnk/platform/machine.hpp"

namespace vnk::platform {

Machine system_machine() {
  return Machine{system_registry(),   system_process_list(), system_drives(),     system_disk_space(),
                 system_links(),      system_file_times(),   system_environment(), system_os_version(),
                 system_program_starter(), system_clock(),
                 system_process_memory(), system_sleeper(),     system_timed_waiter(), system_timers()};
}

Machine changed_machine(const Machine& m, const MachineChanges& c) {
  // A null pointer in the changes keeps the machine's own service. The `auto&` return passes a
  // reference on, so picking does not copy a service.
  const auto pick = [](auto* given, auto& own) -> auto& { return given ? *given : own; };
  return Machine{pick(c.registry, m.registry), pick(c.processes, m.processes), pick(c.drives, m.drives),
                 m.disk_space,                 m.links,                          m.file_times,
                 m.environment,                m.os_version,                     m.programs,
                 pick(c.clock, m.clock),       m.memory,                         pick(c.sleeper, m.sleeper),
                 pick(c.waiter, m.waiter),     pick(c.timers, m.timers)};
}

}  // namespace vnk::platform
