// Helpers shared by the tests of the save library.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/t3db_writer.hpp"
#include "support/temp_dir.hpp"
#include "vnk/core/files.hpp"
#include "t3db/bytes.hpp"
#include "vnk/save/error.hpp"
#include "t3db/t3db.hpp"

namespace vnk::save::testing {

using test::ScratchDir;

inline ByteView bytes_of(const std::string& s) { return as_bytes(s); }

// Runs `f` and returns the message of the core::Fault it raises ("" when none).
template <class F>
std::string fault_message_of(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

struct NamedColumn {
  std::string name;
  std::uint32_t type = 3;  // 0 inline text of `depth` bits, 3 integer, 13 long text
  std::uint32_t depth = 32;
  std::int64_t rangelow = 0;
};

// A database of one table "TTTT" whose long table and field names come from a metadata set
// made for it. Integers are given as stored (before rangelow).
inline Database named_table_db(const std::string& table, const std::vector<NamedColumn>& columns,
                               const std::vector<std::vector<test::CellValue>>& rows) {
  TableMetaSet meta;
  meta["TTTT"].name = table;
  test::TableDef def;
  def.short_name = "TTTT";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string code = "c" + std::to_string(100 + i);
    meta["TTTT"].fields[code] = {columns[i].name, columns[i].rangelow};
    def.columns.push_back({code, columns[i].type, columns[i].depth});
  }
  def.rows = rows;
  const std::string bytes = test::write_t3db({def});
  auto db = parse_t3db(as_bytes(bytes), &meta);
  EXPECT_TRUE(db.has_value()) << (db ? "" : db.error().message());
  return db ? std::move(*db) : Database{};
}

// A cell of a table built by tables_db: an integer, a real or a text.
using AnyCell = std::variant<std::int64_t, double, std::string>;

struct TableOf {
  std::string name;                          // long table name
  std::vector<std::string> columns;          // long field names
  std::vector<std::vector<AnyCell>> rows;    // a column's kind is that of its first row's cell
};

// One database holding the tables, with long table and field names from a metadata set made
// for it. Integers are 40-bit signed, reals single-precision floats, texts long strings. A
// cell whose kind differs from its column's is written as 0, 0.0 or "" of the column's kind.
inline Database tables_db(const std::vector<TableOf>& tables) {
  constexpr std::int64_t kBase = -(std::int64_t{1} << 39);
  TableMetaSet meta;
  std::vector<test::TableDef> defs;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const TableOf& table_of = tables[t];
    const std::string short_name = "T" + std::to_string(100 + t);
    meta[short_name].name = table_of.name;
    test::TableDef def;
    def.short_name = short_name;
    for (std::size_t c = 0; c < table_of.columns.size(); ++c) {
      const std::string code = "c" + std::to_string(100 + c);
      const AnyCell* first = table_of.rows.empty() ? nullptr : &table_of.rows.front().at(c);
      const bool is_int = first == nullptr || std::holds_alternative<std::int64_t>(*first);
      meta[short_name].fields[code] = {table_of.columns[c], is_int ? kBase : 0};
      if (is_int) def.columns.push_back({code, 3, 40});
      else if (std::holds_alternative<double>(*first)) def.columns.push_back({code, 4, 32});
      else def.columns.push_back({code, 13, 0});
    }
    for (const auto& row : table_of.rows) {
      std::vector<test::CellValue> cells;
      for (std::size_t c = 0; c < def.columns.size(); ++c) {
        const AnyCell& v = row.at(c);
        switch (def.columns[c].type) {
          case 3: {
            const auto* i = std::get_if<std::int64_t>(&v);
            cells.emplace_back(static_cast<std::uint64_t>((i ? *i : 0) - kBase));
            break;
          }
          case 4: {
            const auto* d = std::get_if<double>(&v);
            cells.emplace_back(static_cast<float>(d ? *d : 0.0));
            break;
          }
          default: {
            const auto* text = std::get_if<std::string>(&v);
            cells.emplace_back(text ? *text : std::string());
          }
        }
      }
      def.rows.push_back(std::move(cells));
    }
    defs.push_back(std::move(def));
  }
  const std::string bytes = test::write_t3db(defs);
  auto db = parse_t3db(as_bytes(bytes), &meta);
  EXPECT_TRUE(db.has_value()) << (db ? "" : db.error().message());
  return db ? std::move(*db) : Database{};
}

}  // namespace vnk::save::testing
