/*
 * Reads table metadata from JSON and answers lookups of tables by short name and of fields by
 * code. parse_meta_json has read_meta build the set, first with the fast walk of quick_meta and,
 * if that gives up, from a whole parsed document. It then runs index_fields on each table, which
 * lets find_field_meta search sorted integers instead of names. The embedded sets are kept for the
 * life of the process, and select_metadata picks one by edition.
 */
#include "t3db/meta.hpp"

#include <algorithm>
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <variant>

#include <fmt/format.h>

#include "vnk/core/json.hpp"
#include "vnk/core/thread.hpp"
#include "error_texts.hpp"
#include "json/json_walk.hpp"
#include "t3db/t3db.hpp"
#include "vnk/core/bytes.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {

namespace {

using core::Json;

std::expected<RawFieldMeta, std::string> read_field_meta(const Json& v) {
  static constexpr std::array<std::string_view, 2> kFields{"name", "rangelow"};
  RawFieldMeta f;
  auto ok = core::read_record(v, "RawFieldMeta", kFields,
                              [&](std::size_t i, const Json& x) -> std::expected<void, std::string> {
                                if (i == 0) {
                                  auto s = core::json_as_string(x);
                                  if (!s) return std::unexpected(s.error());
                                  f.name = std::move(*s);
                                } else {
                                  auto n = core::json_as_i64(x);
                                  if (!n) return std::unexpected(n.error());
                                  f.rangelow = *n;
                                }
                                return {};
                              });
  if (!ok) return std::unexpected(ok.error());
  return f;
}

std::expected<RawTableMeta, std::string> read_table_meta(const Json& v) {
  static constexpr std::array<std::string_view, 2> kFields{"name", "fields"};
  RawTableMeta t;
  auto ok = core::read_record(v, "RawTableMeta", kFields,
                              [&](std::size_t i, const Json& x) -> std::expected<void, std::string> {
                                if (i == 0) {
                                  auto s = core::json_as_string(x);
                                  if (!s) return std::unexpected(s.error());
                                  t.name = std::move(*s);
                                  return {};
                                }
                                if (!x.is_object()) return std::unexpected(core::invalid_type_text(x, "a map"));
                                for (const auto& [key, field] : x.items()) {
                                  auto f = read_field_meta(field);
                                  if (!f) return std::unexpected(f.error());
                                  t.fields.insert_or_assign(key, std::move(*f));
                                }
                                return {};
                              });
  if (!ok) return std::unexpected(ok.error());
  return t;
}

// The set read leaf by leaf, without the whole document; none when the text holds anything
// else than well-formed tables (read_meta then reads it, errors included).
std::optional<TableMetaSet> quick_meta(std::string_view text) {
  TableMetaSet set;
  // The table and field being filled, pointing into the maps of `set`. Each is set anew when an
  // entry of its level opens, so neither is used after a later insertion could have moved its
  // target.
  RawTableMeta* table = nullptr;
  RawFieldMeta* field = nullptr;
  JsonWalk walk;
  // Depth counts the keys on the path: a table's members are at 2 and a field's at 4, as in table
  // / "fields" / field / "rangelow". Members that are not kept have to be passed over here, since
  // `open` and `leaf` below refuse them.
  walk.skip = [](std::size_t depth, std::string_view key) {
    return (depth == 2 && key != "name" && key != "fields") || (depth == 4 && key != "name" && key != "rangelow");
  };
  // Repeated entries are replaced and not merged, so the result agrees with the whole-document
  // read, where the last value of a key wins.
  walk.open = [&](std::span<const std::string> keys) {
    switch (keys.size()) {
      case 0:
        return true;
      case 1:  // a table: a later one of the same code replaces it
        table = &set.insert_or_assign(keys[0], RawTableMeta{}).first->second;
        return true;
      case 2:  // its fields: a later map replaces them
        table->fields.clear();
        return keys[1] == "fields";
      case 3:
        field = &table->fields.insert_or_assign(keys[2], RawFieldMeta{}).first->second;
        return true;
      default:
        return false;
    }
  };
  // A value of the wrong type, such as a text `rangelow`, is refused here and not reported; the
  // slower read then words the error.
  walk.leaf = [&](std::span<const std::string> keys, JsonLeaf leaf) {
    const auto* text_leaf = std::get_if<std::string_view>(&leaf);
    const auto* int_leaf = std::get_if<std::int64_t>(&leaf);
    if (keys.size() == 2 && keys[1] == "name" && text_leaf) table->name = std::string(*text_leaf);
    else if (keys.size() == 4 && keys[3] == "name" && text_leaf) field->name = std::string(*text_leaf);
    else if (keys.size() == 4 && keys[3] == "rangelow" && int_leaf) field->rangelow = *int_leaf;
    else return false;
    return true;
  };
  if (!walk_json(text, walk)) return std::nullopt;
  return set;
}

std::expected<TableMetaSet, std::string> read_meta(std::string_view text) {
  // The quick read gives no reason when it fails, so every error text comes from the full parse
  // below.
  if (auto set = quick_meta(text)) return std::move(*set);
  // Repeated keys are allowed here: the later entry replaces the earlier one.
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!doc.is_object()) return std::unexpected(core::invalid_type_text(doc, "a map"));
  TableMetaSet set;
  set.reserve(doc.size());
  for (const auto& [key, table] : doc.items()) {
    auto t = read_table_meta(table);
    if (!t) return std::unexpected(t.error());
    set.insert_or_assign(key, std::move(*t));
  }
  return set;
}

// The 4 bytes whose latin-1 reading is `short_name`, read little-endian; none when no
// descriptor's name reads as `short_name`.
std::optional<std::uint32_t> field_code(std::string_view short_name) {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t n = 0;
  // `i` steps through the UTF-8 text and `n` counts the bytes produced; a fifth character means
  // the name cannot be a 4-byte code.
  for (std::size_t i = 0; i < short_name.size(); ++n) {
    if (n == bytes.size()) return std::nullopt;
    const auto b = static_cast<std::uint8_t>(short_name[i]);
    if (b < 0x80) {
      bytes[n] = b;
      ++i;
    } else if ((b == 0xC2 || b == 0xC3) && i + 1 < short_name.size()) {
      // Latin-1 characters from 0x80 up take two bytes in UTF-8, led by C2 or C3. For C3 A9 the
      // lead gives 0xC0 and the second byte 0x29, together 0xE9.
      bytes[n] = static_cast<std::uint8_t>((b & 0x03) << 6 | (static_cast<std::uint8_t>(short_name[i + 1]) & 0x3F));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  // Converting back catches what the masks above let through: C3 29 would also yield 0xE9, but
  // that byte reads back as C3 A9 and differs from the name.
  if (n != bytes.size() || latin1_to_string(bytes) != short_name) return std::nullopt;
  // The first character lands in the lowest byte, so "abcd" becomes 0x64636261, the same value a
  // descriptor's name gives when read as a little-endian u32.
  return core::load_le<std::uint32_t>(bytes.data());
}

void index_fields(RawTableMeta& table) {
  // The pointers refer to entries of table.fields, which must stay unchanged until the copies
  // below are made.
  std::vector<std::pair<std::uint32_t, const RawFieldMeta*>> by_code;
  for (const auto& [short_name, meta] : table.fields) {
    // A name without a code is left out of the index; no descriptor's 4 bytes could spell it.
    if (auto code = field_code(short_name)) by_code.emplace_back(*code, &meta);
  }
  // No two entries share a code, because a code converts back to exactly one name, so an unstable
  // sort still gives a fixed order.
  std::sort(by_code.begin(), by_code.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  table.codes.clear();
  table.coded_fields.clear();
  // Both vectors grow in step, so position k in one belongs to position k in the other. They hold
  // copies, and a later change to `fields` would not show in lookups.
  for (const auto& [code, meta] : by_code) {
    table.codes.push_back(code);
    table.coded_fields.push_back(*meta);
  }
  // Set even when no field has a code, so that an empty index means "not found" and does not send
  // lookups back to `fields`.
  table.coded = true;
}

}  // namespace

TableMetaSet parse_meta_json(std::string_view json, std::string_view file_name) {
  auto set = read_meta(json);
  if (!set) core::panic(texts::embedded_not_json(file_name, set.error()));
  TableMetaSet out = std::move(*set);
  // Indexing waits until the set is complete, as an entry replaced during the read would otherwise
  // lose its index.
  for (auto& [short_name, table] : out) index_fields(table);
  return out;
}

const RawFieldMeta* find_field_meta(const RawTableMeta& table, std::uint32_t code, std::string_view short_name) {
  // Only one of the two keys is used: the name without an index, the code with one. Callers must
  // pass both for the same field.
  if (!table.coded) {
    auto f = table.fields.find(short_name);
    return f == table.fields.end() ? nullptr : &f->second;
  }
  const auto f = std::lower_bound(table.codes.begin(), table.codes.end(), code);
  // lower_bound stops at the first code not below the one sought, so equality still has to be
  // tested: among 10, 20, 30 a search for 20 gives position 1, while 25 stops at 30 and yields
  // null.
  return f != table.codes.end() && *f == code ? &table.coded_fields[static_cast<std::size_t>(f - table.codes.begin())]
                                              : nullptr;
}

const TableMetaSet& init_meta_newest() {
  static const TableMetaSet set = parse_meta_json(embedded_file("data/meta.json"), "data/meta.json");
  return set;
}

const TableMetaSet& init_meta_fc26() {
  static const TableMetaSet set =
      parse_meta_json(embedded_file("data/fc26/meta.json"), "data/fc26/meta.json");
  return set;
}

const TableMetaSet& select_metadata(core::GameEdition edition) {
  // Any edition other than Fc27 gets the data/fc26 set.
  return edition == core::GameEdition::Fc27 ? init_meta_newest() : init_meta_fc26();
}

// The result points into `set`, so it is valid only while the set lives and is not changed.
const RawTableMeta* find_table_meta(const TableMetaSet& set, std::string_view short_name) {
  auto it = set.find(short_name);
  return it == set.end() ? nullptr : &it->second;
}

}  // namespace vnk::save
