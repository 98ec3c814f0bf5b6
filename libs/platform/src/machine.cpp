#include "vnk/platform/machine.hpp"

namespace vnk::platform {

Machine system_machine() {
  return Machine{system_registry(),   system_process_list(), system_drives(),     system_disk_space(),
                 system_links(),      system_file_times(),   system_environment(), system_os_version(),
                 system_program_starter(), system_clock(),
                 system_process_memory()};
}

}  // namespace vnk::platform
