/*
 * Runs the platform services against the real Linux system, and uses in-memory fakes where a test
 * needs a process tree, an environment or a machine of its own making. The tests that touch files
 * work in a scratch folder of their own, while the process environment is shared by them all.
 * VNK_REGISTRY_FILE and VNK_EXE_RUNNER steer the registry and the program starter at the time of
 * the call, so a test that sets one has to clear or restore it before it ends. Failures are
 * compared down to the system's error text and number.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "fake_machine.hpp"
#include "support/game_tree.hpp"
#include "support/read_pipe.hpp"
#include "vnk/core/files.hpp"
#include "vnk/platform/machine.hpp"
#include "vnk/platform/program_folders.hpp"

using namespace vnk::platform;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& f, std::string_view bytes) { vnk::test::write_bytes(f, bytes); }

}  // namespace

TEST(Registry, CanonicalKeys) {
  EXPECT_EQ(canonical_registry_key("HKLM\\SOFTWARE\\EA Sports"), "HKEY_LOCAL_MACHINE\\SOFTWARE\\EA Sports");
  EXPECT_EQ(canonical_registry_key("hkcu\\\\Software\\X\\"), "HKEY_CURRENT_USER\\Software\\X");
  EXPECT_EQ(canonical_registry_key("HKEY_USERS"), "HKEY_USERS");
  EXPECT_EQ(canonical_registry_key("HKXX\\Software"), std::nullopt);
  EXPECT_EQ(canonical_registry_key(""), std::nullopt);
}

// The JSON type decides the registry type: 26 fits in 32 bits and becomes a dword, while
// 4294967296 is 2^32, one too large, and becomes a qword. A negative number, an object or a list
// that is not all strings has no counterpart and is left out. Text that is malformed or not an
// object at the top gives an empty registry.
TEST(Registry, JsonStandInTypesAndLookups) {
  MemoryRegistry r = registry_from_json(R"({
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\EA Sports\\EA SPORTS FC 26": {
      "Install Dir": "D:\\Games\\FC 26", "Version": 26, "Big": 4294967296, "List": ["a", "b"],
      "Negative": -1, "Object": {}, "Mixed": ["a", 1]
    },
    "HKXX\\Nowhere": {"A": "b"},
    "HKCU\\Software\\X": "not an object"
  })");
  // Short root and different case from the JSON on purpose: lookups must find the key and its
  // values under either spelling.
  const char* key = "hklm\\software\\ea sports\\EA SPORTS FC 26";
  EXPECT_EQ(r.read_value(key, "install dir"), RegValue::sz("D:\\Games\\FC 26"));
  EXPECT_EQ(r.read_value(key, "Version"), RegValue::dword(26));
  EXPECT_EQ(r.read_value(key, "Big"), RegValue::qword(4294967296ULL));
  EXPECT_EQ(r.read_value(key, "List"), RegValue::multi_sz({"a", "b"}));
  EXPECT_EQ(r.read_value(key, "Negative"), std::nullopt);
  // Names come back in the order and spelling of the JSON, without the values that were left out.
  EXPECT_EQ(r.value_names(key), (std::vector<std::string>{"Install Dir", "Version", "Big", "List"}));
  EXPECT_TRUE(r.value_names("HKCU\\Software\\X").empty());
  EXPECT_TRUE(registry_from_json("[1]").value_names(key).empty());
  EXPECT_TRUE(registry_from_json("{").value_names(key).empty());
}

TEST(Registry, SystemRegistryReadsTheNamedFileAtEveryCall) {
  vnk::test::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  const fs::path file = dir / "registry.json";
  ::unsetenv("VNK_REGISTRY_FILE");
  EXPECT_EQ(system_registry().read_value("HKLM\\SOFTWARE\\X", "A"), std::nullopt);
  ::setenv("VNK_REGISTRY_FILE", file.c_str(), 1);
  // The variable now names a file that does not exist yet, which reads as an empty registry.
  EXPECT_EQ(system_registry().read_value("HKLM\\SOFTWARE\\X", "A"), std::nullopt);
  write(file, R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\X": {"A": "one"}})");
  EXPECT_EQ(system_registry().read_value("HKLM\\SOFTWARE\\X", "A"), RegValue::sz("one"));
  // The new text has the same length as the old, so an answer remembered by file size would still
  // say "one".
  write(file, R"({"HKEY_LOCAL_MACHINE\\SOFTWARE\\X": {"A": "two"}})");
  EXPECT_EQ(system_registry().read_value("HKLM\\SOFTWARE\\X", "A"), RegValue::sz("two"));
  ::unsetenv("VNK_REGISTRY_FILE");
}

TEST(ProcessList, ListsThisProcess) {
  const auto procs = system_process_list().processes();
  const auto self = static_cast<std::uint32_t>(::getpid());
  auto it = std::find_if(procs.begin(), procs.end(), [&](const ProcessEntry& p) { return p.pid == self; });
  ASSERT_NE(it, procs.end());
  EXPECT_EQ(it->image_name, "vnk_platform_tests");
  EXPECT_EQ(it->parent_pid, static_cast<std::uint32_t>(::getppid()));
  // The list is ordered by process number, which callers can see and may rely on.
  EXPECT_TRUE(std::is_sorted(procs.begin(), procs.end(), [](auto& a, auto& b) { return a.pid < b.pid; }));
}

// The processes of one image name are found without the whole list: by the last piece of the
// first argument, also when that argument is longer than one read of the command line.
TEST(ProcessList, PidsOfOneImageName) {
  const auto named = [](std::string want) { return [want](std::string_view name) { return name == want; }; };
  const auto self = static_cast<std::uint32_t>(::getpid());
  // Only membership is checked, as another run of this test program may be going on at the same
  // time.
  EXPECT_THAT(system_process_list().pids_where(named("vnk_platform_tests")), ::testing::Contains(self));
  // A name of this run's own, so that no other process on the machine carries it.
  const std::string name = "vnk_long_first_argument_" + std::to_string(self);
  // The wanted name starts after 9,001 bytes of the argument, so it is found only if reading goes
  // on that far. The path need not exist: the program to run is given to posix_spawn separately,
  // and this is merely the name the child carries.
  std::string argv0 = std::string(9000, 'd') + "/" + name;
  std::string seconds = "30";
  char* argv[] = {argv0.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
  // The child carries its new command line only once its exec is done: a busy machine may
  // not have got there yet, so look again for a while.
  std::vector<std::uint32_t> found;
  // At most 500 looks with 10 ms between them, about five seconds, ending at the first find.
  for (int tries = 0; tries < 500 && found.empty(); ++tries) {
    found = system_process_list().pids_where(named(name));
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(found, std::vector<std::uint32_t>{static_cast<std::uint32_t>(child)});
  EXPECT_TRUE(system_process_list().pids_where([](std::string_view) { return false; }).empty());
}

// A list narrowed to one process's tree keeps that process and those below it, at any depth,
// in the other list's order; a parent that names itself or a loop of parents adds nothing.
TEST(ProcessList, SubtreeOfOneProcess) {
  // Process 2 has 4 and 6 below it, 4 has 5, and 5 has 10. Process 3 is a sibling of 2, number 7
  // is its own parent, and 8 and 9 are each other's parents.
  FakeProcessList all;
  all.entries = {{1, "init", 0},       {2, "test", 1},    {3, "fc27.exe", 1}, {4, "program", 2},
                 {5, "fc27.exe", 4},   {6, "fc27.exe", 2}, {7, "self", 7},     {8, "a", 9},
                 {9, "b", 8},          {10, "late", 5}};
  const auto pids = [](const ProcessList& l) {
    std::vector<std::uint32_t> out;
    for (const ProcessEntry& p : l.processes()) out.push_back(p.pid);
    return out;
  };
  using V = std::vector<std::uint32_t>;
  // Process 10 is reached through 4 and 5. Process 3 stays out although it has the same image name
  // as 5 and 6, because only parentage counts.
  EXPECT_EQ(pids(ProcessSubtree(all, 2)), (V{2, 4, 5, 6, 10}));
  EXPECT_EQ(pids(ProcessSubtree(all, 4)), (V{4, 5, 10}));
  EXPECT_EQ(pids(ProcessSubtree(all, 7)), (V{7}));
  // The walk goes from 8 to 9 and back to 8, so it has to remember what it has already taken or it
  // would never end.
  EXPECT_EQ(pids(ProcessSubtree(all, 8)), (V{8, 9}));
  EXPECT_EQ(pids(ProcessSubtree(all, 42)), V{});  // a root that no longer runs
}

TEST(Links, HardLinksAndSameFile) {
  vnk::test::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  write(dir / "a", "data");
  write(dir / "b", "data");
  const Links& links = system_links();
  ASSERT_TRUE(links.create_hard_link(dir / "a", dir / "a2"));
  EXPECT_TRUE(links.same_file(dir / "a", dir / "a2"));
  EXPECT_FALSE(links.same_file(dir / "a", dir / "b"));
  EXPECT_FALSE(links.same_file(dir / "a", dir / "missing"));
  auto again = links.create_hard_link(dir / "a", dir / "b");
  ASSERT_FALSE(again);
  // "b" is an existing file, and a hard link never replaces one: the system answers EEXIST, which
  // is 17 on Linux.
  EXPECT_EQ(again.error(), "File exists (os error 17)");
}

TEST(FileTimes, ConversionsAndRoundTrip) {
  EXPECT_EQ(file_time_from(std::chrono::system_clock::time_point{}), kUnixEpochFileTime);
  // The odd part is 1,234,500 ticks of 100 ns, or 123,450 whole microseconds, so a clock that
  // counts only microseconds can still carry it there and back without loss.
  const std::uint64_t t = kUnixEpochFileTime + 17000000000000000ULL + 1234500;
  EXPECT_EQ(file_time_from(time_point_from_file_time(t)), t);

  vnk::test::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  write(dir / "f", "x");
  const FileTimes& times = system_file_times();
  ASSERT_TRUE(times.set_file_times(dir / "f", {.last_write = t}));
  EXPECT_EQ(times.last_write_time(dir / "f"), t);
  // One day before 1970, or -86,400 seconds in Unix time, so the unsigned tick count must be
  // turned into a signed one before it reaches the system.
  const std::uint64_t before_1970 = kUnixEpochFileTime - 864000000000ULL;
  ASSERT_TRUE(times.set_file_times(dir / "f", {.last_write = before_1970}));
  EXPECT_EQ(times.last_write_time(dir / "f"), before_1970);
  EXPECT_EQ(times.last_write_time(dir / "missing"), std::nullopt);
  EXPECT_FALSE(times.set_file_times(dir / "missing", {.last_write = t}));
}

// Linux has no drive letters, so C stands for the root folder and D has no root at all.
TEST(Drives, LinuxStandIn) {
  const Drives& d = system_drives();
  EXPECT_EQ(d.root('C'), fs::path("/"));
  EXPECT_EQ(d.type('C'), DriveType::Fixed);
  EXPECT_EQ(d.root('D'), std::nullopt);
}

TEST(Machine, SystemFacilities) {
  ::setenv("VNK_PLATFORM_TEST_VAR", "value", 1);
  Machine m = system_machine();
  EXPECT_EQ(m.environment.get("VNK_PLATFORM_TEST_VAR"), "value");
  EXPECT_EQ(m.environment.get("VNK_PLATFORM_TEST_UNSET"), std::nullopt);
  ASSERT_TRUE(m.os_version.version_line().has_value());
  EXPECT_TRUE(m.os_version.version_line()->starts_with("Linux "));

  // A value set on the fake's own part is seen through the Machine it hands out.
  FakeMachine fake;
  fake.environment.set("X", "1");
  EXPECT_EQ(fake.machine().environment.get("X"), "1");
}

TEST(ProgramStarter, StartsWithoutWaitingOrReportsTheSystemError) {
  vnk::test::ScratchDir scratch;
  const ProgramStarter& starter = system_program_starter();
  EXPECT_TRUE(starter.start("/bin/true", scratch.path()));
  auto missing = starter.start(scratch.path() / "missing", scratch.path());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, StartFailure::Kind::System);
  // The start itself reports that the file is missing, with ENOENT as its number, so the caller
  // need not wait for an exit code to learn of it.
  EXPECT_EQ(missing.error().system_error, "No such file or directory (os error 2)");
}

TEST(ProgramStarter, WindowsProgramsGoThroughTheRunner) {
  vnk::test::ScratchDir scratch;
  const ProgramStarter& starter = system_program_starter();
  const char* old = std::getenv("VNK_EXE_RUNNER");
  // Copied because changing the environment may invalidate the pointer from getenv. Whether the
  // pointer was null is still needed later, to tell an unset variable from an empty one.
  const std::string saved = old ? old : "";

  ::unsetenv("VNK_EXE_RUNNER");
  // The file does not exist either, yet the answer is about the missing runner, so that is checked
  // first. The capital .EXE shows that the ending is matched without regard to case.
  auto refused = starter.start(scratch.path() / "Launcher.EXE", scratch.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, StartFailure::Kind::System);
  EXPECT_EQ(refused.error().system_error,
            "Không chạy được chương trình Windows trên máy này: " + (scratch.path() / "Launcher.EXE").string());

  // The runner writes its argument and working folder into a pipe that the test reads, so
  // nothing is timed.
  const fs::path runner = scratch.path() / "runner.sh";
  const fs::path record = scratch.path() / "record";
  // Opening a pipe for writing blocks until someone opens it for reading. The script therefore
  // cannot finish before the test reads, and a start that waited for it would hang here.
  ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
  write(runner, "#!/bin/sh\necho \"$1|$(pwd)\" > \"" + record.string() + "\"\n");
  fs::permissions(runner, fs::perms::owner_all);
  fs::create_directories(scratch.path() / "le");
  ::setenv("VNK_EXE_RUNNER", runner.c_str(), 1);
  auto started = starter.start(scratch.path() / "le" / "Launcher.exe", scratch.path() / "le");
  // Restored before the assertion below, which leaves the test when it fails and would otherwise
  // pass the runner on to later tests.
  if (old)
    ::setenv("VNK_EXE_RUNNER", saved.c_str(), 1);
  else
    ::unsetenv("VNK_EXE_RUNNER");
  ASSERT_TRUE(started);
  // The runner gets the program's path as its first argument and is started in the requested
  // working folder.
  EXPECT_EQ(vnk::test::read_pipe(record),
            (scratch.path() / "le" / "Launcher.exe").string() + "|" + (scratch.path() / "le").string() + "\n");
  EXPECT_TRUE(is_windows_program("x/FIFA Mod Manager.exe"));
  EXPECT_FALSE(is_windows_program("/bin/true"));
}

TEST(ProgramFolders, FromLocalAppDataElseTheTemporaryFolder) {
  FakeEnvironment env;
  env.set("LOCALAPPDATA", "/home/a/local");
  // With the variable set, one folder is named after the identifier and one after the product.
  // Without it only the identifier's folder remains, moved below the temporary folder.
  EXPECT_EQ(program_folders(env, "vn.test.app", "Product"),
            (ProgramFolders{fs::path("/home/a/local"), fs::path("/home/a/local/vn.test.app"),
                            fs::path("/home/a/local/Product")}));
  // An empty variable counts as missing, as Windows has no empty variables.
  for (bool set_empty : {true, false}) {
    if (set_empty)
      env.set("LOCALAPPDATA", "");
    else
      env.vars.clear();
    const ProgramFolders folders = program_folders(env, "vn.test.app", "Product");
    EXPECT_EQ(folders.local_app_data, std::nullopt);
    EXPECT_EQ(folders.old_app_data, std::nullopt);
    EXPECT_EQ(folders.app_data, fs::temp_directory_path() / "vn.test.app");
  }
}
