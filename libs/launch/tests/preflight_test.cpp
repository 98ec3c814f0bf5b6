/*
 * Checks what the launcher examines before a start: which items come back, in what order, at which
 * level and with which exact Vietnamese text. The fixture holds a pack, a fake machine and a set
 * of bad squad names; a test changes one of these, calls run() again and looks at the result
 * through item() or ids(). run() passes the current state each time, so a change counts from the
 * next call on. The PreflightGameVersion tests call the version comparison directly, without a
 * pack.
 */
#include <gtest/gtest.h>

#include <set>

#include "fake_machine.hpp"
#include "preflight_version.hpp"
#include "support/game_tree.hpp"
#include "support/le_tree.hpp"
#include "vnk/core/text.hpp"
#include "vnk/launch/preflight.hpp"

using namespace vnk::launch;
using vnk::core::GameEdition;
using vnk::platform::FakeMachine;
using vnk::test::ScratchDir;
using vnk::test::write_bytes;

namespace {

using L = PreflightLevel;

std::vector<std::string> ids(const std::vector<PreflightItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id + ":" + std::string(preflight_level_text(i.level)));
  return out;
}

// The result points into items, so with item(run(), ...) it must be read within the same
// statement, before the temporary vector dies. An unknown id gives a placeholder with level Error
// and an empty message; the tests that expect Error therefore compare the message as well.
const PreflightItem& item(const std::vector<PreflightItem>& items, std::string_view id) {
  for (const auto& i : items)
    if (i.id == id) return i;
  static const PreflightItem none{"<missing>", L::Error, ""};
  return none;
}

// PackInfo is filled by hand instead of being read from disk, so a test can make it disagree with
// the folders, as LibraryDrives does with root.
class Preflight : public ::testing::Test {
 protected:
  Preflight() {
    vnk::test::PackTree tree;
    tree.nested = false;
    tree.live_editor = true;
    vnk::test::write_pack_tree(tmp_ / "pack", tree);
    pack_.root = tmp_ / "pack";
    pack_.main_dir = pack_.root;
    pack_.mm_dir = pack_.root / "mm";
    pack_.le_dir = pack_.root / "le";
    pack_.has_live_editor = true;
    pack_.game = GameEdition::Fc27;
  }
  // The callback replaces the CRC reading: it answers true for a good file and judges by the bare
  // file name only. le is a Live Editor folder outside the pack; without it the pack's own flag
  // counts.
  std::vector<PreflightItem> run(std::optional<std::filesystem::path> le = std::nullopt) {
    return preflight_checks(pack_, le, m_.machine(), [this](const std::filesystem::path& squad) {
      return !bad_squads_.contains(squad.filename().string());
    });
  }

  ScratchDir tmp_;
  FakeMachine m_;
  PackInfo pack_;
  std::set<std::string> bad_squads_;  // the squad files whose CRC does not hold
};

}  // namespace

TEST_F(Preflight, NothingFoundGivesSixItems) {
  // Without a mod library there is no same_drive item, without a game folder no game_version and
  // without squads no squads_crc. The index checks below rely on the order of the six that remain.
  const auto items = run();
  EXPECT_EQ(ids(items), (std::vector<std::string>{"mod_manager_running:ok", "mod_manager_exe:ok", "live_editor:ok",
                                                   "mod_library:warn", "game_running:ok", "game_dir:warn"}));
  EXPECT_EQ(items[0].message, "FIFA Mod Manager chưa chạy.");
  EXPECT_EQ(items[1].message, "Đã tìm thấy FIFA Mod Manager.exe.");
  EXPECT_EQ(items[4].message, "Game FC27.exe chưa chạy.");
  EXPECT_EQ(items[5].message,
            "Không xác định được thư mục cài FC27 từ registry. Live Editor có thể báo \"Can't find game exe\".");
  EXPECT_EQ(vnk::core::json_compact(preflight_item_json(items[3])),
            R"({"id":"mod_library","level":"warn","message":"Chưa tìm thấy kho mod chung. Nếu mở, mod sẽ được nạp tạm vào thư mục Mods trong bản Mod để Mod Manager tự chuyển."})");
}

TEST_F(Preflight, RunningProgramsCompareWholeNamesIgnoringCase) {
  // Names that only begin with the program name must not count. They stay in the list for the
  // later run, where the two names in another letter case are the ones that match.
  m_.processes.add("FIFA Mod Manager.exe.bak");
  m_.processes.add("FC27.exe.old");
  EXPECT_EQ(item(run(), "mod_manager_running").level, L::Ok);
  EXPECT_EQ(item(run(), "game_running").level, L::Ok);
  m_.processes.add("fifa mod manager.EXE");
  m_.processes.add("fc27.exe");
  const auto items = run();
  EXPECT_EQ(item(items, "mod_manager_running").message,
            "FIFA Mod Manager đang mở. Hãy đóng cửa sổ Mod Manager cũ rồi thử lại.");
  EXPECT_EQ(item(items, "mod_manager_running").level, L::Error);
  EXPECT_EQ(item(items, "game_running").level, L::Warn);
  EXPECT_EQ(item(items, "game_running").message,
            "Game FC27.exe đang chạy. File đội hình có thể bị khoá không chép được và mod mới sẽ chưa có hiệu lực tới khi "
            "tắt game.");
}

TEST_F(Preflight, MissingModManagerAndTheChosenLiveEditorDecides) {
  std::filesystem::remove(pack_.mm_dir / "FIFA Mod Manager.exe");
  // has_live_editor is still true here, yet the result is a warning: a folder passed to run() is
  // judged in place of the pack's own.
  vnk::test::write_live_editor(tmp_ / "external", {.launcher = std::nullopt});
  auto items = run(tmp_ / "external");
  EXPECT_EQ(item(items, "mod_manager_exe").level, L::Error);
  EXPECT_EQ(item(items, "mod_manager_exe").message,
            "Không tìm thấy \"" + (pack_.mm_dir / "FIFA Mod Manager.exe").string() + "\". Hãy giải nén lại đầy đủ bản Mod.");
  EXPECT_EQ(item(items, "live_editor").level, L::Warn);
  EXPECT_EQ(item(items, "live_editor").message,
            "Không tìm thấy Live Editor (Launcher.exe — có thể bị phần mềm diệt virus xoá). Khi mở chế độ có Live Editor "
            "sẽ bỏ qua Live Editor.");
  write_bytes(tmp_ / "external" / "LAUNCHER.exe", "MZ");
  EXPECT_EQ(item(run(tmp_ / "external"), "live_editor").message, "Đã tìm thấy Live Editor (Launcher.exe).");
  pack_.has_live_editor = false;
  EXPECT_EQ(item(run(), "live_editor").level, L::Warn);
}

TEST_F(Preflight, LibraryDrives) {
  struct Case {
    const char* root;
    const char* library;
    L level;
  };
  // Drive letters compare without case (D: and d:), E: against D: means copying, and a network
  // path has no letter to compare and counts as the same drive.
  const Case cases[] = {
      {"D:\\Packs\\P", "d:\\FIFA Mod Manager\\Mods\\FC27", L::Ok},
      {"E:\\Packs\\P", "D:\\FIFA Mod Manager\\Mods\\FC27", L::Warn},
      {"\\\\server\\share\\P", "D:\\FIFA Mod Manager\\Mods\\FC27", L::Ok},
  };
  for (const Case& c : cases) {
    // The configuration is read through mm_dir, which stays in the scratch folder while root
    // becomes a made-up path. Backslashes are doubled because the path goes into a JSON string.
    write_bytes(pack_.mm_dir / "FIFA Mod Manager FC27.json", std::string(R"({"ModLibraryPath": ")") +
                                                                 vnk::core::replace_all(c.library, "\\", "\\\\") + "\"}");
    pack_.root = vnk::core::path_from_utf8(c.root);
    const auto items = run();
    EXPECT_EQ(ids(items)[4], "same_drive:" + std::string(preflight_level_text(c.level))) << c.root;
    EXPECT_EQ(item(items, "mod_library").message,
              "Đã xác định kho mod \"" + std::string(c.library) + "\" (tìm theo cấu hình Mod Manager).");
  }
  // pack_ still has the network root of the last case, so this pins the text for a path without a
  // drive letter.
  EXPECT_EQ(item(run(), "same_drive").message,
            "Bản Mod nằm cùng ổ đĩa với kho mod (liên kết cứng, không tốn gấp đôi dung lượng).");
  pack_.root = "E:\\P";
  EXPECT_EQ(item(run(), "same_drive").message,
            "Bản Mod nằm khác ổ đĩa với kho mod nên phải chép file (tốn gấp đôi dung lượng). Nên đặt bản Mod cùng ổ với "
            "game.");
}

TEST_F(Preflight, GameFolderAndVersionAgainstTheTitleUpdateMark) {
  vnk::test::GameInstallTree game;
  game.exe_version = vnk::test::version_info({12, 3, 0, 0}, {1, 0, 0, 0}, {}, u"12.3 (TU)");
  vnk::test::write_game_install(tmp_ / "game", game);
  m_.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", (tmp_ / "game").string());
  pack_.game_tu = "TU 12.3";
  auto items = run();
  EXPECT_EQ(ids(items).back(), "game_version:ok");
  EXPECT_EQ(item(items, "game_dir").message, "Đã xác định thư mục game: \"" + (tmp_ / "game").string() + "\".");
  EXPECT_EQ(item(items, "game_version").message, "Phiên bản FC27.exe (FileVersion 12.3.0.0) khớp với mốc TU \"TU 12.3\" của bản Mod.");

  // The file now has no version data to read. The reason inside the parentheses is left open; only
  // the text around it is fixed.
  write_bytes(tmp_ / "game" / "FC27.exe", "MZ");
  items = run();
  EXPECT_TRUE(item(items, "game_version").message.starts_with("Chưa đọc được thông tin phiên bản từ \"" +
                                                              (tmp_ / "game" / "FC27.exe").string() + "\" ("))
      << item(items, "game_version").message;
  EXPECT_TRUE(item(items, "game_version").message.ends_with("); bỏ qua đối chiếu TU."));
}

TEST(PreflightGameVersion, MessagesByFileVersionAndMark) {
  const auto pe = [](std::array<std::uint16_t, 4> fv, std::optional<std::string> product_text) {
    PeVersion v;
    v.file_version = fv;
    v.product_version = {1, 0, 9, 0};
    v.string_product_version = std::move(product_text);
    return std::expected<PeVersion, LaunchError>(v);
  };
  struct Case {
    std::array<std::uint16_t, 4> fv;
    std::optional<std::string> tu;
    L level;
    std::string message;
  };
  const Case cases[] = {
      {{5, 0, 0, 0}, std::nullopt, L::Ok,
       "Phiên bản FC26.exe: FileVersion 5.0.0.0 (ProductVersion 1.0.9.0). Bản Mod không ghi mã TU trong tên thư mục."},
      {{1, 0, 0, 0}, "7", L::Ok,
       "Phiên bản FC26.exe: FileVersion = 1.0.0.0, ProductVersion = 1.0.9.0. Bản Mod ghi TU \"7\" (EA giữ cố định "
       "FileVersion 1.0.0.0, chỉ ghi nhận thông tin để đối chiếu)."},
      {{5, 0, 0, 0}, "70000", L::Ok,
       "Phiên bản FC26.exe: FileVersion = 5.0.0.0, ProductVersion = 1.0.9.0. Không trích xuất được số TU từ \"70000\" "
       "(chỉ thông tin)."},
      {{5, 0, 0, 0}, "TU5", L::Ok, "Phiên bản FC26.exe (FileVersion 5.0.0.0) khớp với mốc TU \"TU5\" của bản Mod."},
      {{12, 3, 0, 0}, "TU 12.3", L::Ok,
       "Phiên bản FC26.exe (FileVersion 12.3.0.0) khớp với mốc TU \"TU 12.3\" của bản Mod."},
      {{12, 3, 1, 0}, "TU 12.3", L::Warn,
       "Phiên bản FC26.exe đọc được là FileVersion 12.3.1.0 (ProductVersion 1.0.9.0), khác với mốc TU \"TU 12.3\" của "
       "bản Mod."},
      {{1, 2, 3, 4}, "1.2.3.4.5", L::Warn,
       "Phiên bản FC26.exe đọc được là FileVersion 1.2.3.4 (ProductVersion 1.0.9.0), khác với mốc TU \"1.2.3.4.5\" của "
       "bản Mod."},
  };
  for (const Case& c : cases) {
    const PreflightItem got = game_version_item("FC26.exe", "/g/FC26.exe", pe(c.fv, std::nullopt), c.tu);
    EXPECT_EQ(got, (PreflightItem{"game_version", c.level, c.message})) << c.tu.value_or("-");
  }
  EXPECT_EQ(game_version_item("FC26.exe", "/g", pe({5, 0, 0, 0}, "5.0 text"), std::nullopt).message,
            "Phiên bản FC26.exe: FileVersion 5.0.0.0 (ProductVersion 5.0 text). Bản Mod không ghi mã TU trong tên thư mục.");
}

TEST(PreflightGameVersion, TitleUpdateNumbers) {
  using N = std::vector<std::uint32_t>;
  EXPECT_EQ(tu_numbers("TU 12.3"), (N{12, 3}));
  EXPECT_EQ(tu_numbers("70000"), N{});
  // 65535 is the largest value a version part can hold. The long run of digits is dropped by
  // itself, and the 1 after it is still taken.
  EXPECT_EQ(tu_numbers("65535x99999999999999999999999.1"), (N{65535, 1}));
  EXPECT_EQ(tu_numbers("no digits"), N{});
  EXPECT_TRUE(tu_matches_file_version({5}, {5, 0, 0, 0}));
  EXPECT_TRUE(tu_matches_file_version({1, 2}, {1, 2, 0, 0}));
  EXPECT_FALSE(tu_matches_file_version({1, 2}, {1, 2, 0, 1}));
  EXPECT_FALSE(tu_matches_file_version({1, 2, 3, 4, 5}, {1, 2, 3, 4}));
  EXPECT_FALSE(tu_matches_file_version({}, {0, 0, 0, 0}));
}

TEST_F(Preflight, SquadItemNamesTheBadFiles) {
  // Bad files are listed by bare name in the order of squads, joined with a comma; a good one is
  // not mentioned.
  pack_.squads = {pack_.mm_dir / "Squads1", pack_.mm_dir / "Squads2"};
  bad_squads_ = {"Squads1"};
  EXPECT_EQ(item(run(), "squads_crc").message, "File đội hình sai mã kiểm tra CRC (game có thể báo damaged): Squads1.");
  bad_squads_ = {"Squads1", "Squads2"};
  EXPECT_EQ(item(run(), "squads_crc").message,
            "File đội hình sai mã kiểm tra CRC (game có thể báo damaged): Squads1, Squads2.");
  bad_squads_.clear();
  const auto items = run();
  EXPECT_EQ(items.back(), (PreflightItem{"squads_crc", L::Ok, "Kiểm tra mã CRC 2 file đội hình (Squads*) đều hợp lệ."}));
}
