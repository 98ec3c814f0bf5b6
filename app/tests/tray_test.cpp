/*
 * Checks the tray that app_setup hands to the shell, then calls its click handler directly and
 * compares the recorded window steps.
 */
#include <gtest/gtest.h>

#include "program/app_config.hpp"
#include "program/app_state.hpp"
#include "support/recording_shell.hpp"
#include "program/setup.hpp"
#include "setup_parts.hpp"
#include "test_env.hpp"

using namespace vnk;
using namespace vnk::app;

// The tray as setup builds it: its text and items, and a primary click that brings the
// main window back.
TEST(Setup, TrayItemsAndPrimaryClick) {
  fixtures::ScopedAppFolders env;
  fixtures::SetupParts& parts = fixtures::setup_parts(env.folders());
  fixtures::RecordingShell& shell = parts.shell;
  // Starts hidden, so the visibility check at the end can pass only if something showed the
  // window.
  shell.windows["main"] = {false, 1180, 760};
  App& app = parts.app;
  AppConfig config = build_context(SiteConfig{});
  app_setup(app, config, false);
  ASSERT_TRUE(shell.tray);
  EXPECT_EQ(shell.tray->tooltip, "Vantora");
  ASSERT_EQ(shell.tray->items.size(), 2u);
  EXPECT_EQ(shell.tray->items[0].id, "open");
  EXPECT_EQ(shell.tray->items[0].label, "Mở Vantora");
  EXPECT_EQ(shell.tray->items[1].id, "quit");
  EXPECT_EQ(shell.tray->items[1].label, "Thoát");
  // Setup records its own steps, which would otherwise come before the click's three in the exact
  // comparison.
  shell.log.clear();
  shell.tray->on_left_click();
  EXPECT_EQ(shell.log, (std::vector<std::string>{"show main", "unminimize main", "focus main"}));
  EXPECT_TRUE(shell.window_visible("main"));
  EXPECT_TRUE(shell.exit_codes.empty());
}
