/*
 * Covers mod packs from the registry file up to the running program: reading and writing the list
 * of known, hidden and current packs, finding packs on disk, the commands that select, add and
 * remove them, and the status shown for the selected one. Most tests write small pack folders into
 * a scratch directory, send commands through PackHarness and then compare places that must agree:
 * the answer, the selected pack in the program's state, and the registry file. The last test
 * starts the built program as its own process and can check it just through replies and files.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

#include "app_parts.hpp"
#include "program/app_state.hpp"
#include "program/commands.hpp"
#include "program/error_log.hpp"
#include "fake_machine.hpp"
#include "packs/pack_registry.hpp"
#include "packs/pack_status.hpp"
#include "packs/packs.hpp"
#include "support/file_size_limit.hpp"
#include "support/game_tree.hpp"
#include "support/loopback_program.hpp"
#include "support/stray_process.hpp"
#include "support/recording_shell.hpp"
#include "command_call.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

using namespace vnk;
using namespace vnk::app;
namespace fs = std::filesystem;

namespace {

using fixtures::answer_error;
using fixtures::file_text;


// A pack with a code file. The code is what lets a pack be picked up from beside a known one
// without being registered, provided it also has mods, hence the default mod.
test::PackTree bundled(std::string code, std::vector<test::ModFile> mods = {{"a.fifamod", 9318658}}) {
  test::PackTree t;
  // The file ends in a newline, yet `pack_id` is later expected without it.
  t.ma_goi = code + "\n";
  t.mods = std::move(mods);
  return t;
}

// Packs made with pack() are folders next to each other in one directory, so a bundled one can
// turn up in a list although the test never registered it.
struct PackHarness : fixtures::AppParts {
  App app{state, shell, Services{&platform::system_command_starter(), &machine}};

  Answer call(const std::string& name, core::Json args = core::Json::object()) {
    return fixtures::call_command(app, name, std::move(args));
  }
  // For calls that must succeed. A failure is recorded with the command's name and a null value is
  // returned, so the test goes on.
  core::Json ok(const std::string& name, core::Json args = core::Json::object()) {
    auto a = call(name, std::move(args));
    EXPECT_TRUE(a.has_value()) << name << ": " << (a ? "" : a.error());
    return a ? *core::parse_json_strict(*a) : core::Json();
  }
  fs::path pack(const std::string& name, const test::PackTree& tree = {}) {
    test::write_pack_tree(dir / name, tree);
    return dir / name;
  }
  std::string registry_text() { return file_text(registry_path(env.folders())); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& p : collect_packs(state)) out.push_back(p->name);
    return out;
  }
  // Sets the selected pack in memory only; the registry file is not touched. Tests use this to
  // tell the two records apart.
  void select(const fs::path& root) { state.current_pack_slot.set(open_pack_at(root.string())); }
};


core::Json or_null_json(const std::optional<std::string>& s) { return s ? core::Json(*s) : core::Json(nullptr); }

}  // namespace

// ---- Registry file ----

TEST(PackRegistry, ParsesEveryAcceptedFormAndRefusesTheRest) {
  // Field order is packs, hidden, current, the same order as in the array form below.
  const Registry full{{"C:\\A", "D:\\B"}, {"E:\\C"}, "C:\\A"};
  // Three shapes are accepted: an object, an array of the three fields in order, and a flat list
  // of paths. Missing fields are empty and unknown keys are skipped, but `packs` given as null, a
  // repeated key, a byte order mark, a wrong type, a fourth array element or text after the value
  // refuses the whole file, shown by an empty `want`.
  struct Case {
    std::string bytes;
    std::optional<Registry> want;
  } cases[] = {
      {R"({"packs":["C:\\A","D:\\B"],"hidden":["E:\\C"],"current":"C:\\A"})", full},
      {" \r\n\t[[\"C:\\\\A\",\"D:\\\\B\"],[\"E:\\\\C\"],\"C:\\\\A\"]\n", full},
      {R"(["C:\\A","D:\\B"])", Registry{{"C:\\A", "D:\\B"}, {}, std::nullopt}},
      {R"({"current":null})", Registry{}},
      {"{}", Registry{}},
      {"[]", Registry{}},
      {R"([["x"]])", Registry{{"x"}, {}, std::nullopt}},
      {R"({"note":{"deep":[1,2.5,null]},"packs":["x"]})", Registry{{"x"}, {}, std::nullopt}},
      {R"({"packs":null})", std::nullopt},
      {R"({"packs":["a"],"packs":["b"]})", std::nullopt},
      {"\xEF\xBB\xBF{}", std::nullopt},
      {"", std::nullopt},
      {R"({"packs":[1]})", std::nullopt},
      {R"({"current":5})", std::nullopt},
      {R"([["a"],[],null,null])", std::nullopt},
      {"{} x", std::nullopt},
      {R"("C:\\A")", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_registry(c.bytes), c.want) << c.bytes;
}

// The exact text matters: two spaces of indent, empty lists on one line, an explicit null and no
// newline at the end. Quotes and backslashes are escaped, while Vietnamese letters stay as they
// are.
TEST(PackRegistry, WritesTheExactFileForm) {
  EXPECT_EQ(registry_file_text({{"C:\\Mods\\Bản \"1\"", "D:/x"}, {}, std::nullopt}),
            "{\n  \"packs\": [\n    \"C:\\\\Mods\\\\Bản \\\"1\\\"\",\n    \"D:/x\"\n  ],\n  \"hidden\": [],\n"
            "  \"current\": null\n}");
  EXPECT_EQ(registry_file_text({{}, {"h"}, "c"}), "{\n  \"packs\": [],\n  \"hidden\": [\n    \"h\"\n  ],\n  \"current\": \"c\"\n}");
}

TEST(PackRegistry, FirstRememberCreatesTheFileAndOldFormsAreRewritten) {
  fixtures::ScopedAppFolders env;
  // A missing file reads as an empty registry, not as an error.
  EXPECT_EQ(load_registry(env.folders()), Registry{});
  EXPECT_TRUE(remember_pack(env.folders(), "C:\\Mods\\Pack"));
  EXPECT_EQ(file_text(registry_path(env.folders())),
            "{\n  \"packs\": [\n    \"C:\\\\Mods\\\\Pack\"\n  ],\n  \"hidden\": [],\n  \"current\": \"C:\\\\Mods\\\\Pack\"\n}");
  EXPECT_EQ(std::distance(fs::directory_iterator(env.app_data()), fs::directory_iterator()), 1);  // no temporary left

  core::write_file(registry_path(env.folders()), R"({"extra":1,"packs":["a","b"]})");
  // "B/" removes "b", because paths are compared without regard to case or a trailing separator,
  // but it is stored as it was given. The rewrite keeps just the known fields, so `extra` is gone.
  EXPECT_TRUE(hide_pack(env.folders(), "B/"));
  EXPECT_EQ(load_registry(env.folders()), (Registry{{"a"}, {"B/"}, std::nullopt}));
  EXPECT_EQ(file_text(registry_path(env.folders())).find("extra"), std::string::npos);
}

TEST(PackRegistry, RememberAndHideCompareKeysAndKeepTheRules) {
  fixtures::ScopedAppFolders env;
  EXPECT_TRUE(save_packs_state(env.folders(), {{"c:\\mods\\pack", "C:/Mods/Other"}, {}, std::nullopt}));
  // The path is already known under another spelling: the list keeps the old spelling, while
  // `current` takes the new one.
  EXPECT_TRUE(remember_pack(env.folders(), "C:\\Mods\\Pack\\"));
  EXPECT_EQ(load_registry(env.folders()), (Registry{{"c:\\mods\\pack", "C:/Mods/Other"}, {}, "C:\\Mods\\Pack\\"}));
  // "/" and "\" are not unified.
  EXPECT_TRUE(remember_pack(env.folders(), "C:\\Mods\\Other"));
  EXPECT_EQ(load_registry(env.folders()).packs.size(), 3u);

  EXPECT_TRUE(hide_pack(env.folders(), "C:\\MODS\\PACK"));
  // The same key again, so `hidden` gets no second entry and keeps the first spelling. The entry
  // with forward slashes has a different key and stays in `packs`.
  EXPECT_TRUE(hide_pack(env.folders(), "c:\\mods\\pack\\"));
  Registry r = load_registry(env.folders());
  EXPECT_EQ(r.packs, (std::vector<std::string>{"C:/Mods/Other", "C:\\Mods\\Other"}));
  EXPECT_EQ(r.hidden, (std::vector<std::string>{"C:\\MODS\\PACK"}));
  EXPECT_EQ(r.current, "C:\\Mods\\Other");  // hiding leaves current alone

  // Remembering a hidden pack takes it out of `hidden`, appends it to the end of `packs` and makes
  // it current.
  EXPECT_TRUE(remember_pack(env.folders(), "c:\\Mods\\Pack"));
  r = load_registry(env.folders());
  EXPECT_TRUE(r.hidden.empty());
  EXPECT_EQ(r.packs.back(), "c:\\Mods\\Pack");
  EXPECT_EQ(r.current, "c:\\Mods\\Pack");

  // Clearing the current pack leaves both lists as they were.
  EXPECT_TRUE(set_registry_current(env.folders(), std::nullopt));
  EXPECT_EQ(load_registry(env.folders()).current, std::nullopt);
  EXPECT_EQ(load_registry(env.folders()).packs, r.packs);
}

TEST(PackRegistry, InvalidFileIsSetAsideBeforeItIsUsed) {
  fixtures::ScopedAppFolders env;
  // `+=` appends to the file name itself, where `/=` would make a folder of it.
  const fs::path bad = fs::path(registry_path(env.folders())) += ".bad";
  core::create_dirs(env.app_data());
  core::write_file(bad, "older bad");
  // JSON cut off in the middle, as a half-written file would be.
  const std::string cut = "{\"packs\": [\"C:\\\\A\"";
  core::write_file(registry_path(env.folders()), cut);
  // Loading alone already moves the file aside. Otherwise the next save would write over text that
  // a user might still recover.
  EXPECT_EQ(load_registry(env.folders()), Registry{});
  // Kept beside the earlier one, never over it, and named in the error log.
  EXPECT_EQ(file_text(bad), "older bad");
  EXPECT_EQ(file_text(fs::path(registry_path(env.folders())) += ".bad-2"), cut);
  EXPECT_FALSE(fs::exists(registry_path(env.folders())));
  EXPECT_NE(file_text(error_log_path(env.folders())).find("packs.json.bad-2"), std::string::npos);

  EXPECT_TRUE(remember_pack(env.folders(), "D:\\B"));
  EXPECT_EQ(load_registry(env.folders()).packs, std::vector<std::string>{"D:\\B"});

  // Nothing worth keeping: a file of blanks is simply replaced.
  core::write_file(registry_path(env.folders()), " \n");
  EXPECT_TRUE(hide_pack(env.folders(), "D:\\B"));
  EXPECT_FALSE(fs::exists(fs::path(registry_path(env.folders())) += ".bad-3"));
}

TEST(PackRegistry, FailedWriteLeavesTheOldFile) {
  fixtures::ScopedAppFolders env;
  EXPECT_TRUE(remember_pack(env.folders(), "C:\\A"));
  const std::string before = file_text(registry_path(env.folders()));
  {
    // Lives just for this block: the limit makes the write fail with EFBIG, and it must be gone
    // before the rest of the test goes on.
    test::FileSizeLimit full;  // as a full disk
    EXPECT_EQ(remember_pack(env.folders(), "C:\\B").error(), core::os_error_text(EFBIG));
  }
  EXPECT_EQ(file_text(registry_path(env.folders())), before);
  // One entry in the folder: the failed write has left no temporary file beside the registry.
  EXPECT_EQ(std::distance(fs::directory_iterator(env.app_data()), fs::directory_iterator()), 1);
}

// Remembering a pack loads the file, changes the list and saves it. If two threads could load the
// same list, the later save would drop the other's entry. 4 threads with 10 distinct names each
// must therefore leave 40 packs.
TEST(PackRegistry, ConcurrentChangesAreNeverLost) {
  fixtures::ScopedAppFolders env;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &env] {
      for (int i = 0; i < 10; ++i) EXPECT_TRUE(remember_pack(env.folders(), "P" + std::to_string(t) + "_" + std::to_string(i)));
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(load_registry(env.folders()).packs.size(), 40u);
  // The lock must be free once the threads are done. The try_lock takes it, so it has to be given
  // back for later tests.
  EXPECT_TRUE(registry_lock().try_lock());
  registry_lock().unlock();
}

TEST(PackRegistry, ListsComparedByKey) {
  std::vector<std::string> list{"C:\\A", "c:\\a\\", "C:\\B"};
  EXPECT_TRUE(contains_pack_path(list, "C:\\a"));
  // Removes both spellings of the same folder, not just the first one found.
  remove_pack_path(list, "c:\\A/");
  EXPECT_EQ(list, std::vector<std::string>{"C:\\B"});
}

// ---- Known packs, start-up pack, pack list ----

TEST(KnownPacks, EmptyRegistryGivesNothingAndWritesNothing) {
  PackHarness h;
  EXPECT_TRUE(collect_packs(h.state).empty());
  EXPECT_EQ(startup_pack(h.state, nullptr), nullptr);
  EXPECT_EQ(h.ok("list_packs"), core::Json::array());
  // Looking for packs must not create the file; it appears with the first change.
  EXPECT_FALSE(fs::exists(registry_path(h.env.folders())));
}

TEST(KnownPacks, DedupeHiddenSiblingsAndOrder) {
  PackHarness h;
  // Alpha and alpha have equal keys as siblings, so they live apart.
  fs::path beta = h.pack("beta"), alpha_u = h.pack("Alpha"), alpha_l = h.pack("x/alpha");
  fs::path hidden = h.pack("hidden", bundled("H"));
  h.pack("sib_plain");                        // no code: not taken from beside
  h.pack("sib_nomods", bundled("N", {}));     // code but no mods
  h.pack("sib_bundled", bundled("S"));        // taken
  h.pack(".dot", bundled("D"));               // never opened
  fs::path nested = h.dir / "deep";
  test::write_pack_tree(nested, {});          // registered through its Main folder
  // beta is listed twice and must come out once, and the hidden entry matches despite its trailing
  // slash. The pack in `deep` is registered by its Main folder alone and is not expected in the
  // result.
  EXPECT_TRUE(save_packs_state(h.env.folders(), {{beta.string(), beta.string() + "/", alpha_u.string(), alpha_l.string(), hidden.string(),
                     (nested / "Main").string()},
                    {hidden.string() + "/"},
                    std::nullopt}));
  EXPECT_EQ(h.names(), (std::vector<std::string>{"Alpha", "alpha", "beta", "sib_bundled"}));

  // The selected pack counts as a candidate; its siblings are scanned too.
  test::ScratchDir other;
  test::write_pack_tree(other / "Sel", {});
  test::write_pack_tree(other / "Near", bundled("Q"));
  // This pack is selected but not registered, and it lies in another directory, so "Near" can be
  // found only by looking beside it. The names are sorted without regard to case: byte order would
  // put "Near" and "Sel" ahead of "alpha".
  h.select(other / "Sel");
  EXPECT_EQ(h.names(), (std::vector<std::string>{"Alpha", "alpha", "beta", "Near", "Sel", "sib_bundled"}));
}

TEST(KnownPacks, StartupPackRules) {
  PackHarness h;
  fs::path a = h.pack("A"), b = h.pack("B");
  // Found from the command line: remembered and returned.
  PackPtr found = open_pack_at(b.string());
  // The very same object comes back, and the pack is recorded as known and current.
  EXPECT_EQ(startup_pack(h.state, found), found);
  EXPECT_EQ(load_registry(h.env.folders()), (Registry{{b.string()}, {}, b.string()}));

  // Otherwise, without writing: the registry's current one; a hidden current or one that no
  // longer opens is passed over for the first known pack.
  struct Case {
    // In the second row B is known, current and hidden, and hidden wins, so A is taken. In the
    // third row the current folder does not exist, so the first known pack, B, is taken.
    Registry reg;
    std::string want;
  } cases[] = {
      {{{a.string(), b.string()}, {}, b.string()}, "B"},
      {{{a.string(), b.string()}, {b.string()}, b.string()}, "A"},
      {{{b.string()}, {}, (h.dir / "gone").string()}, "B"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(save_packs_state(h.env.folders(), c.reg));
    const std::string before = h.registry_text();
    PackPtr chosen = startup_pack(h.state, nullptr);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->name, c.want);
    // Passing over an unusable current pack does not correct the file; the choice is just
    // returned.
    EXPECT_EQ(h.registry_text(), before);
  }
}

TEST(KnownPacks, ListEntriesAndCurrentFlags) {
  PackHarness h;
  test::PackTree fc26 = bundled("K");
  fc26.live_editor = true;
  // This file in the Mod Manager folder is what marks the tree as an FC 26 pack; without it the
  // pack counts as FC 27.
  fc26.mm_files["FIFA Mod Manager FC26.json"] = "{}";
  fs::path a = h.pack("A"), b = h.pack("B", fc26);
  EXPECT_TRUE(save_packs_state(h.env.folders(), {{a.string(), b.string()}, {}, std::nullopt}));
  core::Json want = core::Json::array({
      {{"bundled", false}, {"current", false}, {"game", "FC27"}, {"has_live_editor", false}, {"name", "A"}, {"root", a.string()}},
      {{"bundled", true}, {"current", false}, {"game", "FC26"}, {"has_live_editor", true}, {"name", "B"}, {"root", b.string()}},
  });
  EXPECT_EQ(h.ok("list_packs"), want);
  // The `current` flag follows the selection in memory: the registry still has no current pack
  // when the flag turns true.
  h.select(b);
  want[1]["current"] = true;
  EXPECT_EQ(core::json_compact(h.ok("list_packs")), core::json_compact(want));
}

// ---- Selection commands ----

TEST(PackCommands, SelectPack) {
  PackHarness h;
  // S is never registered. It can be selected further down because it has a code and mods and lies
  // beside a known pack.
  fs::path a = h.pack("A"), hidden = h.pack("H"), sib = h.pack("S", bundled("S"));
  EXPECT_TRUE(save_packs_state(h.env.folders(), {{a.string(), hidden.string()}, {hidden.string()}, std::nullopt}));

  const std::string before = h.registry_text();
  // The folder of the hidden pack still exists, but hidden packs are not offered, so the command
  // refuses it and leaves registry and selection alone.
  EXPECT_EQ(answer_error(h.call("select_pack", {{"root", hidden.string()}})),
            "Không tìm thấy bản Mod này nữa (có thể đã bị xoá hoặc đổi tên).");
  EXPECT_EQ(h.registry_text(), before);
  EXPECT_EQ(current_pack(h.state), nullptr);

  // A trailing slash in the request is accepted, and the answer and the registry use the pack's
  // own path.
  core::Json status = h.ok("select_pack", {{"root", a.string() + "/"}});
  EXPECT_EQ(status["pack"]["root"], a.string());
  EXPECT_EQ(current_pack(h.state)->root, a);
  EXPECT_EQ(load_registry(h.env.folders()).current, a.string());

  h.ok("select_pack", {{"root", sib.string()}});
  EXPECT_EQ(load_registry(h.env.folders()).packs, (std::vector<std::string>{a.string(), hidden.string(), sib.string()}));
  EXPECT_EQ(load_registry(h.env.folders()).current, sib.string());
}

TEST(PackCommands, SelectAndAddAreGatedRemoveIsNotStoppedByAnUpdate) {
  PackHarness h;
  fs::path a = h.pack("A"), b = h.pack("B");
  EXPECT_TRUE(save_packs_state(h.env.folders(), {{a.string(), b.string()}, {}, std::nullopt}));
  h.state.pending_update.set(UpdateInfo{true, "0.1.24", "0.1.25", std::nullopt, std::nullopt});
  h.state.import_running = true;
  // Both obstacles are in place here, and the answer names the update: it is checked before the
  // running import.
  EXPECT_EQ(answer_error(h.call("select_pack", {{"root", a.string()}})), kUpdateRequiredText);
  // Removing a pack ignores the pending update but not the import. Once the import flag is down,
  // the same call succeeds below.
  EXPECT_EQ(answer_error(h.call("remove_pack", {{"root", a.string()}})), kPackBusyText);
  h.state.import_running = false;
  EXPECT_EQ(answer_error(h.call("add_pack_folder", {{"path", a.string()}})), kUpdateRequiredText);
  EXPECT_EQ(h.ok("remove_pack", {{"root", a.string()}}).size(), 1u);
  EXPECT_EQ(current_pack(h.state), nullptr);
}

TEST(PackCommands, RemovePack) {
  PackHarness h;
  fs::path a = h.pack("A"), b = h.pack("B"), c = h.pack("C");
  EXPECT_TRUE(save_packs_state(h.env.folders(), {{a.string(), b.string(), c.string()}, {}, b.string()}));
  // Brings the selection in memory in line with the `current` just saved, as both are checked
  // after each removal.
  h.select(b);

  // Not the selected one: the rest is listed with unchanged flags.
  core::Json list = h.ok("remove_pack", {{"root", c.string()}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["current"], true);
  EXPECT_EQ(load_registry(h.env.folders()).hidden, std::vector<std::string>{c.string()});
  EXPECT_EQ(load_registry(h.env.folders()).current, b.string());

  // The selected one: the first remaining pack takes its place in both records.
  list = h.ok("remove_pack", {{"root", b.string() + "/"}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "A");
  EXPECT_EQ(list[0]["current"], true);
  EXPECT_EQ(current_pack(h.state)->root, a);
  EXPECT_EQ(load_registry(h.env.folders()).current, a.string());

  // The last one: no pack at all.
  EXPECT_EQ(h.ok("remove_pack", {{"root", a.string()}}), core::Json::array());
  EXPECT_EQ(current_pack(h.state), nullptr);
  EXPECT_EQ(load_registry(h.env.folders()).current, std::nullopt);
  EXPECT_EQ(h.ok("pack_info")["found"], false);

  // An unknown folder is recorded as hidden all the same.
  h.ok("remove_pack", {{"root", "D:\\Unknown"}});
  EXPECT_EQ(load_registry(h.env.folders()).hidden.back(), "D:\\Unknown");
  EXPECT_TRUE(fs::exists(a));  // nothing deleted
}

TEST(PackCommands, AddPackFolder) {
  PackHarness h;
  fs::path a = h.pack("A");
  // The user may point at the Main folder inside a pack; the pack's root is what gets recorded.
  core::Json answer = h.ok("add_pack_folder", {{"path", (a / "Main").string()}});
  EXPECT_EQ(answer["root"], a.string());
  EXPECT_EQ(answer["pack_info"]["pack"]["name"], "A");
  EXPECT_EQ(current_pack(h.state)->root, a);
  EXPECT_EQ(load_registry(h.env.folders()), (Registry{{a.string()}, {}, a.string()}));

  h.ok("remove_pack", {{"root", a.string()}});
  EXPECT_EQ(load_registry(h.env.folders()).hidden.size(), 1u);
  // Adding a hidden pack again is how it comes back: it leaves `hidden` and is known and current
  // once more.
  h.ok("add_pack_folder", {{"path", a.string()}});
  EXPECT_EQ(load_registry(h.env.folders()), (Registry{{a.string()}, {}, a.string()}));

  fs::create_directories(h.dir / "empty");
  // Taken so that the refused folder can be shown to change neither the registry nor the
  // selection.
  const std::string before = h.registry_text();
  EXPECT_EQ(answer_error(h.call("add_pack_folder", {{"path", (h.dir / "empty").string()}})),
            "Thư mục này không phải bản Mod Vantora (không thấy Main\\mm\\FIFA Mod Manager.exe bên trong).");
  EXPECT_EQ(h.registry_text(), before);
  EXPECT_EQ(current_pack(h.state)->root, a);
}

TEST(PackCommands, ARegistryThatCannotBeSavedIsAnsweredAndChangesNothing) {
  PackHarness h;
  const fs::path a = h.pack("A"), b = h.pack("B");
  h.ok("add_pack_folder", {{"path", a.string()}});
  // The second add makes B current, which gives the failing commands below a selection to leave
  // alone.
  h.ok("add_pack_folder", {{"path", b.string()}});
  const std::string before = h.registry_text();
  const PackPtr selected = current_pack(h.state);
  ASSERT_EQ(selected->root, b);
  // Each command here has to save the registry, including one that removes the selected pack. The
  // selection may change only after the save has worked, or memory and file would disagree until
  // the next start.
  struct Case {
    const char* command;
    core::Json args;
  } cases[] = {
      {"add_pack_folder", {{"path", a.string()}}},
      {"select_pack", {{"root", a.string()}}},
      {"remove_pack", {{"root", b.string()}}},
      {"remove_pack", {{"root", a.string()}}},
  };
  for (const Case& c : cases) {
    Answer answer;
    {
      // Ends before the checks, so that just the command itself runs under the limit.
      test::FileSizeLimit full;  // as a full disk
      answer = h.call(c.command, c.args);
    }
    EXPECT_EQ(answer_error(answer), core::os_error_text(EFBIG)) << c.command;
    // Compares pointers: the selected pack must be the same object, not a reopened equal one.
    EXPECT_EQ(current_pack(h.state), selected) << c.command;
    EXPECT_EQ(h.registry_text(), before) << c.command;
  }
}

TEST(PackCommands, CancelImportOnlyRaisesTheFlag) {
  PackHarness h;
  EXPECT_EQ(h.call("cancel_import").value_or("?"), "null");
  // No import is running here; the command raises the flag regardless and answers null.
  EXPECT_TRUE(h.state.import_cancel.load());
}

// ---- Pack status ----

TEST(PackStatus, NoPackForm) {
  PackHarness h;
  // The whole answer is compared as text. Without a pack it has six keys; `compat` and
  // `display_mode` are absent.
  EXPECT_EQ(h.call("pack_info").value_or("?"),
            "{\"checks\":[{\"id\":\"pack\",\"level\":\"error\",\"message\":\"Chưa có bản Mod nào. Bấm Thêm bản Mod rồi "
            "chọn file RAR vừa tải ở vantora.vn.\"}],\"found\":false,\"game_version\":null,\"live_editor\":null,"
            "\"live_editor_count\":0,\"pack\":null}");
}

TEST(PackStatus, PackObjectWithoutGameOrLiveEditor) {
  PackHarness h;
  // The mods are given out of order, and one has no build, to show that the list is sorted by name
  // and still includes a mod whose build cannot be read.
  test::PackTree t = bundled("P1", {{"b.fifamod", 9326777}, {"a.fifamod", std::nullopt}});
  t.squads = {"squads20250101", "Squads_x"};
  // The part of the folder name after "#" becomes `game_tu`, here "1.2.1".
  fs::path root = h.pack("Goi #1.2.1", t);
  h.select(root);
  core::Json s = pack_info(h.state, h.machine);
  EXPECT_EQ(s["found"], true);
  std::vector<std::string> checks;
  for (const auto& c : s["checks"]) checks.push_back(c["id"].get<std::string>() + ":" + c["level"].get<std::string>());
  // The order of the checks is part of the expectation, as they are compared as a list.
  EXPECT_EQ(checks, (std::vector<std::string>{"mod_manager_running:ok", "mod_manager_exe:ok", "live_editor:warn",
                                               "mod_library:warn", "game_running:ok", "game_dir:warn", "squads_crc:warn"}));
  EXPECT_EQ(s["live_editor"], nullptr);
  EXPECT_EQ(s["live_editor_count"], 0);
  EXPECT_EQ(s["game_version"], nullptr);
  EXPECT_EQ(s["display_mode"], nullptr);  // no fcsetup.ini
  const core::Json& p = s["pack"];
  EXPECT_EQ(p["bundled"], true);
  EXPECT_EQ(p["game"], "FC27");
  EXPECT_EQ(p["game_tu"], "1.2.1");
  EXPECT_EQ(p["pack_id"], "P1");
  EXPECT_EQ(p["mods"], core::Json::parse(R"([{"name":"a.fifamod","size":9},{"name":"b.fifamod","size":23}])"));
  // Plain byte order: a capital S comes before a small one. Sorted without regard to case, the
  // digit would come before the underscore and the two would swap.
  EXPECT_EQ(p["squads"], core::Json::parse(R"(["Squads_x","squads20250101"])"));
  EXPECT_EQ(s.size(), 8u);
}

TEST(PackStatus, ModBuildHeaders) {
  test::ScratchDir d;
  // A build is accepted from 1000000 to 99999999, both ends included. The other rows vary one
  // thing at a time: the format number, a name one letter too long (52 against 51), a file one
  // byte too short (19 against 20), and a wrong signature.
  struct Case {
    std::string bytes;
    std::optional<std::uint32_t> build;
  } cases[] = {
      {test::mod_file_bytes(9318658), 9318658},
      {test::mod_file_bytes(1000000), 1000000},
      {test::mod_file_bytes(99999999), 99999999},
      {test::mod_file_bytes(999999), std::nullopt},
      {test::mod_file_bytes(100000000), std::nullopt},
      {test::mod_file_bytes(9318658, 1), std::nullopt},
      {test::mod_file_bytes(9318658, 2, std::string(51, 'n'), ""), 9318658},
      {test::mod_file_bytes(9318658, 2, std::string(52, 'n'), ""), std::nullopt},
      {test::mod_file_bytes(9318658, 2, "", "").substr(0, 13) + "xxxxxx", std::nullopt},  // 19 bytes
      {test::mod_file_bytes(9318658, 2, "", "") + "1234567", 9318658},                    // 20 bytes
      {"XETM" + test::mod_file_bytes(9318658).substr(4), std::nullopt},
  };
  int i = 0;
  for (const auto& c : cases) {
    fs::path f = d / ("m" + std::to_string(i++));
    test::write_bytes(f, c.bytes);
    EXPECT_EQ(read_mod_build(f), c.build) << i;
  }
  EXPECT_EQ(read_mod_build(d / "missing"), std::nullopt);
}

TEST(PackStatus, GameBuildFromVersion) {
  // The build is the third part of the version. One leading plus sign is accepted; a second one, a
  // minus sign or a blank is not. 4294967296 is 2^32 and does not fit the type. Unlike in mod
  // files, 1000000 itself is refused here and 1000001 is the first value taken.
  struct Case {
    std::string version;
    std::optional<std::uint32_t> build;
  } cases[] = {{"1.0.9318658.0", 9318658}, {"1.0.123.0", std::nullopt},   {"1.0", std::nullopt},
               {"1.0.+9318658.0", 9318658}, {"1.0.1000000", std::nullopt}, {"1.0.1000001", 1000001},
               {"1.0.4294967296", std::nullopt}, {"1.0.-9318658", std::nullopt}, {"1.0.93 18658", std::nullopt},
               {"1.0.++9318658", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(game_build_from_version(c.version), c.build) << c.version;
}

TEST(PackStatus, CompatibilityTable) {
  struct Case {
    std::string name;
    std::vector<std::optional<std::uint32_t>> mods;
    std::optional<std::string> game_version;  // the executable's ProductVersion text
    std::optional<std::string> installer;
    std::string status;
    core::Json pack_build, game_build, game_label, pack_label;
    std::size_t older;
  } cases[] = {
      {"ok", {9318658, 9326777}, "1.0.9326777.0", "1.0.999.1", "ok", 9326777, 9326777, "TU 1.2.1", "TU 1.2.1", 1},
      {"game_old", {9383086}, "1.0.9326777.0", std::nullopt, "game_old", 9383086, 9326777, "TU 1.2.1", "TU 1.3.0", 0},
      {"mod_old", {9318658}, "1.0.9326777.0", "1.0.140.25370", "mod_old", 9318658, 9326777, "TU 1.0.0", "TU 1.2.0", 0},
      {"no game", {9318658, 1}, std::nullopt, std::nullopt, "unknown", 9318658, nullptr, nullptr, "TU 1.2.0", 0},
      {"no mods #5", {}, "1.0.9326777.0", std::nullopt, "unknown", nullptr, 9326777, "TU 1.2.1", "TU 5", 0},
      {"small game", {9318658}, "1.0.140.25370", "1.0.140.25370", "unknown", 9318658, nullptr, "TU 1.0.0", "TU 1.2.0", 0},
  };
  for (const auto& c : cases) {
    PackHarness h;
    std::vector<test::ModFile> mods;
    // In the table a 1 stands for a mod without a readable build, since a real build is never that
    // small.
    for (std::size_t i = 0; i < c.mods.size(); ++i)
      mods.push_back({"m" + std::to_string(i) + ".fifamod", c.mods[i] == 1 ? std::nullopt : c.mods[i]});
    // The row's name is also the folder's name. That matters for "no mods #5": with no build to go
    // by, the label "TU 5" comes from the name.
    fs::path root = h.pack(c.name, bundled("P", mods));
    if (c.game_version) {
      test::GameInstallTree g;
      g.exe_version = test::version_info({1, 0, 0, 0}, {1, 0, 0, 0}, u"", core::utf8_to_u16(*c.game_version));
      g.installer_version = c.installer;
      test::write_game_install(h.dir / "game", g);
      h.fake.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", (h.dir / "game").string());
    }
    h.select(root);
    core::Json s = pack_info(h.state, h.machine);
    const core::Json& compat = s["compat"];
    EXPECT_EQ(compat["status"], c.status) << c.name;
    // Mods without a readable build are left out of the `checked` count.
    std::size_t checked = 0;
    for (const auto& m : mods) checked += m.build.has_value();
    EXPECT_EQ(compat["checked"], checked) << c.name;
    EXPECT_EQ(compat["pack_build"], c.pack_build) << c.name;
    EXPECT_EQ(compat["game_build"], c.game_build) << c.name;
    EXPECT_EQ(compat["game_label"], c.game_label) << c.name;
    EXPECT_EQ(compat["pack_label"], c.pack_label) << c.name;
    // The installer version is reported just when a game was found; otherwise it is null.
    EXPECT_EQ(compat["installer_version"], c.game_version ? or_null_json(c.installer) : core::Json(nullptr)) << c.name;
    EXPECT_EQ(compat["older_mods_in_pack"].size(), c.older) << c.name;
    if (c.older) {
      EXPECT_EQ(compat["older_mods_in_pack"][0],
                core::Json::parse(R"({"build":9318658,"label":"TU 1.2.0","name":"m0.fifamod"})"));
    }
    EXPECT_EQ(s["game_version"], c.game_version ? core::Json(*c.game_version) : core::Json(nullptr)) << c.name;
  }
}

TEST(PackStatus, GameVersionFallsBackToTheFixedNumbers) {
  PackHarness h;
  test::GameInstallTree g;
  // No version texts this time, so the second group of fixed numbers is the source of
  // 1.0.140.25370.
  g.exe_version = test::version_info({1, 0, 0, 0}, {1, 0, 140, 25370});
  test::write_game_install(h.dir / "game", g);
  // The game folder is found through Live Editor's key here, and the blanks around the path must
  // be trimmed for it to open.
  h.fake.registry.set("HKLM\\SOFTWARE\\Live Editor\\FC 27", "Game Dir", "  " + (h.dir / "game").string() + " ");
  h.select(h.pack("A"));
  core::Json s = pack_info(h.state, h.machine);
  EXPECT_EQ(s["game_version"], "1.0.140.25370");
  EXPECT_EQ(s["compat"]["installer_version"], "1.0.140.25370");
  EXPECT_EQ(s["compat"]["game_label"], "TU 1.0.0");
}

TEST(PackStatus, DownloadAddressFromUrlFiles) {
  const std::string root = "https://vantora.vn/";
  EXPECT_EQ(site_root_url(), root);
  // The extension may be in capitals, but the key must be exactly "URL", with blanks around it
  // allowed. Just the first such line of a file counts, while a file with a foreign address does
  // not stop the next file from being read. A name that is nothing but ".url" has no extension,
  // and a host that merely begins with the site's name is refused.
  struct Case {
    std::map<std::string, std::string> files;
    std::string want;
  } cases[] = {
      {{}, root},
      {{{"a.url", "[InternetShortcut]\r\nURL=https://other.example/x\r\n"}, {"b.URL", "  URL= https://vantora.vn/goi/1 \n"}},
       "https://vantora.vn/goi/1"},
      {{{"a.url", "URL=https://vantora.vn\n"}}, "https://vantora.vn"},
      {{{"a.url", "URL=https://vantora.vn/\n"}}, root},  // only the root itself: not longer than it
      {{{"a.url", "URL=https://vantora.vn/\"x\n"}}, root},
      {{{"a.url", "url=https://vantora.vn/a\n"}}, root},
      {{{"a.url", "URL=https://other.example/\nURL=https://vantora.vn/a\n"}}, root},
      {{{"a.txt", "URL=https://vantora.vn/a\n"}, {".url", "URL=https://vantora.vn/b\n"}}, root},
      {{{"a.url", "URL=https://vantora.vn.evil.example/a\n"}}, root},
      {{{"a.url", "\xFF URL=https://vantora.vn/a\n"}}, root},
  };
  for (const auto& c : cases) {
    test::ScratchDir d;
    fs::create_directories(d.path());
    for (const auto& [name, text] : c.files) test::write_bytes(d / name, text);
    EXPECT_EQ(pack_download_url(d.path()), c.want) << (c.files.empty() ? "" : c.files.begin()->second);
  }
  // A folder that cannot be read gives the site's root, the same as a folder without shortcuts.
  EXPECT_EQ(pack_download_url("/nonexistent/folder"), root);
}

TEST(PackStatus, DisplayModeFollowsTheGameSettingsFile) {
  // FULLSCREEN must be present and a number, or the mode is null even with the borderless line
  // set. Given that, a borderless value of 1 gives "borderless", a FULLSCREEN of 1 gives
  // "fullscreen" and the rest is "windowed", so a FULLSCREEN of 2 ends up there. One byte that is
  // not UTF-8 voids the whole file.
  struct Case {
    std::string ini;
    core::Json want;
  } cases[] = {
      {"FULLSCREEN = 0\r\nWINDOWED_BORDERLESS = 1\r\n", "borderless"},
      {"FULLSCREEN = 1\n", "fullscreen"},
      {"FULLSCREEN = 0\nWINDOWED_BORDERLESS = 0\n", "windowed"},
      {"FULLSCREEN = 2\n", "windowed"},
      {"WINDOWED_BORDERLESS = 1\n", nullptr},
      {"FULLSCREEN = yes\nWINDOWED_BORDERLESS = 1\n", nullptr},
      {"FULLSCREEN = 1\n\xFF\n", nullptr},  // not UTF-8
  };
  for (const auto& c : cases) {
    PackHarness h;
    test::write_bytes(h.env.root() / "EA SPORTS FC 27" / "fcsetup.ini", c.ini);
    h.select(h.pack("A"));
    EXPECT_EQ(pack_info(h.state, h.machine)["display_mode"], c.want) << c.ini;
  }
  // An FC 26 pack has no display mode, whatever its file says.
  PackHarness h;
  test::write_bytes(h.env.root() / "EA SPORTS FC 26" / "fcsetup.ini", "FULLSCREEN = 1\n");
  test::PackTree fc26;
  fc26.mm_files["FIFA Mod Manager FC26.json"] = "{}";
  h.select(h.pack("B", fc26));
  EXPECT_EQ(pack_info(h.state, h.machine)["display_mode"], nullptr);
}

// ---- The program, driven over the loopback host ----

TEST(PackProgram, PackCommandsOverTheLoopbackHost) {
  fixtures::ScopedAppFolders env;
  test::ScratchDir dir;
  test::PackTree a = bundled("P1", {{"x.fifamod", 9318658}, {"y.fifamod", 9326777}});
  a.squads = {"squads20250101"};
  test::write_pack_tree(dir / "A", a);
  test::write_pack_tree(dir / "B", bundled("P2"));
  test::write_bytes(env.root() / "EA SPORTS FC 27" / "fcsetup.ini", "[x]\r\nFULLSCREEN = 1\r\n");
  const std::string ra = (dir / "A").string(), rb = (dir / "B").string();

  // A game of another program on the machine is not this test's: the program started here
  // does not see it.
  fs::create_directories(dir / "stray");
  const test::StrayProcess stray(dir / "stray" / "fc27.exe");
  // Without this check the test would pass for the wrong reason whenever the other process failed
  // to start.
  ASSERT_TRUE(stray.running());

  test::LoopbackProgram p(std::string(VNK_BINARY_DIR) + "/app/vantora", env.root(),
                          {{"VNK_PACK", ra}, {"VNK_REGISTRY_FILE", ""}});
  ASSERT_TRUE(p.started()) << p.address();
  // Notes a status other than 200 together with the reply text, and yields a null value if the
  // body is not JSON.
  auto json = [](const test::LoopbackProgram::Reply& r) {
    EXPECT_EQ(r.status, 200) << r.body;
    return core::parse_json_strict(r.body).value_or(core::Json());
  };
  // Reads the file anew at each call, because the program in the other process rewrites it between
  // the checks.
  auto registry = [&] { return parse_registry(file_text(env.root() / "vn.vantora.app" / "packs.json")); };

  core::Json info = json(p.call("pack_info"));
  EXPECT_EQ(info["found"], true);
  EXPECT_EQ(info["display_mode"], "fullscreen");
  EXPECT_EQ(info["pack"]["name"], "A");
  EXPECT_EQ(info["pack"]["game"], "FC27");
  EXPECT_EQ(info["pack"]["pack_id"], "P1");
  EXPECT_EQ(info["pack"]["mods"].size(), 2u);
  EXPECT_EQ(info["pack"]["squads"], core::Json::array({"squads20250101"}));
  EXPECT_EQ(info["compat"]["pack_build"], 9326777);
  // Starting with a given pack has already recorded it as known and current, before any command
  // was sent to change it.
  EXPECT_EQ(registry(), (Registry{{ra}, {}, ra}));

  core::Json list = json(p.call("list_packs"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["current"], true);
  // B was never registered; it is listed because it has a code and mods and lies beside A.
  EXPECT_EQ(list[1]["root"], rb);

  EXPECT_EQ(json(p.call("select_pack", core::Json{{"root", rb}}.dump()))["pack"]["name"], "B");
  EXPECT_EQ(registry(), (Registry{{ra, rb}, {}, rb}));
  EXPECT_EQ(json(p.call("remove_pack", core::Json{{"root", ra}}.dump())).size(), 1u);
  // A moves from `packs` to `hidden`, and `current` stays at B, since A was not the selected pack.
  EXPECT_EQ(registry(), (Registry{{rb}, {ra}, rb}));
  EXPECT_EQ(json(p.call("add_pack_folder", core::Json{{"path", ra + "/Main"}}.dump()))["root"], ra);
  // A comes back at the end of the list, behind B, and is current again although the Main folder
  // was given.
  EXPECT_EQ(registry(), (Registry{{rb, ra}, {}, ra}));
  // The directory that holds the packs is not a pack itself, and a refused command is answered
  // with status 400.
  auto refused = p.call("add_pack_folder", core::Json{{"path", dir.path().string()}}.dump());
  EXPECT_EQ(refused.status, 400);

  // The fix adds the borderless line and leaves FULLSCREEN at 1; with both set to 1 the mode reads
  // as borderless. The line endings of the file are kept.
  EXPECT_EQ(json(p.call("fix_display_mode"))["display_mode"], "borderless");
  EXPECT_EQ(file_text(env.root() / "EA SPORTS FC 27" / "fcsetup.ini"),
            "[x]\r\nFULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 1\r\n");
  // Before the change the settings file must have been saved once, with its old bytes.
  std::size_t backups = 0;
  for (const auto& e : fs::directory_iterator(env.root() / "vn.vantora.app" / "sao_luu")) {
    EXPECT_EQ(file_text(e.path()), "[x]\r\nFULLSCREEN = 1\r\n");
    ++backups;
  }
  EXPECT_EQ(backups, 1u);

  p.call("exit_app");
  // The command must end the process in an orderly way, with exit code 0.
  EXPECT_EQ(p.wait_exit(), 0);
}
