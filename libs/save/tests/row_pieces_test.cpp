// Long lists done in pieces on several threads: the pieces cover every row once, in order, and
// a list written in pieces, or handed over in pieces, is the same text as one written at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "json/json_writer.hpp"
#include "vnk/save/analysis_json.hpp"
#include "career/row_pieces.hpp"

namespace vnk::save {
namespace {

struct Row {
  std::int64_t id = 0;
  std::string name;
  double value = 0;
};

const auto kRowFields = json_out::by_key<Row, 3>({{
    {"id", [](std::string& o, const Row& r) { json_out::put(o, r.id); }},
    {"name", [](std::string& o, const Row& r) { json_out::put(o, r.name); }},
    {"value", [](std::string& o, const Row& r) { json_out::put_real(o, r.value); }},
}});

TEST(RowPieces, EveryRowOnceInOrder) {
  for (const std::size_t rows : {0u, 1u, 99u, 100u, 250u, 399u, 400u, 401u, 100000u}) {
    const auto pieces = in_row_pieces(rows, 100, [](std::size_t begin, std::size_t end) {
      std::vector<std::size_t> seen(end - begin);
      std::iota(seen.begin(), seen.end(), begin);
      return seen;
    });
    EXPECT_LE(pieces.size(), kMostRowPieces);
    std::vector<std::size_t> all;
    for (const auto& piece : pieces) {
      EXPECT_TRUE(rows < 100 || piece.size() >= 100) << rows;
      all.insert(all.end(), piece.begin(), piece.end());
    }
    std::vector<std::size_t> expected(rows);
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    EXPECT_EQ(all, expected) << rows;
  }
}

TEST(RowPieces, ListWrittenInPiecesAsAtOnce) {
  for (const std::size_t count : {0u, 1u, 2047u, 4096u, 9001u}) {
    std::vector<Row> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double values[] = {0.5, -0.0, 1e21, std::numeric_limits<double>::quiet_NaN(), 6.77, 7.0};
      rows[i] = {static_cast<std::int64_t>(i) - 3, "C\xc3\xb4ng \"" + std::to_string(i) + "\"\n", values[i % 6]};
    }
    std::string at_once = "x", in_pieces = "x";
    json_out::put_rows(at_once, rows, kRowFields);
    json_out::put_many_rows(in_pieces, rows, kRowFields);
    EXPECT_EQ(in_pieces, at_once) << count;
  }
  std::string one;
  json_out::put_many_rows(one, std::vector<Row>{{7, "A", 6.77}}, kRowFields);
  EXPECT_EQ(one, R"([{"id":7,"name":"A","value":6.77}])");
}

// With a hand-over alive, long lists and long arrays leave the text in pieces of about the
// hand-over's size; the pieces in order are the text written at once.
TEST(RowPieces, TextHandedOverInPiecesAsAtOnce) {
  for (const std::size_t count : {0u, 1u, 2047u, 9001u, 30000u}) {
    std::vector<Row> rows(count);
    for (std::size_t i = 0; i < count; ++i) rows[i] = {static_cast<std::int64_t>(i), std::string(i % 40, 'n'), 0.25};
    const std::vector<JsonMember> members = {
        {"array", [&](std::string& o) { json_out::put_rows(o, rows, kRowFields); }},
        {"list", [&](std::string& o) { json_out::put_many_rows(o, rows, kRowFields); }},
        {"small", [](std::string& o) { o += "1"; }},
    };
    std::string at_once;
    append_json_members(at_once, members, 0, members.size());

    std::vector<std::string> pieces;
    {
      const TextHandOver hand_over([&](std::string&& piece) { pieces.push_back(std::move(piece)); });
      std::string out;
      append_json_members(out, members, 0, members.size());
      TextHandOver::hand_over(out);
      EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(TextHandOver::active());
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_FALSE(piece.empty());
      EXPECT_LT(piece.size(), TextHandOver::kPieceBytes + 512) << count;
      joined += piece;
    }
    EXPECT_EQ(joined, at_once) << count;
    if (at_once.size() > 4 * TextHandOver::kPieceBytes) EXPECT_GT(pieces.size(), 4u) << count;
  }
}

}  // namespace
}  // namespace vnk::save
