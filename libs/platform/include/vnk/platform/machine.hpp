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

namespace vnk::platform {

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
};

// The real facilities of this machine.
Machine system_machine();

}  // namespace vnk::platform
