// The program's folders for a benchmark: made from a LOCALAPPDATA as start-up makes them.
#pragma once

#include <filesystem>

#include "fake_environment.hpp"
#include "program/settings.hpp"

namespace vnk::bench {

inline platform::ProgramFolders app_folders_under(const std::filesystem::path& local_app_data) {
  platform::FakeEnvironment env;
  env.set("LOCALAPPDATA", local_app_data.string());
  return app::app_program_folders(env);
}

}  // namespace vnk::bench
