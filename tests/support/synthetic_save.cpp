#include "support/synthetic_save.hpp"

#include <functional>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "support/save_writer.hpp"
#include "support/t3db_writer.hpp"
#include "vnk/core/json.hpp"

namespace vnk::test {

namespace {

struct SchemaField {
  std::string short_name, name, type;
  std::uint32_t depth = 0;
  std::int64_t rangelow = 0;
};

struct SchemaTable {
  std::string short_name, name;
  std::vector<SchemaField> fields;
};

std::vector<SchemaTable> read_schema(std::string_view meta_json) {
  auto doc = core::parse_json_strict_ordered(meta_json);
  if (!doc || !doc->is_object()) throw std::runtime_error("metadata is not a JSON object");
  std::vector<SchemaTable> out;
  for (const auto& [short_name, table] : doc->items()) {
    SchemaTable t{short_name, table.at("name").get<std::string>(), {}};
    for (const auto& [field_short, field] : table.at("fields").items()) {
      t.fields.push_back({field_short, field.at("name").get<std::string>(), field.at("type").get<std::string>(),
                          field.at("depth").get<std::uint32_t>(), field.at("rangelow").get<std::int64_t>()});
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Logical value of a named field for a row; the writer stores value - rangelow.
using ValueRule = std::function<std::int64_t(std::size_t row)>;
using Rules = std::map<std::string, ValueRule, std::less<>>;

bool is_career_table(const std::string& name) {
  return name.starts_with("career_") || name == "clubcoefficients" || name == "nationcoefficients" ||
         name.starts_with("cm_");
}

struct TableSpec {
  std::size_t rows = 0;
  Rules rules;
  std::size_t extra_fields = 0;  // 8-bit fields appended after the schema's
  bool huffman_texts = false;    // string fields as Huffman-coded long strings
  std::map<std::string, std::function<std::string(std::size_t)>, std::less<>> texts;
};

TableDef make_table(const SchemaTable& schema, const TableSpec& spec, std::uint64_t seed) {
  TableDef def;
  def.short_name = schema.short_name;
  def.huffman = spec.huffman_texts;
  for (const SchemaField& f : schema.fields) {
    ColumnDef c{f.short_name, 3, f.depth};
    if (f.type == "DBOFIELDTYPE_REAL") c.type = 4;
    if (f.type == "DBOFIELDTYPE_STRING") {
      c.type = spec.huffman_texts ? 14 : 0;
      c.depth = (f.depth + 7) / 8 * 8;
    }
    def.columns.push_back(c);
  }
  for (std::size_t i = 0; i < spec.extra_fields; ++i) def.columns.push_back({fmt::format("x{:03}", i), 3, 8});

  def.rows.reserve(spec.rows);
  for (std::size_t r = 0; r < spec.rows; ++r) {
    std::vector<CellValue> row;
    row.reserve(def.columns.size());
    for (std::size_t c = 0; c < def.columns.size(); ++c) {
      const ColumnDef& col = def.columns[c];
      const SchemaField* f = c < schema.fields.size() ? &schema.fields[c] : nullptr;
      const std::uint64_t noise = mix(seed ^ (r << 20) ^ c);
      if (col.type == 4) {
        row.emplace_back(static_cast<float>(noise % 1000) / 10.0f);
      } else if (col.type != 3) {
        auto text = f ? spec.texts.find(f->name) : spec.texts.end();
        row.emplace_back(text != spec.texts.end() ? text->second(r) : fmt::format("t{}", noise % 10000));
      } else if (auto rule = f ? spec.rules.find(f->name) : spec.rules.end(); rule != spec.rules.end()) {
        row.emplace_back(static_cast<std::uint64_t>(rule->second(r) - f->rangelow));
      } else {
        const std::uint32_t bits = std::min<std::uint32_t>(col.depth, 12);
        row.emplace_back(bits == 0 ? std::uint64_t{0} : noise & ((std::uint64_t{1} << bits) - 1));
      }
    }
    def.rows.push_back(std::move(row));
  }
  return def;
}

std::string filler(std::size_t n, std::uint64_t seed) {
  // Bytes 0x10..0x4F: no 0 byte, so no database magic, and about 2:1 compressible.
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t x = mix(seed + i);
    for (std::size_t k = 0; k < 8 && i + k < n; ++k) out[i + k] = static_cast<char>(0x10 + ((x >> (8 * k)) & 0x3F));
  }
  return out;
}

}  // namespace

SyntheticSave make_synthetic_save(std::string_view meta_json, const SyntheticSaveOptions& o) {
  const std::vector<SchemaTable> schema = read_schema(meta_json);
  const std::size_t players = std::max<std::size_t>(o.players, 1);
  const std::size_t teams = std::max<std::size_t>(o.teams, 1);
  const std::size_t leagues = std::max<std::size_t>(o.leagues, 1);

  std::map<std::string, TableSpec, std::less<>> specs;
  auto& p = specs["players"];
  p.rows = o.players;
  p.rules = {{"playerid", [](std::size_t r) { return std::int64_t(r + 1); }},
             {"firstnameid", [](std::size_t r) { return std::int64_t(r % 997 + 1); }},
             {"lastnameid", [](std::size_t r) { return std::int64_t(r % 991 + 2); }},
             {"commonnameid", [](std::size_t) { return std::int64_t{0}; }},
             {"overallrating", [](std::size_t r) { return std::int64_t(40 + r % 55); }},
             {"potential", [](std::size_t r) { return std::int64_t(40 + r % 55 + r % 5); }},
             {"birthdate", [](std::size_t r) { return std::int64_t(150000 + r); }},
             {"preferredposition1", [](std::size_t r) { return std::int64_t(r % 28); }},
             {"nationality", [](std::size_t r) { return std::int64_t(r % 200 + 1); }}};
  auto& t = specs["teams"];
  t.rows = o.teams;
  t.rules = {{"teamid", [](std::size_t r) { return std::int64_t(r + 1); }}};
  auto& l = specs["leagues"];
  l.rows = o.leagues;
  l.rules = {{"leagueid", [](std::size_t r) { return std::int64_t(r + 1); }}};
  auto& tpl = specs["teamplayerlinks"];
  tpl.rows = o.team_player_links;
  tpl.rules = {{"playerid", [players](std::size_t k) { return std::int64_t(k % players + 1); }},
               {"teamid", [teams](std::size_t k) { return std::int64_t(k % teams + 1); }}};
  auto& ltl = specs["leagueteamlinks"];
  ltl.rows = o.teams;
  ltl.rules = {{"teamid", [](std::size_t r) { return std::int64_t(r + 1); }},
               {"leagueid", [leagues](std::size_t r) { return std::int64_t(r % leagues + 1); }}};
  auto& e = specs["editedplayernames"];
  e.rows = o.edited_names;
  e.rules = {{"playerid", [](std::size_t i) { return std::int64_t(3 * i + 1); }}};
  e.texts = {{"firstname", [](std::size_t i) { return fmt::format("Ten{}", i); }},
             {"surname", [](std::size_t i) { return fmt::format("Ho{}", i); }},
             {"commonname", [](std::size_t) { return std::string(); }},
             {"playerjerseyname", [](std::size_t i) { return fmt::format("HO{}", i); }}};

  std::vector<TableDef> career_tables, squad_tables, squad_file_tables;
  std::uint64_t seed = 1;
  for (const SchemaTable& table : schema) {
    TableSpec spec;
    if (auto it = specs.find(table.name); it != specs.end()) spec = it->second;
    else spec.rows = o.other_table_rows;
    if (table.name == "players") spec.extra_fields = o.player_fields > table.fields.size() ? o.player_fields - table.fields.size() : 0;
    TableDef def = make_table(table, spec, seed++);
    (is_career_table(table.name) ? career_tables : squad_tables).push_back(def);
    if (table.name == "editedplayernames" || table.name == "teams") {
      spec.huffman_texts = table.name == "editedplayernames";
      squad_file_tables.push_back(make_table(table, spec, seed++));
    }
  }

  SyntheticSave out;
  out.career_db = write_t3db(career_tables);
  out.squad_db = write_t3db(squad_tables);
  CareerSaveDef def;
  def.title = o.title;
  def.day = o.day;
  def.month = o.month;
  def.year_byte = o.year_byte;
  def.level = o.zstd_level;
  def.parts = {{"", out.career_db}, {"", out.squad_db}, {"mdlc", filler(4096, 7)}, {"mecf", filler(4096, 8)}};
  std::size_t size = payload_bytes(def).size();
  if (o.payload_target > size) def.parts.push_back({"fill", filler(o.payload_target - size, 9)});
  out.payload_size = payload_bytes(def).size();
  out.save = write_career_save(def);
  const std::string squad_db = write_t3db(squad_file_tables);
  for (std::size_t i = 0; i < o.squad_files; ++i) out.squad_files.push_back(write_squad_file(squad_db));
  return out;
}

}  // namespace vnk::test
