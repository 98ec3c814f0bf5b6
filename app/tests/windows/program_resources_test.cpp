// The built program's resources read back from its file: the manifest, the icon (the same
// images as icons/icon.ico) and the version.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "vnk/core/files.hpp"

namespace {

namespace fs = std::filesystem;

// Builds the path through drive Z:, which Wine maps to the Unix root by default, so the input must
// be absolute: "/a/b.exe" becomes "Z:\a\b.exe".
fs::path wine_path(std::string_view unix_path) {
  std::string text = "Z:" + std::string(unix_path);
  std::replace(text.begin(), text.end(), '/', '\\');
  return vnk::core::path_from_utf8(text);
}

// A missing or unloadable resource gives an empty string, so callers assert on emptiness or size
// before parsing. The bytes are copied because the locked pointer refers to the module's own
// mapping and dies with FreeLibrary.
std::string resource_bytes(HMODULE module, LPCWSTR type, WORD id) {
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return {};
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return {};
  return std::string(static_cast<const char*>(data), ::SizeofResource(module, found));
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // These flags map the file for its resources alone: its imports aren't resolved and none of
    // its code runs.
    module_ = ::LoadLibraryExW(wine_path(VNK_VANTORA_EXE).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << ::GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when the assertion in SetUp fails, so the handle may still be null here.
    if (module_) ::FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, TheManifestAsksForWhatTheProgramNeeds) {
  const std::string manifest = resource_bytes(module_, RT_MANIFEST, 1);
  ASSERT_FALSE(manifest.empty());
  // Each entry is matched as an exact substring, so different attribute order, quoting or spacing
  // in the manifest fails the test.
  for (const char* wanted : {
           "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
           "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
           "<requestedExecutionLevel level=\"asInvoker\"",
       })
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
}

#pragma pack(push, 2)
struct IconFileEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bits;
  DWORD size, offset;
};
// Ends with a resource id where the file's entry has an offset. Packing to 2 keeps it at 14 bytes;
// default alignment would pad it to 16 and shift every entry after the first.
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bits;
  DWORD size;
  WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, TheIconIsTheProgramIconFile) {
  const std::string ico = vnk::core::read_file(wine_path(VNK_ICON_ICO)).value();
  const std::string group = resource_bytes(module_, RT_GROUP_ICON, 1);
  ASSERT_GE(ico.size(), 6u);
  ASSERT_GE(group.size(), 6u);
  WORD count = 0;
  // The image count is the third WORD of the 6-byte header, which both formats share.
  std::memcpy(&count, ico.data() + 4, 2);
  ASSERT_GT(count, 0);
  // Three images need 6 + 3 * 14 = 48 bytes. This also keeps the loop's reads of the group within
  // bounds.
  ASSERT_EQ(group.size(), 6u + count * sizeof(GroupEntry));
  EXPECT_EQ(group.substr(0, 6), ico.substr(0, 6));
  for (WORD i = 0; i < count; ++i) {
    IconFileEntry file{};
    GroupEntry entry{};
    std::memcpy(&file, ico.data() + 6 + i * sizeof file, sizeof file);
    std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    EXPECT_EQ(entry.width, file.width) << i;
    EXPECT_EQ(entry.size, file.size) << i;
    // The entry's id leads to a separate RT_ICON resource, whose bytes must equal the image at the
    // file's offset.
    EXPECT_EQ(resource_bytes(module_, RT_ICON, entry.id), ico.substr(file.offset, file.size)) << i;
  }
}

TEST_F(ProgramResources, TheVersionIsTheProgramsVersion) {
  const std::string version = resource_bytes(module_, RT_VERSION, 1);
  ASSERT_FALSE(version.empty());
  // The fixed part, after the block's header and its key "VS_VERSION_INFO".
  const DWORD signature = 0xFEEF04BD;
  // The search uses the signature's in-memory byte order, BD 04 EF FE, and its position is where
  // the fixed structure starts.
  const auto at = version.find(std::string(reinterpret_cast<const char*>(&signature), 4));
  ASSERT_NE(at, std::string::npos);
  VS_FIXEDFILEINFO fixed{};
  ASSERT_GE(version.size(), at + sizeof fixed);
  std::memcpy(&fixed, version.data() + at, sizeof fixed);
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(VNK_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  // Each DWORD packs two 16-bit numbers: 1.2.3 gives 0x00010002 here and 0x00030000 below, so the
  // fourth number must be zero.
  EXPECT_EQ(fixed.dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed.dwFileVersionLS, patch << 16);
  EXPECT_EQ(fixed.dwProductVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  // The texts, in UTF-16.
  for (const std::wstring text : {std::wstring(L"ProductVersion"), std::wstring(L"FileVersion")}) {
    // The terminator belongs to the stored key, so it is part of the match and counts towards the
    // value's position.
    std::wstring wanted = text + L'\0';
    const std::wstring value(VNK_VERSION, VNK_VERSION + std::strlen(VNK_VERSION));
    const std::string key(reinterpret_cast<const char*>(wanted.data()), wanted.size() * 2);
    const auto k = version.find(key);
    ASSERT_NE(k, std::string::npos);
    // The value follows its key, aligned to 4 bytes.
    std::size_t v = (k + key.size() + 3) & ~std::size_t{3};
    const std::string expected(reinterpret_cast<const char*>(value.data()), value.size() * 2);
    // With "FileVersion" at 150, its 24 bytes end at 174 and the value starts at 176. Only the
    // expected length is compared.
    EXPECT_EQ(version.substr(v, expected.size()), expected) << "key at " << k;
  }
}

}  // namespace
