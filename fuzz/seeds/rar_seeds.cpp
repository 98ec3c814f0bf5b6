// Seeds of the import's readers: small archives made by rar (a pack with a root folder, a
// loose one with an unsafe name, encrypted data and headers, compressed and solid, cut
// short, the older format's signature) and names as archives and their entries carry them.
#include "seeds.hpp"

#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "support/rar_fixtures.hpp"

namespace vnk::fuzz_seeds {

namespace {

std::string file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_archives(SeedWriter& out, const test::ScratchDir& tmp) {
  const std::initializer_list<test::TreeEntry> pack = {
      {"Goi FC27/Main/mm/FIFA Mod Manager.exe", "MZ"}, {"Goi FC27/Main/mm/squads20250101", "FBCHUNKS"},
      {"Goi FC27/Main/le/", ""}, {"Goi FC27/Đọc kỹ.txt", "Hướng dẫn"}};
  // Each name gets its own folder, which keeps one archive's entries apart from the next; the
  // first path is copied out before the returned list is gone.
  auto rar = [&](std::string_view name, std::initializer_list<test::TreeEntry> entries, const test::RarOptions& o) {
    const fs::path work = tmp / name;
    return test::make_rar_of(work, entries, work / "a.rar", o).front();
  };

  out.write("rar_listing", "pack", file_bytes(rar("pack", pack, {})));
  const fs::path loose = rar("loose", {{"mm/FIFA Mod Manager.exe", "MZ"}, {"abc.txt", "x"}}, {});
  // Both names are 7 bytes long, so the new one fits exactly where the old one stood. The file
  // itself is changed, so this must come before it is read.
  if (!test::rename_rar5_entry(loose, "abc.txt", "../a.tx")) throw std::runtime_error("no entry abc.txt");
  out.write("rar_listing", "unsafe_name", file_bytes(loose));
  test::RarOptions data_password;
  data_password.password = "matkhau";
  out.write("rar_listing", "encrypted_data", file_bytes(rar("enc", pack, data_password)));
  test::RarOptions header_password;
  header_password.header_password = "matkhau";
  out.write("rar_listing", "encrypted_headers", file_bytes(rar("henc", pack, header_password)));
  test::RarOptions solid;
  solid.solid = true;
  // Solid mode chains compressed entries into one stream, so it needs compression on and more than
  // one entry to show.
  solid.store_only = false;
  const fs::path packed = rar("solid", {{"Main/mm/FIFA Mod Manager.exe", std::string(3000, 'a')}, {"Main/b", test::noise(500)}}, solid);
  out.write("rar_listing", "solid", file_bytes(packed));
  // This cuts the same file the solid seed was read from; done any earlier, it would leave both
  // seeds cut.
  test::truncate_file(packed, 60);
  out.write("rar_listing", "cut_short", file_bytes(packed));
  test::write_rar4_signature_file(tmp / "old.rar");
  out.write("rar_listing", "rar4_signature", file_bytes(tmp / "old.rar"));
}

}  // namespace

void write_rar_seeds(SeedWriter& out) {
  const test::ScratchDir tmp;
  write_archives(out, tmp);

  out.write("rar_names", "volume", "Bản Mod FC 27 (v2.1) #TU5.part01.rar");
  out.write("rar_names", "entry", "Goi/Main/mm/FIFA Mod Manager.exe");
  out.write("rar_names", "windows_entry", "Goi\\..\\CON.txt:stream");
  // In the old volume scheme .rar comes first and .r00 second, so .r07 is the ninth volume.
  out.write("rar_names", "old_volume", "fc26-goi [V2b].r07");
  // The two escaped bytes are the UTF-8 form of superscript one, which Windows accepts as the
  // digit in LPT1; the name then ends in a dot and a space.
  out.write("rar_names", "device", "LPT\xC2\xB9. ");
}

}  // namespace vnk::fuzz_seeds
