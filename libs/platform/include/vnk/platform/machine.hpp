// The machine's facilities in one bundle, handed to code that asks the machine questions.
#pragma once

#include "vnk/platform/clock.hpp"
#include "vnk/platform/disk_space.hpp"
#include "vnk/platform/drives.hpp"
#include "vnk/platform/environment.hpp"
#include "vnk/platform/file_times.hpp"
#include "vnk/platform/links.hpp"
#include "vnk/platform/os_version.hpp"
#include "vnk/platform/process_memory.hpp"
#include "vnk/platform/process_list.hpp"
#include "vnk/platform/program_starter.hpp"
#include "vnk/platform/registry.hpp"
#include "vnk/platform/timed_wait.hpp"
#include "vnk/platform/timers.hpp"

namespace vnk::platform {

// Built once when the program starts and handed down; tests hand down a FakeMachine's.
struct Machine {
  const Registry& registry;
  const ProcessList& processes;
  const Drives& drives;
  const DiskSpace& disk_space;
  const Links& links;
  const FileTimes& file_times;
  const Environment& environment;
  const OsVersion& os_version;
  const ProgramStarter& programs;
  const Clock& clock;
  const ProcessMemory& memory;
  // Pauses of long work and of the program's loops.
  Sleeper& sleeper;
  // Timed waits on condition variables.
  TimedWaiter& waiter;
  // One-shot timers.
  Timers& timers;
};

// The real facilities of this machine.
Machine system_machine();

// Facilities to put in place of a machine's own; none: its own stays.
struct MachineChanges {
  const Registry* registry = nullptr;
  const ProcessList* processes = nullptr;
  const Drives* drives = nullptr;
  const Clock* clock = nullptr;
  Sleeper* sleeper = nullptr;
  TimedWaiter* waiter = nullptr;
  Timers* timers = nullptr;
};
// The machine with those facilities in place of its own (a narrowed process list, a test's
// hook around one facility).
Machine changed_machine(const Machine& m, const MachineChanges& changes);

}  // namespace vnk::platform
