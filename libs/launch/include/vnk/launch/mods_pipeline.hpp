// Opening a pack for play in nine reported steps: guard, squads, library, mods, hashes,
// profile, Live Editor configuration, Live Editor, FIFA Mod Manager; and the steps and the
// report the run answers.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/launch/pack.hpp"
#include "vnk/platform/machine.hpp"

namespace vnk::launch {

namespace fs = std::filesystem;

enum class StepStatus { Done, Skipped, Warn, Error };

struct LaunchStep {
  std::string id;
  std::string title;
  StepStatus status = StepStatus::Done;
  std::string detail;
  friend bool operator==(const LaunchStep&, const LaunchStep&) = default;
};

// {id, title, status, detail} in this order, status "done", "skipped", "warn" or "error": the
// launch-step event's payload, and with sorted keys an entry of the report's steps.
core::OrderedJson launch_step_json(const LaunchStep& step);

struct LaunchReport {
  std::vector<LaunchStep> steps;
  std::vector<std::string> warnings;
  std::vector<fs::path> launched;
};

// Called once per finished step, on the thread of the run, before the next step starts.
using StepCallback = std::function<void(const LaunchStep&)>;

// {launched, steps: [{detail, id, status, title}], warnings} with sorted keys. Fails when a
// launched path is not valid Unicode.
std::expected<core::Json, std::string> serialize_launch_report(const LaunchReport& report);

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
