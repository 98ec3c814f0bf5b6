// An application for tests of the setup step. The threads setup starts run until the process
// ends and hold the application, so it is never freed; their sleeps never end, so none of
// them takes a step.
#pragma once

#include <vector>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "fake_clock.hpp"
#include "fake_hotkeys.hpp"
#include "fake_machine.hpp"
#include "support/recording_shell.hpp"

namespace vnk::fixtures {

struct SetupParts {
  app::AppState state;
  RecordingShell shell;
  platform::ParkedSleeper parked;
  platform::FakeMachine fake;
  platform::Machine machine = platform::changed_machine(fake.machine(), {.sleeper = &parked});
  platform::FakeHotKeyBoard hotkeys;
  app::App app{state, shell, app::Services{.machine = &machine}};
  explicit SetupParts(const platform::ProgramFolders& folders) : state(folders) {
    app.services.open_hotkeys = [this](platform::ThreadQueues& q, std::uint32_t id) {
      return std::make_unique<platform::FakeHotKeys>(hotkeys, q, id);
    };
  }
};

// A new application over the folders that lives as long as the process.
inline SetupParts& setup_parts(const platform::ProgramFolders& folders) {
  static auto* kept = new std::vector<SetupParts*>();
  kept->push_back(new SetupParts(folders));
  return *kept->back();
}

}  // namespace vnk::fixtures
