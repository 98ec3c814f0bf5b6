// Opening a pack for play in nine reported steps: guard, squads, library, mods, hashes,
// profile, Live Editor configuration, Live Editor, FIFA Mod Manager.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "vnk/launch/mods.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

struct LaunchOptions {
  // The Live Editor folder chosen for this run; none: the pack's own le folder.
  std::optional<fs::path> live_editor_dir;
  bool dry_run = false;
};

// What the run needs of the machine and of the Live Editor side.
struct LaunchContext {
  const platform::Machine& machine;
  // Live Editor's data folder for the pack's edition (where le_config.json lives).
  fs::path le_data_dir;
  // The launcher Live Editor starts from in a folder, when there is one.
  std::function<std::optional<fs::path>(const fs::path& dir)> launcher_in_dir;
};

// Runs the steps in order, handing each to `on_step` as it ends. Only the guard stops the run.
// A dry run reports what it would do and changes and starts nothing.
LaunchReport launch_pack(const PackInfo& pack, bool skip_le, const LaunchOptions& options, const StepCallback& on_step,
                         const LaunchContext& context);

}  // namespace vnk::launch
