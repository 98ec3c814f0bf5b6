// What a command test's application is made of: fresh program folders, a scratch folder, the
// state, a recording shell and a fake machine. A harness derives from it and adds the App with
// the services it needs.
#pragma once

#include "program/app_state.hpp"
#include "fake_machine.hpp"
#include "support/rar_fixtures.hpp"
#include "support/recording_shell.hpp"
#include "test_env.hpp"

namespace vnk::fixtures {

struct AppParts {
  ScopedAppFolders env;
  test::ScratchDir dir;
  app::AppState state{env.folders()};
  RecordingShell shell;
  platform::FakeMachine fake;
  platform::Machine machine = fake.machine();
};

}  // namespace vnk::fixtures
