// The machine's registry on Windows: values written by the system's own reg.exe, in both
// views, read back through the program's reader.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "vnk/platform/registry.hpp"

using namespace vnk::platform;

namespace {

// Returns void because a fatal ASSERT needs it; such a failure leaves only this helper, and the
// caller runs on.
void reg(const std::wstring& args) {
  const std::wstring command = L"reg " + args + L" >nul 2>&1";
  ASSERT_EQ(::_wsystem(command.c_str()), 0) << "reg " << std::string(args.begin(), args.end());
}

constexpr std::string_view k64 = "HKLM\\SOFTWARE\\Vantora Test\\FC 27";
constexpr std::string_view k32 = "HKLM\\SOFTWARE\\WOW6432Node\\Vantora Test\\FC 27";

class WindowsRegistry : public testing::Test {
 protected:
  // Runs once before the first test; the tests only read, so they can share these values. Both
  // views are emptied first so that nothing left by an earlier run passes for a fresh value. Those
  // two results are ignored because reg fails when the key is not there.
  static void SetUpTestSuite() {
    ::_wsystem(L"reg delete \"HKLM\\SOFTWARE\\Vantora Test\" /f /reg:64 >nul 2>&1");
    ::_wsystem(L"reg delete \"HKLM\\SOFTWARE\\Vantora Test\" /f /reg:32 >nul 2>&1");
    const std::wstring key = L"\"HKLM\\SOFTWARE\\Vantora Test\\FC 27\"";
    reg(L"add " + key + L" /v \"Install Dir\" /t REG_SZ /d \"C:\\Games\\FC 27 Đội\" /f /reg:64");
    // 2^32 - 1 sets every bit of a DWORD; read as a signed 32-bit integer it would come back as
    // -1.
    reg(L"add " + key + L" /v Count /t REG_DWORD /d 4294967295 /f /reg:64");
    // 2^32 needs a 33rd bit, so a value cut to 32 bits would read 0.
    reg(L"add " + key + L" /v Big /t REG_QWORD /d 0x100000000 /f /reg:64");
    // reg.exe splits the data at each backslash-zero pair, which gives three strings.
    reg(L"add " + key + L" /v Paths /t REG_MULTI_SZ /d \"a\\0bé\\0c\" /f /reg:64");
    // The command interpreter leaves the name of an unset variable as typed, so the unexpanded
    // text is stored.
    reg(L"add " + key + L" /v Home /t REG_EXPAND_SZ /d \"%VNK_UNSET_VARIABLE%\\x\" /f /reg:64");
    reg(L"add " + key + L" /v Empty /t REG_SZ /d \"\" /f /reg:64");
    // Same key and value name as in the 64-bit view with other data, so mixing up the views shows.
    reg(L"add " + key + L" /v \"Install Dir\" /t REG_SZ /d \"D:\\Old FC 27\" /f /reg:32");
  }
};

TEST_F(WindowsRegistry, ValuesOfEachTypeReadBack) {
  const Registry& r = system_registry();
  struct Case {
    std::string_view key;
    std::string_view name;
    std::optional<RegValue> value;
  };
  // An expected nullopt stands for a missing value, a missing key or an unknown root alike. The
  // long root name comes with a doubled and a trailing backslash, which must not matter.
  const Case cases[] = {
      {k64, "Install Dir", RegValue::sz("C:\\Games\\FC 27 Đội")},
      {k64, "install dir", RegValue::sz("C:\\Games\\FC 27 Đội")},
      {k64, "Count", RegValue::dword(0xFFFFFFFFu)},
      {k64, "Big", RegValue::qword(0x100000000ull)},
      {k64, "Paths", RegValue::multi_sz({"a", "bé", "c"})},
      {k64, "Home", RegValue::expand_sz("%VNK_UNSET_VARIABLE%\\x")},
      {k64, "Empty", RegValue::sz("")},
      {k64, "Missing", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\Vantora Test\\FC 27\\", "Count", RegValue::dword(0xFFFFFFFFu)},
      {"HKLM\\SOFTWARE\\Vantora Test\\FC 26", "Install Dir", std::nullopt},
      {"HKXX\\SOFTWARE\\Vantora Test\\FC 27", "Install Dir", std::nullopt},
      // The 32-bit programs' view, named through WOW6432Node, holds its own value.
      {k32, "Install Dir", RegValue::sz("D:\\Old FC 27")},
      {k32, "Count", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + std::string(c.name));
    EXPECT_EQ(r.read_value(c.key, c.name), c.value);
  }
}

// Names come in the system's enumeration order, which differs between systems.
TEST_F(WindowsRegistry, ValueNames) {
  const Registry& r = system_registry();
  auto names = r.value_names(k64);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Big", "Count", "Empty", "Home", "Install Dir", "Paths"}));
  EXPECT_EQ(r.value_names(k32), (std::vector<std::string>{"Install Dir"}));
  // A missing key gives an empty list, the same as a key without values.
  EXPECT_TRUE(r.value_names("HKLM\\SOFTWARE\\Vantora Test\\None").empty());
}

}  // namespace

#endif
