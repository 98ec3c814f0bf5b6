// Test program updated by the stand-in installer, through the program's own installer start and
// restart after it:
//   update <installer> <new file> <helper folder> <out file> <result file>
//     When this file is the new one already, writes its size to the out file and ends.
//     Otherwise starts the installer (new file, this file, result file) and arranges its own
//     start again after the installer, from a copy in the helper folder, then ends at once.
//   hold <milliseconds>: runs that long, keeping its file in use.
//   and the restart switch of the waiting copy.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/process_start.hpp"

namespace fs = std::filesystem;
using namespace vnk;

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(core::wide_to_utf8(argv[i]));
  if (args.size() > 1 && args[1] == platform::kRestartAfterInstallSwitch) return platform::run_restart_waiter(args);
  if (args.size() == 3 && args[1] == "hold") {
    ::Sleep(std::stoul(args[2]));
    return 0;
  }
  if (args.size() != 7 || args[1] != "update") return 2;
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  const fs::path installer = core::path_from_utf8(args[2]), fresh = core::path_from_utf8(args[3]);
  const fs::path helper = core::path_from_utf8(args[4]), out = core::path_from_utf8(args[5]);
  std::error_code ec;
  if (fs::file_size(self, ec) == fs::file_size(fresh, ec)) {
    return core::write_file_atomic(out, std::to_string(fs::file_size(self, ec))) ? 0 : 1;
  }
  auto started = platform::start_process(
      platform::system_process_starts(),
      {.program = installer, .args = {args[3], core::path_text(fs::path(self)), args[6]}, .working_dir = helper});
  if (!started) return 3;
  auto waits = platform::system_relauncher().after(*started, helper);
  if (!waits || !*waits) return 4;
  return 0;
}
