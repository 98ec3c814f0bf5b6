// Table metadata of an edition: readable names of the 4-character table and field codes of
// t3db files, and the signed base (`rangelow`) of each integer field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/string_map.hpp"
#include "vnk/core/edition.hpp"

namespace vnk::save {

struct RawFieldMeta {
  std::string name;
  std::int64_t rangelow = 0;
};

struct RawTableMeta {
  std::string name;
  StringMap<RawFieldMeta> fields;  // by short field name
  // The fields a descriptor can name, by the 4 bytes that name them (read little-endian),
  // sorted, and their metadata in the same order: made once by parse_meta_json (a table's
  // descriptors are then found without hashing a name each). A set made otherwise has none
  // and is looked up in `fields`.
  std::vector<std::uint32_t> codes;
  std::vector<RawFieldMeta> coded_fields;
  bool coded = false;
};

// The metadata of the field a descriptor names with `code` (its 4 bytes read little-endian)
// and whose text is `short_name`; null when the table has none.
const RawFieldMeta* find_field_meta(const RawTableMeta& table, std::uint32_t code, std::string_view short_name);

// By short table name.
using TableMetaSet = StringMap<RawTableMeta>;

// Parses one metadata file. Keeps `name` and `fields` per table and `name` and `rangelow` per
// field; a repeated short name replaces the earlier entry. Text that is not valid metadata
// JSON is a fault: "dữ liệu {file_name} nhúng phải là JSON hợp lệ: {error}".
TableMetaSet parse_meta_json(std::string_view json, std::string_view file_name);

// The embedded sets, each parsed once per process on first use and shared read-only.
const TableMetaSet& init_meta_newest();  // data/meta.json, FC 27
const TableMetaSet& init_meta_fc26();    // data/fc26/meta.json
const TableMetaSet& select_metadata(core::GameEdition edition);

const RawTableMeta* find_table_meta(const TableMetaSet& set, std::string_view short_name);

}  // namespace vnk::save
