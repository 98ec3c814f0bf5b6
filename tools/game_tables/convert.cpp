/*
 * Turns six source tables from one folder into seven output files held in memory; nothing is
 * written to disk here. `read_source` yields UTF-8 text, the line and field helpers cut it into
 * views, and one converter per output kind builds JSON or plain text from them. The views point
 * into the source strings, so those strings must outlive every map or vector made from them. The
 * first error, carried as text in `std::expected`, ends the whole conversion.
 */
#include "convert.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <zstd.h>

#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/text.hpp"

namespace vnk::tools {

namespace fs = std::filesystem;

namespace {

using Result = std::expected<void, std::string>;

// ---- Text sources ----

std::expected<std::string, std::string> read_source(const fs::path& dir, std::string_view name) {
  auto bytes = core::read_file(dir / name);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", name, bytes.error()));
  std::string text = std::move(*bytes);
  // The byte order mark has to go before parsing, or it would stick to the first field of the
  // first line and make an integer there unreadable.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // Invalid bytes are replaced rather than rejected, so later steps can rely on UTF-8 input.
  if (!core::is_valid_utf8(text)) text = core::utf8_lossy(text);
  return text;
}

// Lines without their CR LF or LF; a final empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out = core::split(text, '\n');
  for (auto& line : out) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  // Text ending in a newline splits into one extra empty piece: "a\nb\n" gives "a", "b" and "".
  // Blank lines elsewhere stay, which keeps an index equal to its line number minus one.
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Succeeds when the whole text is one decimal integer that fits 64 bits. Empty text, "12a", a
// leading space, a leading plus sign and overflow all give nullopt; "-1" is accepted.
std::optional<std::int64_t> parse_int(std::string_view text) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// The comma-separated fields of a line; the last field keeps any further commas when
// `fields` is given.
std::vector<std::string_view> csv_fields(std::string_view line, std::size_t fields) {
  std::vector<std::string_view> out;
  // Stops one short of `fields` so that the rest stays whole: with 3, "5,7,A,B" gives "5", "7" and
  // "A,B". A line with too few commas gives fewer fields, which callers detect by checking the
  // size. Quotes have no special meaning.
  while (out.size() + 1 < fields) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) break;
    out.push_back(line.substr(0, comma));
    line.remove_prefix(comma + 1);
  }
  out.push_back(line);
  return out;
}

// Takes a zero-based index and reports it one-based, as an editor shows it.
std::string line_error(std::string_view file, std::size_t index, std::string_view what) {
  return fmt::format("{} line {}: {}", file, index + 1, what);
}

// ---- Metadata XML ----

struct XmlTag {
  // An opening tag and a self-closing one look the same here: both have `closing` false.
  std::string name;
  bool closing = false;
  std::map<std::string, std::string> attrs;
};

// Decodes the five predefined entities and numeric references, so "A&amp;B" becomes "A&B". Other
// names are copied through unchanged with their ampersand and semicolon.
std::string xml_unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out.push_back(v[i]);
      continue;
    }
    const auto semi = v.find(';', i);
    // An ampersand with no semicolon anywhere after it is kept as a plain character.
    if (semi == std::string_view::npos) {
      out.push_back('&');
      continue;
    }
    const std::string_view ent = v.substr(i + 1, semi - i - 1);
    if (ent == "amp") out.push_back('&');
    else if (ent == "lt") out.push_back('<');
    else if (ent == "gt") out.push_back('>');
    else if (ent == "quot") out.push_back('"');
    else if (ent == "apos") out.push_back('\'');
    else if (ent.starts_with("#x")) core::append_utf8(out, static_cast<char32_t>(std::stoul(std::string(ent.substr(2)), nullptr, 16)));
    else if (ent.starts_with("#")) core::append_utf8(out, static_cast<char32_t>(std::stoul(std::string(ent.substr(1)))));
    else out.append(v.substr(i, semi - i + 1));
    // Lands on the semicolon, which the loop's increment then steps over.
    i = semi;
  }
  return out;
}

// The element tags of an XML text in order; declarations and comments are passed over.
std::expected<std::vector<XmlTag>, std::string> xml_tags(std::string_view xml) {
  std::vector<XmlTag> tags;
  std::size_t pos = 0;
  while ((pos = xml.find('<', pos)) != std::string_view::npos) {
    if (xml.substr(pos).starts_with("<!--")) {
      // `pos` is left on "-->", which holds no '<', so the next search moves past the comment.
      // Tags inside a comment are therefore never seen.
      pos = xml.find("-->", pos);
      if (pos == std::string_view::npos) return std::unexpected("unterminated comment");
      continue;
    }
    const auto end = xml.find('>', pos);
    if (end == std::string_view::npos) return std::unexpected("unterminated tag");
    std::string_view body = xml.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    if (body.starts_with('?') || body.starts_with('!')) continue;
    XmlTag tag;
    if (body.starts_with('/')) {
      tag.closing = true;
      body.remove_prefix(1);
    }
    // Dropping the slash of a self-closing tag keeps it out of the name and the attributes.
    if (body.ends_with('/')) body.remove_suffix(1);
    std::size_t i = 0;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    tag.name = std::string(body.substr(0, i));
    while (i < body.size()) {
      while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
      if (i >= body.size()) break;
      // For the body `field name="a"`, `i` is 6, `eq` 10 and `close` 13, so the value is the one
      // character at 12, and scanning resumes at 14.
      const auto eq = body.find('=', i);
      if (eq == std::string_view::npos || eq + 1 >= body.size()) return std::unexpected("bad attribute in <" + tag.name + ">");
      const char quote = body[eq + 1];
      const auto close = body.find(quote, eq + 2);
      if ((quote != '"' && quote != '\'') || close == std::string_view::npos) {
        return std::unexpected("bad attribute value in <" + tag.name + ">");
      }
      tag.attrs.insert_or_assign(std::string(core::trim(body.substr(i, eq - i))),
                                 xml_unescape(body.substr(eq + 2, close - eq - 2)));
      i = close + 1;
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

// `name` is what base changes are matched on, while `short_name` is the key for uniqueness and in
// the JSON.
struct FieldMeta {
  std::string short_name, name, type;
  std::int64_t depth = 0;
  std::int64_t rangelow = 0;
};

struct TableMeta {
  std::string short_name, name;
  std::vector<FieldMeta> fields;  // unique short names, first-seen order, later values
};

// A repeated short name overwrites the earlier item in its old place, so output order depends on
// first appearance alone.
template <class T>
void put_unique(std::vector<T>& items, T item) {
  auto same = std::find_if(items.begin(), items.end(),
                           [&](const T& x) { return x.short_name == item.short_name; });
  if (same != items.end()) {
    *same = std::move(item);
  } else {
    items.push_back(std::move(item));
  }
}

std::expected<std::vector<TableMeta>, std::string> read_meta_xml(std::string_view xml) {
  auto tags = xml_tags(xml);
  if (!tags) return std::unexpected("fifa_ng_db-meta.xml: " + tags.error());
  std::vector<TableMeta> tables;
  // The table being filled, empty between tables. It joins `tables` at its closing tag, once its
  // fields are complete.
  std::optional<TableMeta> current;
  auto attr = [](const XmlTag& t, const char* key) -> std::expected<std::string, std::string> {
    auto it = t.attrs.find(key);
    if (it == t.attrs.end()) return std::unexpected(fmt::format("fifa_ng_db-meta.xml: <{}> without {}", t.name, key));
    return it->second;
  };
  for (const XmlTag& tag : *tags) {
    if (tag.name == "table" && !tag.closing) {
      auto name = attr(tag, "name");
      auto short_name = attr(tag, "shortname");
      if (!name) return std::unexpected(name.error());
      if (!short_name) return std::unexpected(short_name.error());
      // Starts with no fields; a repeated table later replaces the earlier one as a whole, and
      // their fields are not merged.
      current = TableMeta{*short_name, *name, {}};
    } else if (tag.name == "table" && tag.closing) {
      if (current) put_unique(tables, std::move(*current));
      current.reset();
    } else if (tag.name == "field" && current) {
      // Fields outside a table never get here. All five attributes are required, so a field is
      // expected as one self-closing tag: a separate closing tag would have no attributes and end
      // in an error.
      FieldMeta f;
      // The texts are read before the numbers so that the integer error below can give the field's
      // name.
      for (auto [key, out] : {std::pair{"shortname", &f.short_name}, {"name", &f.name}, {"type", &f.type}}) {
        auto v = attr(tag, key);
        if (!v) return std::unexpected(v.error());
        *out = *v;
      }
      for (auto [key, out] : {std::pair{"depth", &f.depth}, {"rangelow", &f.rangelow}}) {
        auto v = attr(tag, key);
        if (!v) return std::unexpected(v.error());
        auto n = parse_int(*v);
        if (!n) return std::unexpected(fmt::format("fifa_ng_db-meta.xml: field {} {} is not an integer", f.name, key));
        *out = *n;
      }
      put_unique(current->fields, std::move(f));
    }
  }
  return tables;
}

// Bases that the FC 27 edition changed: (table, field) -> rangelow.
struct BaseChange {
  std::string_view table, field;
  std::int64_t rangelow;
};
// Keyed by the long names, not the short ones, and applied in `meta_json`; the parsed tables keep
// their source values.
constexpr BaseChange kFc27Bases[] = {
    {"players", "playerid", -1},        {"teamplayerlinks", "playerid", -1},
    {"editedplayernames", "playerid", -1}, {"teams", "teamid", -1},
    {"teamplayerlinks", "teamid", -1},
};

// Writes one table per line, keyed by short name, with fields in first-seen order. The tables are
// not modified, so the same ones can be rendered with different `changes`; an empty span keeps
// every source value.
std::string meta_json(const std::vector<TableMeta>& tables, std::span<const BaseChange> changes) {
  std::string out = "{\n";
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const TableMeta& table = tables[t];
    core::append_json_string(out, table.short_name);
    out += ":{\"name\":";
    core::append_json_string(out, table.name);
    out += ",\"fields\":{";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      const FieldMeta& f = table.fields[i];
      std::int64_t rangelow = f.rangelow;
      for (const BaseChange& c : changes) {
        if (c.table == table.name && c.field == f.name) rangelow = c.rangelow;
      }
      if (i > 0) out += ',';
      core::append_json_string(out, f.short_name);
      out += ":{\"name\":";
      core::append_json_string(out, f.name);
      out += ",\"type\":";
      core::append_json_string(out, f.type);
      // In the format string a doubled brace prints one brace, so this ends with the value and the
      // brace closing the field.
      out += fmt::format(",\"depth\":{},\"rangelow\":{}}}", f.depth, rangelow);
    }
    // The two braces close the field map and the table; the comma is left off the last table, as
    // JSON requires.
    out += t + 1 < tables.size() ? "}},\n" : "}}\n";
  }
  out += "}\n";
  return out;
}

// ---- Names ----

using IdTexts = std::map<std::int64_t, std::string_view>;

// The id (first field) and text (last field) of each line after the header; a later line
// replaces an earlier one of the same id.
std::expected<IdTexts, std::string> id_texts(std::string_view csv, std::string_view file, std::size_t fields,
                                             std::string_view shape) {
  // Values are views into `csv`, and the map's order is what makes the written ids ascend.
  IdTexts out;
  const auto lines = lines_of(csv);
  // Starts at 1 to pass over the header, while `i` still gives the true line number in errors. A
  // blank line in the middle counts as malformed.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto f = csv_fields(lines[i], fields);
    if (f.size() != fields) return std::unexpected(line_error(file, i, fmt::format("expected {}", shape)));
    const auto id = parse_int(f[0]);
    if (!id) return std::unexpected(line_error(file, i, "the id is not an integer"));
    out.insert_or_assign(*id, f.back());
  }
  return out;
}

// Ids are quoted because JSON object keys must be strings. An empty map gives "{}".
void append_id_texts(std::string& out, const IdTexts& texts) {
  out += '{';
  bool first = true;
  for (const auto& [id, text] : texts) {
    if (!first) out += ',';
    first = false;
    out += fmt::format("\"{}\":", id);
    core::append_json_string(out, text);
  }
  out += '}';
}

// {"names": {nameid: name}, "nations": {nationid: name}}, ids ascending.
std::expected<std::string, std::string> names_json(std::string_view names_csv, std::string_view nations_csv) {
  auto names = id_texts(names_csv, "playernames.csv", 3, "nameid,commentaryid,name");
  if (!names) return std::unexpected(names.error());
  auto nations = id_texts(nations_csv, "nations.csv", 2, "nationid,name");
  if (!nations) return std::unexpected(nations.error());
  std::string out = "{\"names\":";
  append_id_texts(out, *names);
  out += ",\"nations\":";
  append_id_texts(out, *nations);
  out += '}';
  return out;
}

// One frame at level 19 that declares its content size and carries no checksum.
std::expected<std::string, std::string> zstd_frame(std::string_view content) {
  // The deleter frees the context on every return path, errors included.
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  if (!cctx) return std::unexpected("zstd: out of memory");
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, 19);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 0);
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 1);
  // The bound is the worst-case compressed size, so the output cannot run out of room; the string
  // is cut to the real length afterwards.
  std::string out(ZSTD_compressBound(content.size()), '\0');
  const std::size_t n = ZSTD_compress2(cctx.get(), out.data(), out.size(), content.data(), content.size());
  if (ZSTD_isError(n)) return std::unexpected(std::string("zstd: ") + ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

// ---- Competition tree ----

std::expected<std::string, std::string> compobj_json(std::string_view csv) {
  std::string out = "[\n";
  const auto lines = lines_of(csv);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A comma inside the name would push text into the last field, where the integer check on the
    // parent rejects it.
    const auto f = csv_fields(lines[i], 5);
    if (f.size() != 5) return std::unexpected(line_error("compobj.txt", i, "expected id,level,shortname,name,parent"));
    const auto id = parse_int(f[0]);
    const auto level = parse_int(f[1]);
    const auto parent = parse_int(f[4]);
    // Levels are limited to 0 through 255, the range of one unsigned byte.
    if (!id || !level || !parent || *level < 0 || *level > 255) {
      return std::unexpected(line_error("compobj.txt", i, "id, level or parent is not a valid integer"));
    }
    out += fmt::format("{{\"id\":{},\"level\":{},\"shortname\":", *id, *level);
    core::append_json_string(out, f[2]);
    out += fmt::format(",\"parent\":{}}}{}\n", *parent, i + 1 < lines.size() ? "," : "");
  }
  out += "]\n";
  return out;
}

// ---- Objectives and prizes ----

std::expected<std::string, std::string> objectives_text(std::string_view csv) {
  std::string out;
  const auto lines = lines_of(csv);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Blank lines are tolerated here, unlike in the id tables and the competition tree.
    if (core::trim(lines[i]).empty()) continue;
    // Splits at every comma, so a fourth field is an error rather than part of the third. Spaces
    // around fields are dropped: "12 , A, 3" is written as "12,A,3".
    const auto f = core::split(lines[i], ',');
    if (f.size() != 3 || !parse_int(core::trim(f[0])) || core::trim(f[1]).empty() || !parse_int(core::trim(f[2]))) {
      return std::unexpected(line_error("objectives.txt", i, "expected competition id,kind,n"));
    }
    out += fmt::format("{},{},{}\n", core::trim(f[0]), core::trim(f[1]), core::trim(f[2]));
  }
  return out;
}

constexpr std::string_view kPrizeHeader =
    "# stage_cid,tien_hang_1,phan_tram_giam (compdata/settings.txt goc FC 27)\n";

// One line per stage with a first-place prize, in the order of the settings; a stage without
// a drop percent gets 0 (every place is paid the full prize).
std::expected<std::string, std::string> prize_text(std::string_view csv) {
  // Remembers the order of first appearance, which the maps lose by sorting on id.
  std::vector<std::int64_t> order;
  std::map<std::int64_t, std::string_view> prize, drop;
  const auto lines = lines_of(csv);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = csv_fields(lines[i], 3);
    // Settings with other keys or fewer fields are skipped without an error; just the two prize
    // keys are checked strictly.
    if (f.size() != 3) continue;
    const bool is_prize = f[1] == "info_prize_money";
    if (!is_prize && f[1] != "info_prize_money_drop") continue;
    const auto id = parse_int(f[0]);
    if (!id || !parse_int(f[2])) return std::unexpected(line_error("settings.txt", i, "prize id or value is not an integer"));
    // An id is queued once, before its value is stored; a repeated setting then replaces the value
    // but not the position. A drop without a prize is never queued and so never printed.
    if (is_prize && !prize.contains(*id)) order.push_back(*id);
    (is_prize ? prize : drop).insert_or_assign(*id, f[2]);
  }
  std::string out(kPrizeHeader);
  // With prizes 500 for stage 20 and then 900 for stage 10, and a drop of 5 for stage 20, the
  // lines are "20,500,5" and "10,900,0".
  for (std::int64_t id : order) {
    const auto d = drop.find(id);
    out += fmt::format("{},{},{}\n", id, prize[id], d == drop.end() ? std::string_view("0") : d->second);
  }
  return out;
}

}  // namespace

std::expected<std::vector<DataFile>, std::string> convert_game_tables(const fs::path& source_dir) {
  auto xml = read_source(source_dir, "fifa_ng_db-meta.xml");
  auto names_csv = read_source(source_dir, "playernames.csv");
  auto nations_csv = read_source(source_dir, "nations.csv");
  auto compobj_csv = read_source(source_dir, "compobj.txt");
  auto objectives_csv = read_source(source_dir, "objectives.txt");
  auto settings_csv = read_source(source_dir, "settings.txt");
  // Errors are reported in this fixed order, so with several sources unreadable the metadata file
  // is named first.
  for (const auto* r : {&xml, &names_csv, &nations_csv, &compobj_csv, &objectives_csv, &settings_csv}) {
    if (!*r) return std::unexpected(r->error());
  }

  auto tables = read_meta_xml(*xml);
  if (!tables) return std::unexpected(tables.error());
  auto names = names_json(*names_csv, *nations_csv);
  if (!names) return std::unexpected(names.error());
  auto names_zst = zstd_frame(*names);
  if (!names_zst) return std::unexpected(names_zst.error());
  auto compobj = compobj_json(*compobj_csv);
  if (!compobj) return std::unexpected(compobj.error());
  auto objectives = objectives_text(*objectives_csv);
  if (!objectives) return std::unexpected(objectives.error());
  auto prizes = prize_text(*settings_csv);
  if (!prizes) return std::unexpected(prizes.error());

  std::vector<DataFile> out;
  // Both metadata files come from the same parsed tables and differ just in the base changes
  // applied.
  out.push_back({"data/meta.json", meta_json(*tables, kFc27Bases)});
  out.push_back({"data/fc26/meta.json", meta_json(*tables, {})});
  // Both editions get identical name bytes. This entry copies the frame and the next one moves it,
  // so the two must not be swapped.
  out.push_back({"data/names.json.zst", *names_zst});
  out.push_back({"data/fc26/names.json.zst", std::move(*names_zst)});
  out.push_back({"data/compobj.json", std::move(*compobj)});
  out.push_back({"data/objectives.txt", std::move(*objectives)});
  out.push_back({"data/prize_table.txt", std::move(*prizes)});
  return out;
}

}  // namespace vnk::tools
