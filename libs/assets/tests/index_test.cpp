#include <gtest/gtest.h>

#include <dlfcn.h>

#include "support/dds_writer.hpp"
#include "support/game_data_tree.hpp"
#include "test_dirs.hpp"
#include "vnk/assets/index.hpp"
#include "vnk/assets/read.hpp"
#include "vnk/platform/dynamic_library.hpp"

using namespace vnk;
using namespace vnk::assets;
using vnk::assets::testing::TempDir;
namespace t = vnk::test;

namespace {

std::string head_dds(std::uint8_t shade) {
  t::DdsSpec s{8, 8, "", 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, true, std::string(8 * 8 * 4, static_cast<char>(shade))};
  return t::dds_file(s);
}

}  // namespace

TEST(AssetIndex, SyntheticTreeEndToEnd) {
  TempDir dir;
  fs::path game = dir / "game";
  t::install_test_oodle(game);
  t::GameDataSpec spec;
  spec.files = {{"data/ui/imgAssets/heads/p1234.dds", head_dds(10)},
                {"data/ui/imgAssets/crest/light/l7.dds", head_dds(20)}};
  t::write_game_data(game, spec);
  auto index = open_asset_index(game, dir / "cache", platform::system_dynamic_library());
  ASSERT_TRUE(index) << asset_error_text(index.error());
  EXPECT_EQ(index->entries.size(), 2u);
  auto dds = read_asset(*index, "DATA\\ui\\imgassets\\heads\\P1234.dds");
  ASSERT_TRUE(dds);
  EXPECT_EQ(*dds, head_dds(10));
  EXPECT_TRUE(read_head_png(*index, 1234));
  EXPECT_TRUE(read_crest_png(*index, 7));
  EXPECT_FALSE(read_crest_png(*index, 8));
}
