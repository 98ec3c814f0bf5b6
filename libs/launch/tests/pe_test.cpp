/*
 * Checks how version numbers and strings are read from a PE file's resources, and which message
 * each kind of damage gives. The ReadPeVersion tests mostly take the sound image from standard(),
 * change one part, and send it through PeFiles, which writes it to disk and reads it back. The
 * VersionBlock tests skip the file and pass raw bytes to parse_version_block. Expected error texts
 * are compared in full, so they also pin which check comes first when an image breaks more than
 * one rule.
 */
#include <gtest/gtest.h>

#include "pe_version.hpp"
#include "support/game_tree.hpp"
#include "support/os_texts.hpp"
#include "support/pe_writer.hpp"
#include "texts.hpp"
#include "vnk/launch/pe.hpp"

using namespace vnk::launch;
using namespace vnk::test;

namespace {

// Owns the scratch folder for one test and sends images through real files, so the reader's seeks
// and short reads are exercised as well as its parsing. The reference from dir() is valid while
// this object lives.
class PeFiles {
 public:
  PeFiles() : tmp_() {}
  std::expected<PeVersion, LaunchError> read(const PeImage& image) {
    // The counter gives each image its own file (f0.exe, f1.exe and so on), so no case reads bytes
    // left by an earlier one.
    const fs::path file = tmp_ / ("f" + std::to_string(n_++) + ".exe");
    write_pe(file, image);
    return read_pe_version(file);
  }
  // The error's text, or "ok".
  std::string outcome(const PeImage& image) {
    auto r = read(image);
    return r ? "ok" : launch_error_display(r.error());
  }
  const ScratchDir& dir() const { return tmp_; }

 private:
  ScratchDir tmp_;
  int n_ = 0;
};

// The baseline that reads without error. File and product versions differ, in numbers and in
// strings, so a mix-up between the two would show.
PeImage standard(bool pe32_plus = false) {
  return pe_with_version(version_info({1, 10, 2, 3}, {1, 0, 140, 25370}, u"1.10.2.3", u"1.0.140.25370"), pe32_plus);
}

// The fixed block alone, 52 bytes with no strings after it; the size and truncation tests rely on
// that length.
std::string fixed_only() { return fixed_file_info({1, 2, 3, 4}, {5, 6, 7, 8}); }

}  // namespace

TEST(ReadPeVersion, ReadsPe32AndPe32Plus) {
  PeFiles files;
  for (bool plus : {false, true}) {
    auto v = files.read(standard(plus));
    ASSERT_TRUE(v) << launch_error_display(v.error());
    EXPECT_EQ(v->file_version, (std::array<std::uint16_t, 4>{1, 10, 2, 3}));
    EXPECT_EQ(v->product_version, (std::array<std::uint16_t, 4>{1, 0, 140, 25370}));
    EXPECT_EQ(v->string_file_version, "1.10.2.3");
    EXPECT_EQ(v->string_product_version, "1.0.140.25370");
    // The text comes from the product string when there is one; the StringTables test covers the
    // fallback to the numbers.
    EXPECT_EQ(product_version_text(*v), "1.0.140.25370");
  }
}

TEST(ReadPeVersion, FileAndHeaderFailures) {
  PeFiles files;
  const fs::path text = files.dir() / "notes.txt";
  // 100 bytes are more than the 64 of a DOS header, so the read succeeds and the missing MZ is
  // what gets reported.
  write_bytes(text, std::string(100, 'x'));
  const fs::path tiny = files.dir() / "tiny.exe";
  // The mark is right, but 42 bytes are too few for the 64-byte DOS header, so this is a read
  // error and not a format error.
  write_bytes(tiny, "MZ" + std::string(40, '\0'));
  EXPECT_EQ(launch_error_display(read_pe_version(text).error()), "Không phải file thực thi PE (thiếu MZ).");
  auto short_read = read_pe_version(tiny).error();
  EXPECT_EQ(short_read.kind, LaunchError::Kind::Io);
  EXPECT_EQ(short_read.context, "Không đọc được DOS header PE");
  EXPECT_EQ(short_read.system_error, texts::kUnexpectedEof);
  const fs::path missing = files.dir() / "missing.exe";
  EXPECT_EQ(launch_error_display(read_pe_version(missing).error()),
            "Không mở được \"" + missing.string() + "\": " + vnk::test::missing_file_text());

  struct Case {
    const char* label;
    std::function<void(PeImage&)> change;
    std::string expected;
  };
  // The accepted limits are 96 to 4096 bytes of optional header and up to 256 sections, each tried
  // on both sides of the edge where a case exists. A 96-byte header passes that check but ends
  // before the data directories of a PE32 file, so the resource entry is missing. For 256
  // sections, 255 empty ones go in front of .rsrc. In the last case the address 0xD000 lies within
  // the enlarged virtual size but beyond the bytes stored in the file, so it has no file offset.
  const Case cases[] = {
      {"signature", [](PeImage& i) { i.signature = 0x00004551; }, "Không tìm thấy chữ ký PE\\0\\0."},
      {"file ends inside the COFF header", [](PeImage& i) { i.truncate_at = 0x90; },
       "Không đọc được PE/COFF header: " + std::string(texts::kUnexpectedEof)},
      {"optional header 95", [](PeImage& i) { i.size_of_optional_header = 95; }, "PE optional header không hợp lệ."},
      {"optional header 4097", [](PeImage& i) { i.size_of_optional_header = 4097; }, "PE optional header không hợp lệ."},
      {"257 sections", [](PeImage& i) { i.number_of_sections = 257; }, "PE optional header không hợp lệ."},
      {"optional header 96 passes that check", [](PeImage& i) { i.size_of_optional_header = 96; },
       "Optional header thiếu DataDirectory tài nguyên."},
      {"optional header 4096", [](PeImage& i) { i.size_of_optional_header = 4096; }, "ok"},
      {"256 sections", [](PeImage& i) { i.sections_before.assign(255, PeSection{.raw_size = 0}); }, "ok"},
      {"section table cut", [](PeImage& i) { i.number_of_sections = 200; },
       "Không đọc được Section headers: " + std::string(texts::kUnexpectedEof)},
      {"magic", [](PeImage& i) { i.magic = 0x107; }, "Định dạng PE magic 0x0107 không được hỗ trợ."},
      {"two data directories", [](PeImage& i) { i.number_of_rva_and_sizes = 2; },
       "File PE không có bảng tài nguyên (.rsrc)."},
      {"header cut before the resource entry comes first",
       [](PeImage& i) {
         // In PE32+ the directories start at byte 112 and take 8 bytes each, so the third one, for
         // resources, ends at 136. A size of 135 cuts it by one byte. Two directories would be an
         // error as well, but the cut header must be reported first.
         i.pe32_plus = true;
         i.size_of_optional_header = 135;
         i.number_of_rva_and_sizes = 2;
       },
       "Optional header thiếu DataDirectory tài nguyên."},
      {"no resource address", [](PeImage& i) { i.resource_rva = 0; }, "File PE không có resource section."},
      {"raw size 0 maps nothing", [](PeImage& i) { i.rsrc_raw_size = 0; i.rsrc_virtual_size = 0x10000; },
       "Không ánh xạ được RVA .rsrc sang file offset."},
      {"address past the raw data", [](PeImage& i) { i.resource_rva = 0x8000 + 0x5000; i.rsrc_virtual_size = 0x10000; },
       "Không ánh xạ được RVA .rsrc sang file offset."},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so changes do not add up.
    PeImage image = standard();
    c.change(image);
    EXPECT_EQ(files.outcome(image), c.expected) << c.label;
  }
}

TEST(ReadPeVersion, SectionsAreMappedInTableOrder) {
  PeFiles files;
  PeImage image = standard();
  // A first section covering the same addresses but holding no raw data maps nothing.
  image.sections_before.push_back(PeSection{.virtual_address = 0x8000, .virtual_size = 0x10000, .raw_size = 0});
  EXPECT_EQ(files.outcome(image), "ok");
}

// Version data sits three levels down: type 16, then a name, then a language whose entry is a leaf
// pointing to the data. The cases break one level at a time, and each level has its own message
// for being empty or of the wrong kind.
TEST(ReadPeVersion, ResourceDirectoryFailures) {
  PeFiles files;
  const std::string block = version_block(version_info({1, 0, 0, 0}, {2, 0, 0, 0}, u"", u"2.0"));
  auto lang = [&](std::uint32_t id, std::string b) { return data_entry(id, std::move(b)); };
  auto tree = [](std::vector<ResourceEntry> level1) { return ResourceDir{std::move(level1)}; };

  struct Case {
    const char* label;
    ResourceDir resources;
    std::string expected;
  };
  // Carries the number 16 but is counted among the named entries, where that field is not a type
  // number, so it must not be taken for RT_VERSION.
  ResourceEntry named_version = subdir_entry(16, ResourceDir{{subdir_entry(1, ResourceDir{{lang(0x409, block)}})}});
  named_version.named = true;
  // The low bits of 0x80000010 are 16. A reader that dropped the high bit would take this entry
  // for RT_VERSION and fail on its empty folder instead of reaching the real one after it.
  ResourceEntry other_named = subdir_entry(0x80000010, ResourceDir{});
  other_named.named = true;
  const Case cases[] = {
      {"RT_VERSION among the named entries", tree({named_version}), "Không tìm thấy RT_VERSION (16) trong .rsrc."},
      {"no RT_VERSION", tree({subdir_entry(3, ResourceDir{})}), "Không tìm thấy RT_VERSION (16) trong .rsrc."},
      {"RT_VERSION after a named entry",
       tree({other_named, subdir_entry(16, ResourceDir{{subdir_entry(1, ResourceDir{{lang(0x409, block)}})}})}), "ok"},
      {"level 1 leaf", tree({lang(16, block)}), "Cấu trúc RT_VERSION cấp 1 không hợp lệ."},
      {"level 2 empty", tree({subdir_entry(16, ResourceDir{})}), "Thư mục RT_VERSION cấp 2 rỗng."},
      {"level 2 leaf", tree({subdir_entry(16, ResourceDir{{lang(1, block)}})}), "Cấu trúc RT_VERSION cấp 2 không hợp lệ."},
      {"level 3 empty", tree({subdir_entry(16, ResourceDir{{subdir_entry(1, ResourceDir{})}})}),
       "Thư mục RT_VERSION cấp 3 rỗng."},
      {"level 3 not a leaf",
       tree({subdir_entry(16, ResourceDir{{subdir_entry(1, ResourceDir{{subdir_entry(0x409, ResourceDir{})}})}})}),
       "Cấu trúc RT_VERSION cấp 3 không phải leaf."},
  };
  for (const Case& c : cases) {
    PeImage image = standard();
    image.resources = c.resources;
    EXPECT_EQ(files.outcome(image), c.expected) << c.label;
  }
}

TEST(ReadPeVersion, ChoosesNameOneElseTheFirstAndTheFirstLanguage) {
  PeFiles files;
  auto block_for = [](std::u16string product) { return version_block(version_info({1, 0, 0, 0}, {1, 0, 0, 0}, u"", product)); };
  // Puts the given folder under type 16 and returns the product string read back, or the error
  // text, so a failed read shows up in the comparison.
  auto product_of = [&](ResourceDir level2) {
    PeImage image = standard();
    image.resources = ResourceDir{{subdir_entry(16, std::move(level2))}};
    auto v = files.read(image);
    return v ? v->string_product_version.value_or("(none)") : launch_error_display(v.error());
  };
  // Two languages for one name; the first must be chosen, so the text of the second should not
  // come back.
  auto langs = [&](std::u16string a, std::u16string b) {
    return ResourceDir{{data_entry(0x409, block_for(a)), data_entry(0x40C, block_for(b))}};
  };
  // Name 1 wins although 7 stands before it. In the next check there is no 1, so the first entry,
  // 7, is used.
  EXPECT_EQ(product_of(ResourceDir{{subdir_entry(7, langs(u"seven", u"x")), subdir_entry(1, langs(u"one", u"x"))}}), "one");
  EXPECT_EQ(product_of(ResourceDir{{subdir_entry(7, langs(u"seven", u"x")), subdir_entry(9, langs(u"nine", u"x"))}}), "seven");
}

TEST(ReadPeVersion, DirectoryEntryLimit) {
  PeFiles files;
  for (std::size_t total : {4096u, 4097u}) {
    PeImage image = standard();
    ResourceEntry filler;
    // The fillers have type 3, so the search for 16 passes over them. The high bit of the offset
    // marks a subfolder in the PE format.
    filler.name = 3;
    filler.raw_offset = 0x80000000;
    // resize keeps the version entry at the front and fills up to the total, so 4096 entries still
    // give a version and 4097 break the limit.
    image.resources.entries.resize(total, filler);
    EXPECT_EQ(files.outcome(image), total == 4096 ? "ok" : "Số mục trong resource directory quá lớn.") << total;
  }
}

TEST(ReadPeVersion, VersionBlockSizeAndPlacement) {
  PeFiles files;
  struct Case {
    std::uint32_t size;
    std::string expected;
  };
  const std::string block = version_block(version_info({1, 0, 0, 0}, {2, 0, 0, 0}));
  // The smallest size is the 52 bytes of the fixed block and the largest is 262144, which is 256
  // KiB; one byte beyond either end is refused.
  const Case cases[] = {{51, "Kích thước VS_VERSION_INFO bất thường (51 bytes)."},
                        {52, "ok"},
                        {262144, "ok"},
                        {262145, "Kích thước VS_VERSION_INFO bất thường (262145 bytes)."}};
  for (const Case& c : cases) {
    PeImage image = standard();
    std::string data = c.size <= 52 ? fixed_only() : block;
    // The data is padded but not shortened: for 51 it keeps its 52 bytes, so the declared size set
    // below is what causes the refusal.
    data.resize(std::max<std::size_t>(c.size, data.size()), '\0');
    ResourceEntry leaf = data_entry(0x409, data);
    leaf.data_size = c.size;
    image.resources = ResourceDir{{subdir_entry(16, ResourceDir{{subdir_entry(1, ResourceDir{{leaf}})}})}};
    EXPECT_EQ(files.outcome(image), c.expected) << c.size;
  }

  PeImage unmapped = standard();
  // Follows type, name and language down to the leaf and gives it an address outside the sections,
  // so the folders are read correctly and the mapping of the data fails.
  unmapped.resources.entries[0].dir->entries[0].dir->entries[0].data_rva = 0x100000;
  EXPECT_EQ(files.outcome(unmapped), "Không ánh xạ được RVA dữ liệu VS_VERSION_INFO.");

  PeImage cut = standard();
  // The full length is measured before truncate_at is set. Losing the last 8 bytes leaves headers
  // and folders whole, so the failure comes when the version data itself is read.
  cut.truncate_at = pe_bytes(cut).size() - 8;
  EXPECT_EQ(files.outcome(cut), "Không đọc được dữ liệu VS_VERSION_INFO: " + std::string(texts::kUnexpectedEof));
}

TEST(VersionBlock, FixedInformation) {
  // The signature at an odd offset is found; the first of two gives the numbers.
  std::string b = "\x01" + fixed_only() + fixed_file_info({9, 9, 9, 9}, {9, 9, 9, 9});
  auto v = parse_version_block(b);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->file_version, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(v->product_version, (std::array<std::uint16_t, 4>{5, 6, 7, 8}));
  EXPECT_EQ(version_numbers_text(v->product_version), "5.6.7.8");

  // 60 zero bytes would be long enough for the fixed block but hold no signature; the two bytes
  // below are shorter than the signature itself and must give the same message.
  EXPECT_EQ(launch_error_display(parse_version_block(std::string(60, '\0')).error()),
            "Không tìm thấy chữ ký VS_FIXEDFILEINFO (0xFEEF04BD).");
  EXPECT_EQ(launch_error_display(parse_version_block("ab").error()),
            "Không tìm thấy chữ ký VS_FIXEDFILEINFO (0xFEEF04BD).");
  // The signature is found at offset 10, but 51 of the 52 bytes follow it, so this is a cut block
  // and not a missing one.
  EXPECT_EQ(launch_error_display(parse_version_block(std::string(10, '\0') + fixed_only().substr(0, 51)).error()),
            "Khối VS_FIXEDFILEINFO bị cắt cụt.");
}

TEST(VersionBlock, StringTables) {
  auto parse = [](const VersionInfo& info) { return *parse_version_block(version_block(info)); };
  VersionInfo info = version_info({1, 0, 0, 0}, {1, 0, 0, 0});
  // Without string tables the strings stay unset, but the numbers from the fixed block are still
  // read.
  info.with_string_file_info = false;
  EXPECT_EQ(parse(info).string_file_version, std::nullopt);
  EXPECT_EQ(parse(info).product_version, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));

  VersionInfo two;
  // The VarFileInfo block comes first here and has to be stepped over to reach the strings.
  two.var_file_info_first = true;
  // Keys match by exact case, so "fileversion" is passed over, and so are a value of type 0 and
  // one of length 0. The fourth entry gives FileVersion, and the second table no longer changes it
  // but does supply the ProductVersion the first one lacks. Trimming removes a tab and a no-break
  // space as well as plain blanks.
  two.string_tables = {
      {u"040904B0",
       {{u"fileversion", u"lower"},
        {u"FileVersion", u"typed zero", std::nullopt, 0},
        {u"FileVersion", u"no length", 0},
        {u"FileVersion", u" 1.0.140.25370 "}}},
      {u"040C04B0", {{u"FileVersion", u"second table"}, {u"ProductVersion", u"\t2.0\u00A0"}}},
  };
  PeVersion v = parse(two);
  EXPECT_EQ(v.string_file_version, "1.0.140.25370");
  EXPECT_EQ(v.string_product_version, "2.0");

  VersionInfo blank;
  // The first usable entry for a key settles it even when blank, so "later" is not used. A blank
  // FileVersion becomes an empty string, while a blank ProductVersion counts as absent, which lets
  // the product text fall back to the fixed numbers.
  blank.string_tables = {{u"040904B0", {{u"FileVersion", u"   "}, {u"FileVersion", u"later"}, {u"ProductVersion", u" "},
                                        {u"ProductVersion", u"later"}}}};
  v = parse(blank);
  EXPECT_EQ(v.string_file_version, "");
  EXPECT_EQ(v.string_product_version, std::nullopt);
  EXPECT_EQ(product_version_text(v), "1.0.0.0");
}

TEST(VersionBlock, ValueLengthIsCutAtTheEntryEnd) {
  VersionInfo info;
  // The declared length of 200 runs far past this entry. Without the cut the value would take in
  // bytes of the CompanyName entry that follows.
  info.string_tables = {{u"040904B0", {{u"FileVersion", u"1.2", 200}, {u"CompanyName", u"Next"}}}};
  EXPECT_EQ(parse_version_block(version_block(info))->string_file_version, "1.2");
  // A length that stops inside the text keeps only that part.
  info.string_tables = {{u"040904B0", {{u"ProductVersion", u"1.2.3", 2}}}};
  EXPECT_EQ(parse_version_block(version_block(info))->string_product_version, "1.");
  // A string tree cut short ends the walk without an error.
  std::string cut = version_block(version_info({1, 0, 0, 0}, {1, 0, 0, 0}, u"1.0", u"1.0"));
  // The 30 bytes come off the strings at the end; the fixed block near the start stays whole, and
  // that is enough for a result.
  cut.resize(cut.size() - 30);
  EXPECT_TRUE(parse_version_block(cut).has_value());
}
