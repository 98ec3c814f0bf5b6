/*
 * Recognises a Live Editor folder by its two files and completes the start-up search without
 * looking for copies; the folder commands answer with not_available().
 */
#include "le_pick.hpp"

#include "commands.hpp"
#include "vnk/core/text.hpp"

namespace vnk::app {

bool is_live_editor_dir(const std::filesystem::path& dir) {
  bool launcher = false, dll = false;
  std::error_code ec;
  // With `ec` a folder that cannot be opened gives false instead of an exception.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    launcher = launcher || core::ascii_iequals(name, "Launcher.exe");
    dll = dll || core::ascii_iequals(name, "FCLiveEditor.DLL");
  }
  return launcher && dll;
}

// Searching for Live Editor copies is not part of this build yet: the search finds none.
void detect_live_editors(std::shared_ptr<LeScanShared> scan, std::shared_ptr<std::mutex> scan_lock,
                         std::vector<PackPtr>) {
  std::lock_guard whole(*scan_lock);
  {
    // The flags change under the lock, so a waiter that checks them under `m` cannot miss the
    // wake-up that follows.
    std::lock_guard l(scan->m);
    scan->scan.running = false;
    scan->scan.done = true;
  }
  scan->cv.notify_all();
}

Answer cmd_list_live_editors(App&, const core::Json&) { return not_available(); }
Answer cmd_pick_live_editor_folder(App&, const core::Json&) { return not_available(); }
Answer cmd_forget_live_editor_folder(App&, const core::Json&) { return not_available(); }

}  // namespace vnk::app
