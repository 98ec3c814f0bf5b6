// The pack status and the pack list, both answered on the main thread: pack_info for a pack of
// 300 mod files and four squad files with the game installed, and list_packs with 20
// registered packs (their sibling folders scanned as well).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "program/app_state.hpp"
#include "bench_app.hpp"
#include "fake_machine.hpp"
#include "packs/pack_registry.hpp"
#include "packs/packs.hpp"
#include "support/game_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vnk;

// Picked by index modulo 3, so the builds are spread evenly: 100 of each over the 300 mods, and 4,
// 3 and 3 over a pack of ten.
constexpr std::uint32_t kBuilds[] = {9318658, 9326777, 9383086};

// Members are initialised in the order declared, and the later ones are built from the earlier:
// `machine` from `fake`, `local` from `scratch`, `folders` from `local`, both states from
// `folders`. Keep that order when adding or moving one.
struct Fixture {
  test::ScratchDir scratch;
  platform::FakeMachine fake;
  platform::Machine machine = fake.machine();
  const fs::path local = scratch / "local";
  const platform::ProgramFolders folders = bench::app_folders_under(local);
  app::AppState big{folders};   // selects the 300-mod pack
  app::AppState many{folders};  // selects one of the 20 registered packs

  Fixture() {
    fs::create_directories(local);
    test::write_bytes(local / "EA SPORTS FC 27" / "fcsetup.ini", "[display]\r\nFULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 0\r\n");

    test::write_game_install(scratch / "game", {});
    // Must name the same folder the install was just written to; BM_PackInfo's check needs a game
    // version that is not null.
    fake.registry.set("HKLM\\SOFTWARE\\EA Sports\\EA SPORTS FC 27", "Install Dir", (scratch / "game").string());

    test::PackTree t;
    t.ma_goi = "BIG\n";
    t.squads = {"squads20250101", "squads20250201", "squads20250301", "squads20250401"};
    for (int i = 0; i < 300; ++i) t.mods.push_back({fmt::format("mod{:03}.fifamod", i), kBuilds[i % 3]});
    t.root_files["Tai ban moi.url"] = "[InternetShortcut]\r\nURL=https://vantora.vn/goi/big\r\n";
    // Kept under "solo", apart from "packs", so it is no sibling of the 20 registered packs and
    // cannot raise their count.
    test::write_pack_tree(scratch / "solo" / "Big Pack #1.3.0", t);
    big.current_pack_slot.set(app::open_pack_at((scratch / "solo" / "Big Pack #1.3.0").string()));

    app::Registry reg;
    for (int i = 0; i < 20; ++i) {
      test::PackTree p;
      p.ma_goi = fmt::format("P{}\n", i);
      for (int m = 0; m < 10; ++m) p.mods.push_back({fmt::format("m{}.fifamod", m), kBuilds[m % 3]});
      const fs::path root = scratch / "packs" / fmt::format("Pack {:02}", i);
      test::write_pack_tree(root, p);
      reg.packs.push_back(root.string());
    }
    if (auto saved = app::save_packs_state(folders, reg); !saved) throw std::runtime_error(saved.error());
    // Index 7 is "Pack 07", already registered, so the selected pack adds no 21st entry to the
    // expected list.
    many.current_pack_slot.set(app::open_pack_at(reg.packs[7]));
  }
};

Fixture& fixture() {
  // Built once, on the first call, which each benchmark makes before its timed loop; writing the
  // trees is therefore never timed.
  static Fixture f;
  return f;
}

void BM_PackInfo(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(app::pack_info(f.big, f.machine));
  // One more call after the loop, outside the timing, so that a fast but incomplete answer is
  // reported as an error.
  auto status = app::pack_info(f.big, f.machine);
  if (status["compat"]["checked"] != 300 || status["pack"]["squads"].size() != 4 || status["game_version"].is_null())
    state.SkipWithError("the pack status does not hold what the fixture wrote");
}
BENCHMARK(BM_PackInfo)->Unit(benchmark::kMillisecond);

void BM_ListPacks(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(app::list_packs(f.many));
  if (app::list_packs(f.many).size() != 20) state.SkipWithError("the list does not hold the 20 packs");
}
BENCHMARK(BM_ListPacks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
