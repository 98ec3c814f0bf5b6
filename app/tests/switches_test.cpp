// The six self-test switches, run as the built program with a test site and its own key.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "update/update.hpp"
#include "program/self_test.hpp"
#include "update_harness.hpp"

// POSIX leaves it to the program to declare this variable. run() takes it as the base of the
// child's environment.
extern char** environ;

using namespace vnk;

namespace switches_test {

namespace fs = std::filesystem;
// The tests start this binary as a separate process, so it must be built before they run.
// VNK_BINARY_DIR comes from the build.
const fs::path kProgram = fs::path(VNK_BINARY_DIR) / "app" / "vantora";

// Adds a child process to the harness: the harness serves the site, signs installers and owns the
// folders, and run() hands those to the program through environment variables. Results come back
// only through the exit code and the file named in the arguments, so a test publishes first, then
// runs, then reads the file.
struct SwitchRun : fixtures::UpdateHarness {
  // The program with `args` after its path, LOCALAPPDATA of this test, the test site's CA and
  // key, and `env` on top (an empty value unsets); answers the exit code.
  int run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {}) {
    std::map<std::string, std::string> vars;
    // Splits at the first "=", so a value may contain more of them: "A=b=c" gives A the value
    // "b=c". The map also keeps one entry for each name, which lets the lines below replace
    // inherited values.
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      auto eq = kv.find('=');
      if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars["LOCALAPPDATA"] = env_dir.root().string();
    vars["VNK_TEST_CA_FILE"] = fixtures::update_keys().certs.ca_file.string();
    vars["VNK_TEST_UPDATE_PUBKEY"] = fixtures::update_keys().key.public_b64;
    // In an AddressSanitizer build, a leak report at exit would change the exit code that the
    // tests compare. This replaces inherited options as a whole.
    vars["ASAN_OPTIONS"] = "detect_leaks=0";
    // Inherited values of these would let the developer's own setup steer the program. They go
    // before `env` is applied, so a test can still set one on purpose, as the last step of the
    // update test does with VNK_TEST_SITE_ORIGIN.
    for (const char* unset : {"VNK_PACK", "VNK_TEST_SITE_ORIGIN", "VNK_EXE_RUNNER", "VNK_REGISTRY_FILE"}) vars.erase(unset);
    for (auto& [k, v] : env) {
      if (v.empty())
        vars.erase(k);
      else
        vars[k] = v;
    }
    std::vector<std::string> strings;
    for (auto& [k, v] : vars) strings.push_back(k + "=" + v);
    // Pointers are taken only once `strings` is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling. The same holds for `all` and argv below.
    // Both arrays must end with a null pointer.
    std::vector<char*> envp;
    for (auto& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {kProgram.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Takes argv[0] as a path without searching PATH. -1 stands for a program that did not start,
    // and below also for one ended by a signal; neither can be confused with a real exit code,
    // which is 0 to 255.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    // Blocks until the program ends, with no time limit, so the result file is complete when the
    // caller reads it.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that was not written yields text that matches no expected JSON, so the failed
  // comparison shows what happened.
  std::string result(const fs::path& file) { return core::read_file(file).value_or("<missing>"); }
  // run() has a parameter called env that hides the inherited member, so the folders need a second
  // name.
  fixtures::ScopedAppFolders& env_dir = env;
};

// Lets expectations be written compactly and still be compared with the file as exact text, so key
// order and layout count as well as values.
std::string pretty(const char* compact) { return core::json_pretty(core::parse_json_strict_ordered(compact).value()); }

TEST(Switches, UpdateCheckDownloadAndSignature) {
  SwitchRun h;
  const std::string feed = h.site.origin() + fixtures::kFeedPath;
  // Neither folder exists yet: the switch has to create them. Later runs write to the same path,
  // so each comparison also shows that the old result was replaced.
  const fs::path out = h.dir / "new" / "folder" / "ket_qua.json";
  const std::string installer = h.publish("0.2.0");
  // Exit code 0 means that a result was written, not that the update was fine. The failing checks
  // below also exit with 0 and report their trouble in the file.
  ASSERT_EQ(h.run({"--thu-cap-nhat", out.string(), feed}), 0);
  // The size is publish's default of 3000 bytes, so downloaded_bytes shows that the whole
  // installer arrived.
  EXPECT_EQ(h.result(out), pretty((R"({"available":true,"required":true,"current":"0.1.24","version":"0.2.0","downloaded_bytes":)" +
                                   std::to_string(installer.size()) + R"(,"signature_ok":true,"error":null})").c_str()));

  // Signed with a key the program was not given. The download still completes, with the same 3000
  // bytes, and only then does the signature fail, so the count stays and error holds a text.
  h.publish("0.2.0", {}, &fixtures::update_keys().other);
  ASSERT_EQ(h.run({"--thu-cap-nhat", out.string(), feed}), 0);
  auto bad = core::parse_json_strict(h.result(out)).value();
  EXPECT_EQ(bad["signature_ok"], false);
  EXPECT_EQ(bad["downloaded_bytes"], installer.size());
  EXPECT_TRUE(bad["error"].is_string());

  // The feed offers the version already running, so there is no update: version is null and
  // nothing is downloaded.
  h.publish("0.1.24");
  ASSERT_EQ(h.run({"--thu-cap-nhat", out.string(), feed}), 0);
  EXPECT_EQ(h.result(out), pretty(R"({"available":false,"required":false,"current":"0.1.24","version":null,)"
                                  R"("downloaded_bytes":0,"signature_ok":false,"error":null})"));

  // Counting hits before and after shows that a refused endpoint does not fall back to the test
  // site's feed.
  const int hits = h.site.hits(fixtures::kFeedPath);
  ASSERT_EQ(h.run({"--thu-cap-nhat", out.string(), "http://localhost:1/app/latest.json"}), 0);
  EXPECT_EQ(h.result(out), pretty(R"({"available":false,"required":false,"current":"0.1.24","version":null,)"
                                  R"("downloaded_bytes":0,"signature_ok":false,)"
                                  R"("error":"Chỉ cho phép endpoint https:// hoặc http://127.0.0.1:... ở chế độ thử nghiệm."})"));
  EXPECT_EQ(h.site.hits(fixtures::kFeedPath), hits);

  // Without an endpoint the build's feed is checked: here the test site's.
  h.publish("0.2.0");
  ASSERT_EQ(h.run({"--thu-cap-nhat", out.string()}, {{"VNK_TEST_SITE_ORIGIN", h.site.origin()}}), 0);
  EXPECT_EQ(core::parse_json_strict(h.result(out)).value()["signature_ok"], true);
}

TEST(Switches, PlainHttpOnlyOnTheLoopbackAddress) {
  SwitchRun h;
  // Without certificates the site speaks plain HTTP. Its feed is also the flat form, with url and
  // signature at the top level instead of under a platform.
  test::TestSite plain(std::nullopt);
  const std::string installer = test::noise(2000, 3);
  const fs::path file = h.dir / "plain.exe";
  ASSERT_TRUE(core::write_file(file, installer));
  // The signed comment names the same version as the feed, as publish does for the HTTPS site.
  const std::string sig = test::minisign_signature(fixtures::update_keys().key, file, "version:0.3.0");
  plain.put("/setup.exe", {200, installer});
  plain.put(fixtures::kFeedPath,
            {200, core::json_compact(core::Json{{"version", "0.3.0"}, {"url", plain.origin() + "/setup.exe"}, {"signature", sig}})});
  const fs::path out = h.dir / "http.json";
  ASSERT_EQ(h.run({"--thu-cap-nhat", out.string(), plain.origin() + fixtures::kFeedPath}), 0);
  auto r = core::parse_json_strict(h.result(out)).value();
  EXPECT_EQ(r["signature_ok"], true) << r.dump();
  EXPECT_EQ(r["downloaded_bytes"], installer.size());
}

// A newer version blocks the launch. With the same version the launch gets past the gate and stops
// for another reason, quoted in brackets. A refused endpoint does not block either; its refusal
// becomes the message.
TEST(Switches, TheGateAgainstADryLaunch) {
  SwitchRun h;
  const std::string feed = h.site.origin() + fixtures::kFeedPath;
  const fs::path out = h.dir / "gate" / "ket_qua.json";
  h.publish("0.2.0");
  ASSERT_EQ(h.run({"--thu-bat-buoc", out.string(), feed}), 0);
  EXPECT_EQ(h.result(out), pretty(R"({"update_required":true,"launch_blocked":true,)"
                                  R"("message":"Cần cập nhật Vantora lên bản mới trước khi dùng tiếp."})"));
  h.publish("0.1.24");
  ASSERT_EQ(h.run({"--thu-bat-buoc", out.string(), feed}), 0);
  // The j delimiter is needed because the text contains a bracket followed by a quote, which would
  // end a plain raw string early.
  EXPECT_EQ(h.result(out), pretty(R"({"update_required":false,"launch_blocked":false,)"
                                  R"j("message":"Không bị chặn cập nhật (Không tìm thấy bản Mod.)"})j"));
  ASSERT_EQ(h.run({"--thu-bat-buoc", out.string(), "ftp://127.0.0.1/x"}), 0);
  EXPECT_EQ(h.result(out), pretty(R"({"update_required":false,"launch_blocked":false,)"
                                  R"("message":"Chỉ cho phép endpoint https:// hoặc http://127.0.0.1:... ở chế độ thử nghiệm."})"));
}

TEST(Switches, WebModsAndTheOtherThree) {
  SwitchRun h;
  h.site.put("/app/mods.json", {200, R"({"mods":[{"url":"https://vantora.vn/a","name":"A","cover":"https://x.vn/c.png"},)"
                                     R"({"name":"B","url":"https://other.vn/b"}]})"});
  const fs::path out = h.dir / "web.json";
  ASSERT_EQ(h.run({"--thu-web-mods", out.string(), h.site.origin() + "/app/mods.json"}), 0);
  // Two mods go in and one comes out: B links outside vantora.vn and is left out. For A, the cover
  // is dropped and the absent game, slug and updated become empty strings.
  EXPECT_EQ(h.result(out), pretty(R"({"count":1,"mods":[{"game":"","name":"A","slug":"","updated":"",)"
                                  R"("url":"https://vantora.vn/a"}],"ok":true})"));
  ASSERT_EQ(h.run({"--thu-web-mods", out.string(), "https://127.0.0.1:1/app/mods.json"}), 0);
  EXPECT_EQ(h.result(out),
            pretty(R"({"error":"Không tải được danh sách mod mới (mất mạng hoặc web đang bảo trì).","ok":false})"));
  // The list's result gets its folder like the update switches; the other three write none.
  const fs::path made = h.dir / "made" / "web.json";
  ASSERT_EQ(h.run({"--thu-web-mods", made.string(), "https://127.0.0.1:1/app/mods.json"}), 0);
  EXPECT_TRUE(fs::exists(made));
  const fs::path missing = h.dir / "missing" / "ket_qua.json";
  // Still exits with 0 although no result could be written, so the missing folder is the only
  // sign.
  ASSERT_EQ(h.run({"--thu-truc-tiep", missing.string()}), 0);
  EXPECT_FALSE(fs::exists(missing.parent_path()));

  // Runs over a fresh LOCALAPPDATA: with no saves or packs, the parts that depend on them are null
  // or empty, while le_scan still has its 4 entries.
  ASSERT_EQ(h.run({"--tu-kiem", out.string()}), 0);
  auto check = core::parse_json_strict(h.result(out)).value();
  EXPECT_TRUE(check["analysis"].is_null());
  EXPECT_TRUE(check["launch_dry_run"].is_null());
  EXPECT_EQ(check["saves"], core::Json::array());
  EXPECT_EQ(check["packs"], core::Json::array());
  EXPECT_EQ(check["pack_info"]["found"], false);
  EXPECT_EQ(check["le_scan"].size(), 4u);

  ASSERT_EQ(h.run({"--thu-truc-tiep", out.string()}), 0);
  EXPECT_EQ(h.result(out), pretty(R"({"error":"không có save Career"})"));
  ASSERT_EQ(h.run({"--thu-lop-phu-du-lieu", out.string()}), 0);
  EXPECT_EQ(h.result(out), pretty(R"({"error":"Chưa có save Career."})"));
}

TEST(Switches, Endpoints) {
  struct Case {
    const char* text;
    std::optional<bool> allow_http;  // none: refused
  } cases[] = {
      {"https://vantora.vn/app/latest.json", false},
      {"https://127.0.0.1:8443/feed", false},
      {"http://127.0.0.1:8080/app/latest.json", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1@evil.test/app/latest.json", std::nullopt},
      {"http://localhost:8080/app/latest.json", std::nullopt},
      {"http://127.0.0.2/app/latest.json", std::nullopt},
      {"ftp://127.0.0.1/app/latest.json", std::nullopt},
  };
  for (const Case& c : cases) {
    auto e = app::check_update_endpoint(c.text);
    // Asks whether a value is present, not whether it is true: rows with false are accepted
    // endpoints that must keep HTTP off.
    if (c.allow_http) {
      ASSERT_TRUE(e) << c.text << ": " << e.error();
      EXPECT_EQ(e->allow_http, *c.allow_http) << c.text;
      EXPECT_EQ(e->url, c.text);
    } else {
      EXPECT_EQ(e ? "<ok>" : e.error(), app::kEndpointRefusedText) << c.text;
    }
  }
  for (const char* garbage : {"", "không phải địa chỉ", "/app/latest.json", "https://"}) {
    auto e = app::check_update_endpoint(garbage);
    ASSERT_FALSE(e) << garbage;
    EXPECT_TRUE(e.error().starts_with("Endpoint không hợp lệ: ")) << e.error();
  }
}

}  // namespace switches_test
