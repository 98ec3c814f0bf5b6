// Every facility faked, bundled as a Machine. Nothing of the real machine is read, and nothing
// waits on wall time.
#pragma once

#include "fake_clock.hpp"
#include "fake_disk_space.hpp"
#include "fake_drives.hpp"
#include "fake_environment.hpp"
#include "fake_file_times.hpp"
#include "fake_links.hpp"
#include "fake_os_version.hpp"
#include "fake_process_list.hpp"
#include "fake_process_memory.hpp"
#include "fake_program_starter.hpp"
#include "fake_registry.hpp"
#include "fake_timed_waiter.hpp"
#include "fake_timers.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::platform {

struct FakeMachine {
  FakeRegistry registry;
  FakeProcessList processes;
  FakeDrives drives;
  FakeDiskSpace disk_space;
  FakeLinks links;
  FakeFileTimes file_times;
  FakeEnvironment environment;
  FakeOsVersion os_version;
  FakeProgramStarter programs;
  FakeClock clock;
  FakeProcessMemory memory;
  FakeTimedWaiter waiter{clock};
  FakeTimers timers;

  // Its sleeper is the fake clock: a sleep moves the clock on.
  Machine machine() {
    return Machine{registry, processes, drives, disk_space, links, file_times, environment,
                   os_version, programs, clock, memory, clock, waiter, timers};
  }
};

}  // namespace vnk::platform
