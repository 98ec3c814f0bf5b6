// The mod library sync's plan and its words, from surveys written here: no disk.
#include <gtest/gtest.h>

#include "mod_sync.hpp"
#include "vnk/core/files.hpp"

using namespace vnk::launch;
using namespace vnk::launch::detail;

namespace {

const fs::path kMm = "/p/Main/mm";
// The pack's own mods lie in a subfolder named after its id.
const fs::path kOwn = kMm / "mod_cua_bo" / "P1";
const fs::path kLibrary = "/c/FIFA Mod Manager/Mods/FC27";
const fs::path kOther = "/d/FIFA Mod Manager/Mods/FC27";
// Unlike the two stores above, this path is not treated as a mods folder, so less may be removed
// from it.
const fs::path kGames = "/c/Games";

PackInfo pack() {
  PackInfo p;
  p.root = "/p";
  p.main_dir = "/p/Main";
  p.mm_dir = kMm;
  p.pack_id = "P1";
  p.game = vnk::core::GameEdition::Fc27;
  // The order matters: the planned links are expected in this same order.
  p.mods = {kOwn / "a.fifamod", kOwn / "b.fifamod", kOwn / "b.fifamod.1"};
  return p;
}

SeenFile top(const fs::path& store, const std::string& name, std::uintmax_t size) {
  // A file directly in a store carries its size, because a copy counts as good only if its size
  // matches the pack's.
  return {store / vnk::core::path_from_utf8(name), name, true, size};
}
SeenFile deep(const fs::path& store, const fs::path& rest) {
  // A file in a subfolder carries no size: where one is removed below, its place is the reason,
  // not its length.
  return {store / rest, rest.filename().string(), false, std::nullopt};
}

// The pack's three mods (4, 6 and 2 bytes), each marked as present in the library or not.
std::vector<SeenMod> mods(bool a, bool b, bool b1) {
  // The fields are the source path, the name in the library, the size and the presence mark.
  return {{kOwn / "a.fifamod", "a.fifamod", 4, a},
          {kOwn / "b.fifamod", "b.fifamod", 6, b},
          {kOwn / "b.fifamod.1", "b.fifamod.1", 2, b1}};
}

// The messages show store folders in quotes, and this builds the same form for the expected text.
std::string q(const fs::path& p) { return "\"" + p.string() + "\""; }

struct Case {
  std::string_view what;
  ModSyncSurvey survey;
  std::vector<fs::path> removals;  // over every store, in order
  std::vector<fs::path> emptied;
  std::vector<std::string> links;
  std::string done;  // the detail once done as planned
  std::string dry;   // the detail of a dry run
};

TEST(ModSyncPlan, FromTheSurveyToItsWords) {
  // A second mods folder with one foreign mod, used by both first-open cases.
  const SeenStore other{kOther, {top(kOther, "x.fifamod", 1)}, {}};
  // In the first case a.fifamod stays because its 4 bytes match, and notes.txt because it is no
  // mod. The two nested mods, z.fifamod and x.fifamod go, which makes 4 removals, and b.fifamod
  // and b.fifamod.1 are linked. In the repair case A.FIFAMOD has 8 bytes instead of 4, so it is
  // removed and linked again although marked present; the nested b.fifamod goes too, but the
  // foreign z.fifamod stays. In the last case the nested copy and z.fifamod stay in /c/Games,
  // while the other mods folder is still swept.
  const Case cases[] = {
      {"first open: foreign and misplaced mods go from every mods folder, a good copy stays",
       {kLibrary,
        std::nullopt,
        mods(true, false, false),
        SeenStore{kLibrary,
                  {top(kLibrary, "a.fifamod", 4), top(kLibrary, "notes.txt", 4), deep(kLibrary, "sub/a.fifamod"),
                   deep(kLibrary, "sub/deeper/c.fifamod.2"), top(kLibrary, "z.fifamod", 2)},
                  {kLibrary / "sub", kLibrary / "sub" / "deeper"}},
        {kMm / "mod_cua_bo" / "OLD"},
        {other}},
       {kLibrary / "sub" / "a.fifamod", kLibrary / "sub" / "deeper" / "c.fifamod.2", kLibrary / "z.fifamod",
        kOther / "x.fifamod"},
       {kLibrary / "sub" / "deeper", kLibrary / "sub"},
       {"b.fifamod", "b.fifamod.1"},
       "Lần đầu mở bản Mod này: đã dọn kho mod " + q(kLibrary) + " " + q(kOther) +
           " (xoá 4 file), nạp 2 file mod của bản Mod vào " + q(kLibrary) + ".",
       "Dry-run (lần đầu): kho " + q(kLibrary) + ", sẽ xoá 4 file, sẽ nạp 2 file.\n" +
           "Thư mục bản cũ sẽ xoá trong mod_cua_bo: " + (kMm / "mod_cua_bo" / "OLD").string() +
               "\nFile sẽ xoá khỏi kho:\n  - " +
           (kLibrary / "sub/a.fifamod").string() + "\n  - " + (kLibrary / "sub/deeper/c.fifamod.2").string() +
           "\n  - " + (kLibrary / "z.fifamod").string() + "\n  - " + (kOther / "x.fifamod").string() +
           "\nFile mod sẽ nạp (liên kết cứng): b.fifamod, b.fifamod.1"},
      {"repair: a copy of another size is replaced, a foreign mod stays",
       {kLibrary,
        "P1 v2",
        mods(true, true, true),
        SeenStore{kLibrary,
                  {top(kLibrary, "A.FIFAMOD", 8), top(kLibrary, "b.fifamod", 6), top(kLibrary, "b.fifamod.1", 2),
                   deep(kLibrary, "sub/b.fifamod"), top(kLibrary, "z.fifamod", 2)},
                  {kLibrary / "sub"}},
        {},
        {}},
       {kLibrary / "A.FIFAMOD", kLibrary / "sub" / "b.fifamod"},
       {},
       {"a.fifamod"},
       "Kho mod " + q(kLibrary) + ": đã nạp lại 1 file mod của bản Mod, thay 2 file hỏng.",
       "Dry-run (lần sau): kho " + q(kLibrary) + ", sẽ xoá 2 file, sẽ nạp 1 file.\nFile sẽ xoá khỏi kho:\n  - " +
           (kLibrary / "A.FIFAMOD").string() + "\n  - " + (kLibrary / "sub/b.fifamod").string() +
           "\nFile mod sẽ nạp (liên kết cứng): a.fifamod"},
      {"nothing to do",
       {kLibrary,
        "P1 v2",
        mods(true, true, true),
        SeenStore{kLibrary,
                  {top(kLibrary, "a.fifamod", 4), top(kLibrary, "b.fifamod", 6), top(kLibrary, "b.fifamod.1", 2)},
                  {}},
        {},
        {}},
       {},
       {},
       {},
       "Kho mod " + q(kLibrary) + " đã đủ toàn bộ mod của bản Mod.",
       "Dry-run (lần sau): kho " + q(kLibrary) + ", sẽ xoá 0 file, sẽ nạp 0 file."},
      {"first open of a library that is no mods folder: only its own top-level copies are repaired",
       {kGames,
        "P1",
        mods(true, false, false),
        SeenStore{kGames,
                  {top(kGames, "a.fifamod", 10), deep(kGames, "deep/a.fifamod"), top(kGames, "z.fifamod", 2)},
                  {kGames / "deep"}},
        {},
        {other}},
       {kGames / "a.fifamod", kOther / "x.fifamod"},
       {},
       {"a.fifamod", "b.fifamod", "b.fifamod.1"},
       "Lần đầu mở bản Mod này: đã dọn kho mod " + q(kOther) + " (xoá 2 file), nạp 3 file mod của bản Mod vào " +
           q(kGames) + ".",
       "Dry-run (lần đầu): kho " + q(kGames) + ", sẽ xoá 2 file, sẽ nạp 3 file.\nFile sẽ xoá khỏi kho:\n  - " +
           (kGames / "a.fifamod").string() + "\n  - " + (kOther / "x.fifamod").string() +
           "\nFile mod sẽ nạp (liên kết cứng): a.fifamod, b.fifamod, b.fifamod.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ModSyncPlan plan = plan_mod_sync(pack(), "P1", c.survey);
    // The marker must be the id followed by " v2". A bare "P1", as in the last case, counts as a
    // first open just like no marker.
    EXPECT_EQ(plan.first_open, !c.survey.marker || *c.survey.marker != "P1 v2");
    std::vector<fs::path> removals, emptied;
    // The stores are joined in plan order, so the comparison also fixes that order. Within a
    // store, emptied folders come deepest first, since a parent is empty only after its child has
    // gone.
    for (const StorePlan& s : plan.stores) {
      removals.insert(removals.end(), s.removals.begin(), s.removals.end());
      emptied.insert(emptied.end(), s.emptied.begin(), s.emptied.end());
    }
    EXPECT_EQ(removals, c.removals);
    EXPECT_EQ(emptied, c.emptied);
    std::vector<std::string> links;
    for (const ModLink& l : plan.links) {
      links.push_back(l.name);
      // Links always land directly in the library, even when the removed copy was in a subfolder.
      EXPECT_EQ(l.to, c.survey.library / vnk::core::path_from_utf8(l.name));
      EXPECT_FALSE(l.across_drives);
    }
    EXPECT_EQ(links, c.links);
    // The foreseen outcome assumes that every planned step succeeds, so the final wording can be
    // checked without touching a disk.
    const ModSyncOutcome foreseen = foreseen_outcome(plan);
    EXPECT_EQ(describe_mod_sync(plan, foreseen, c.survey.library, false), c.done);
    // Only the last argument differs from the call above: the same plan and outcome, worded as a
    // dry run.
    EXPECT_EQ(describe_mod_sync(plan, foreseen, c.survey.library, true), c.dry);
  }
}

}  // namespace
