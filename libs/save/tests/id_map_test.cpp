// The flat id map: what a hash map of ids answers, for any id, through growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "memory/id_map.hpp"

namespace vnk::save {
namespace {

// Both maps take the ids in the same order as the std::unordered_map references. `first` keeps the
// value an id was first added with, `last` the latest one, so both insertion rules are checked.
TEST(IdMap, AnswersAsAHashMapOfIds) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int64_t>::max();
  // Ids that share low or high bits, extremes, and repeats.
  std::vector<std::int64_t> ids = {0, -1, 1, kLow, kHigh, 0, 1 << 20, -(1 << 20), kLow, 42, 42};
  // The low sixteen bits are all zero here, and the largest id, 49999 * 65536 = 3276734464, no
  // longer fits a signed 32-bit number.
  for (std::int64_t i = 0; i < 50000; ++i) ids.push_back(i * 65536);
  // Only 700 different ids, 230000 to 230699, so each is added at least seven times.
  for (std::int64_t i = 0; i < 5000; ++i) ids.push_back(230000 + i % 700);

  IdMap<std::int64_t> first, last;
  std::unordered_map<std::int64_t, std::int64_t> first_ref, last_ref;
  std::vector<std::int64_t> order;  // ids in the order they were first added
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto value = static_cast<std::int64_t>(i);
    const auto [at, added] = first.try_emplace(ids[i], value);
    EXPECT_EQ(added, first_ref.try_emplace(ids[i], value).second) << ids[i];
    EXPECT_EQ(at->first, ids[i]);
    if (added) order.push_back(ids[i]);
    last.insert_or_assign(ids[i], value);
    last_ref.insert_or_assign(ids[i], value);
  }
  ASSERT_EQ(first.size(), first_ref.size());
  for (const auto& [id, value] : first_ref) {
    ASSERT_NE(first.find(id), first.end()) << id;
    EXPECT_EQ(first.find(id)->second, value) << id;
    EXPECT_EQ(last.find(id)->second, last_ref.at(id)) << id;
  }
  for (const std::int64_t absent : {std::int64_t{7}, std::int64_t{-65536}, kHigh - 1}) {
    EXPECT_EQ(first.find(absent), first.end()) << absent;
    EXPECT_FALSE(first.contains(absent)) << absent;
  }
  // A walk must follow the order of first addition, which a hash map does not promise; a repeated
  // id keeps its place.
  std::vector<std::int64_t> walked;
  for (const auto& [id, value] : first) walked.push_back(id);
  EXPECT_EQ(walked, order);

  IdMap<std::int64_t> counts;
  for (const std::int64_t id : {5, 6, 5, 5}) ++counts[id];
  // Equality ignores the order of addition: `counts` got 5 before 6, the literal the reverse. A
  // missing id starts at 0, so three increments give 3.
  EXPECT_EQ(counts, (IdMap<std::int64_t>{{6, 1}, {5, 3}}));
  EXPECT_FALSE(counts == (IdMap<std::int64_t>{{5, 3}}));
  const IdMap<std::int64_t> empty;
  EXPECT_EQ(empty.find(0), empty.end());
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace vnk::save
