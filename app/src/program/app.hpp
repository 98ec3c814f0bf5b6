// The application handle: the shared state, the shell it runs in and the system services.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "overlay/live.hpp"
#include "program/site_config.hpp"
#include "vnk/platform/command_starter.hpp"
#include "vnk/platform/desktop.hpp"
#include "vnk/platform/gamepads.hpp"
#include "vnk/platform/hotkeys.hpp"
#include "vnk/platform/key_injector.hpp"
#include "vnk/platform/machine.hpp"
#include "vnk/platform/process_start.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

struct AppState;

// The system facilities the commands use; tests put fakes here.
struct Services {
  platform::CommandStarter* starter = &platform::system_command_starter();
  // Registry, processes, drives, clock, sleeper, timed waits, timers and the machine's other
  // facilities: the program's machine, built once at start-up (ProgramMachine), or a test's.
  const platform::Machine* machine = nullptr;
  // Top-level windows, the foreground and the monitors (the overlay watcher).
  const platform::Desktop* desktop = &platform::system_desktop();
  // Ends the process at once: the last resort when an orderly exit did not happen.
  std::function<void(int)> end_process = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  // The hot keys of the hot-key thread, over its message queue.
  std::function<std::unique_ptr<platform::HotKeys>(platform::ThreadQueues&, std::uint32_t)> open_hotkeys =
      platform::open_thread_hotkeys;
  // Key presses the pad thread sends (F24).
  platform::KeyInjector* keys = &platform::system_key_injector();
  // The pads of the pad thread: evdev slots and the hidraw reports of Sony's pads.
  std::function<std::unique_ptr<platform::Gamepads>()> open_gamepads = [] {
    return platform::open_gamepads("/dev", "/sys", 0x054C);
  };
  // The maker's site: the update feed and the web mod list.
  SiteConfig site = machine ? site_config(machine->environment) : SiteConfig{};
  // The update's installer (the shell's start when it needs elevation), and the program's start
  // again once the installer has ended.
  const platform::ProcessStarts* process_starts = &platform::system_process_starts();
  const platform::Relauncher* relauncher = &platform::system_relauncher();
  // The longest that one read of the running game takes.
  std::chrono::milliseconds live_read_budget = kLiveReadBudget;
};

struct App {
  AppState& state;
  shell::Shell& shell;
  Services services{};
  // The clean-up once an installer has started: releases the single-instance guard.
  std::function<void()> exit_cleanup = [] {};
};

}  // namespace vnk::app
