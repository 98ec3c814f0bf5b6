// Where the Windows host finds Edge and the web view runtime's version in the registry.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "../src/browser_registry_windows.hpp"
#include "../src/browser_windows.hpp"
#include "support/rar_fixtures.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;
using platform::MemoryRegistry;
using platform::RegValue;

namespace {

// The hive prefix tells the two App Paths keys apart: HKCU holds the current user's entry, HKLM
// the machine's. The cases below show that the user's entry wins when both hold a usable path.
constexpr const char* kUserEdge = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)";
constexpr const char* kMachineEdge = R"(HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe)";
// The machine key lies under WOW6432Node, the 32-bit view of HKLM\SOFTWARE on 64-bit Windows,
// while the user key has no such part. Both end in the same client id.
constexpr const char* kMachineRuntime =
    R"(HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
constexpr const char* kUserRuntime =
    R"(HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";

// One registry value for a case to plant. An empty name means the key's default value, which is
// where App Paths keeps the program's path.
struct Entry {
  const char* key;
  const char* name;
  RegValue value;
};

// Builds a fresh in-memory registry for one case, so no entry of an earlier case can leak into the
// next and the machine's real registry plays no part.
MemoryRegistry registry_of(const std::vector<Entry>& entries) {
  MemoryRegistry r;
  for (const auto& e : entries) r.set(e.key, e.name, e.value);
  return r;
}

}  // namespace

TEST(BrowserRegistry, EdgeFromAppPaths) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::optional<std::string> edge;
  };
  // The "user before machine" case lists the machine's entry first, so the expected path comes
  // from the lookup's own preference and not from the order of insertion. In the quoted case the
  // quotes belong to the stored text and must be gone from the answer. An empty string or a number
  // counts as no entry: the first falls through to the machine's key, the second leaves nothing.
  const std::vector<Case> cases = {
      {"nothing", {}, std::nullopt},
      {"machine", {{kMachineEdge, "", RegValue::sz(R"(C:\Edge\msedge.exe)")}}, R"(C:\Edge\msedge.exe)"},
      {"user before machine",
       {{kMachineEdge, "", RegValue::sz(R"(C:\Edge\msedge.exe)")}, {kUserEdge, "", RegValue::sz(R"(D:\Mine\msedge.exe)")}},
       R"(D:\Mine\msedge.exe)"},
      {"quoted, expandable", {{kMachineEdge, "", RegValue::expand_sz(R"("C:\Program Files\msedge.exe")")}},
       R"(C:\Program Files\msedge.exe)"},
      {"empty user entry skipped",
       {{kUserEdge, "", RegValue::sz("")}, {kMachineEdge, "", RegValue::sz(R"(C:\Edge\msedge.exe)")}},
       R"(C:\Edge\msedge.exe)"},
      {"a number is no path", {{kMachineEdge, "", RegValue::dword(5)}}, std::nullopt},
      {"only the default value counts", {{kMachineEdge, "Path", RegValue::sz(R"(C:\Edge)")}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::edge_from_app_paths(registry_of(c.entries)), c.edge) << c.what;
}

TEST(BrowserRegistry, WebViewRuntimeVersion) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::optional<std::string> version;
  };
  const std::vector<Case> cases = {
      {"not installed", {}, std::nullopt},
      {"per machine", {{kMachineRuntime, "pv", RegValue::sz("120.0.2210.91")}}, "120.0.2210.91"},
      {"per user", {{kUserRuntime, "pv", RegValue::sz("121.0.1.2")}}, "121.0.1.2"},
      {"uninstalled per machine leaves zeros, the user's counts",
       {{kMachineRuntime, "pv", RegValue::sz("0.0.0.0")}, {kUserRuntime, "pv", RegValue::sz("121.0.1.2")}},
       "121.0.1.2"},
      {"zeros alone", {{kMachineRuntime, "pv", RegValue::sz("0.0.0.0")}}, std::nullopt},
      {"empty version", {{kUserRuntime, "pv", RegValue::sz("")}}, std::nullopt},
      {"another value name", {{kMachineRuntime, "name", RegValue::sz("Microsoft Edge WebView2 Runtime")}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::web_view_runtime_version(registry_of(c.entries)), c.version) << c.what;
}

// Edge is started by a full path only: the App Paths entry's when it names a file there, else
// the Program Files folders' (which this test does not rely on: they are the machine's).
TEST(BrowserRegistry, EdgeProgramIsAnExistingFileByItsFullPath) {
  // A real file is needed here, since the in-memory registry can name a path but cannot make it
  // exist on disk. Two bytes of content are enough for the path to be accepted.
  vnk::test::ScratchDir scratch;
  const auto edge = scratch / "msedge.exe";
  ASSERT_TRUE(core::write_file(edge, "MZ"));
  const std::string full = core::path_text(edge);
  EXPECT_EQ(shell::edge_program(registry_of({{kUserEdge, "", RegValue::sz(full)}})), edge);
  // A bare name, a relative path and a full path to a missing file: the App Paths entry must be
  // passed over for each.
  for (const char* named : {"msedge.exe", R"(Edge\msedge.exe)", R"(C:\no such folder\msedge.exe)"}) {
    const auto found = shell::edge_program(registry_of({{kUserEdge, "", RegValue::sz(named)}}));
    // The fallback may find an Edge installed on the machine or nothing at all, so the test
    // accepts both and checks just that a found path is absolute. An empty optional also differs
    // from the named path, so the next check holds in that case too.
    EXPECT_TRUE(!found || found->is_absolute()) << named;
    EXPECT_NE(found, std::optional(core::path_from_utf8(named))) << named;
  }
}

#endif  // _WIN32
