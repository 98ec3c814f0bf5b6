// Seeds of the update feed, the installer signatures and the web mod list: feeds of both
// forms, version texts, signatures made by minisign over a small installer (the prehashed and
// the legacy form, laid out as the minisign target reads them) and mod lists of both forms.
#include "seeds.hpp"

#include <fstream>

#include "support/rar_fixtures.hpp"
#include "support/update_site.hpp"

namespace vnk::fuzz_seeds {

namespace {

void write_signature_seeds(SeedWriter& out) {
  const test::ScratchDir dir;
  const test::MinisignKey key = test::make_minisign_key(dir.path());
  const std::string installer = "MZ Vantora setup 0.2.0";
  const fs::path file = dir / "setup.exe";
  std::ofstream(file, std::ios::binary) << installer;
  const auto seed = [&](const std::string& signature) {
    return key.public_b64 + "\n" + signature + "\n0.2.0\n" + installer;
  };
  out.write("minisign", "prehashed", seed(test::minisign_signature(key, file, "timestamp:1\tversion:0.2.0\tfile:setup.exe")));
  out.write("minisign", "legacy", seed(test::minisign_signature(key, file, "version:0.2.0", true)));
}

}  // namespace

void write_update_seeds(SeedWriter& out) {
  out.write("update_feed", "platforms",
            R"({"version": "0.2.0-rc.1+b5", "notes": "Dòng 1\nDòng 2", "pub_date": "2026-12-10T08:00:00.123+07:00",)"
            R"( "platforms": {"windows-x86_64": {"url": "https://vantora.vn/setup.exe", "signature": "c2ln"}},)"
            R"( "url": "https://vantora.vn/any.exe", "signature": "YW55", "extra": [1, {"x": null}]})");
  out.write("update_feed", "single", R"({"version": "1.10.0", "notes": null, "pub_date": "2026-02-28t23:59:60z", "url": "u", "signature": "s"})");
  out.write("update_feed", "version", "10.0.1-alpha.beta.11+exp.sha.5114f85");

  write_signature_seeds(out);

  const std::string mod = R"({"name":"Sao Vàng","game":"FC27","updated":"01/12/2026","url":"https://vantora.vn/mod/sao-vang","slug":"sao-vang","cover":"https://vantora.vn/c.png"})";
  out.write("web_mods", "object", R"({"mods":[)" + mod + R"(,{"name":" ","url":"https://vantora.vn/x"}],"site":{"x":[1]}})");
  out.write("web_mods", "arrays", R"([[["Cờ Đỏ","FC26","02/12/2026","https://vantora.vn/mod/co-do","co-do"],)" + mod + "]]");
}

}  // namespace vnk::fuzz_seeds
