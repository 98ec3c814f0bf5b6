// Helpers shared by the tests of the save library.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

#include "support/t3db_writer.hpp"
#include "vnk/core/files.hpp"
#include "vnk/save/bytes.hpp"
#include "vnk/save/error.hpp"
#include "vnk/save/t3db.hpp"

namespace vnk::save::testing {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("vnk_save_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const auto p = path_ / std::string(name);
    EXPECT_TRUE(core::write_file(p, bytes).has_value());
    return p;
  }

 private:
  std::filesystem::path path_;
};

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

}  // namespace vnk::save::testing
