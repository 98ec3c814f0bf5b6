// Live Editor copies: the search, the choice and the folder commands.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "app_state.hpp"

namespace vnk::app {

// A folder that holds Launcher.exe and FCLiveEditor.DLL (names compared ignoring ASCII case).
bool is_live_editor_dir(const std::filesystem::path& dir);
// The background search of start-up; stores its result in `scan` and wakes its waiters.
void detect_live_editors(std::shared_ptr<LeScanShared> scan, std::shared_ptr<std::mutex> scan_lock,
                         std::vector<PackPtr> packs);

}  // namespace vnk::app
