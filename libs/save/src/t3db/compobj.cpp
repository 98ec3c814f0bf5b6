/*
 * Builds a map from competition object id to node out of JSON text. read_tree parses the text,
 * insists on an array and hands each row to read_node, which fills in one entry; the first error
 * stops the read and travels back as text. parse_compobj_json turns that error into a panic naming
 * the file, so its callers only ever see a whole tree. load_compobj keeps one parsed tree for the
 * whole process.
 */
#include "t3db/compobj.hpp"

#include <array>
#include <expected>

#include <fmt/format.h>

#include "vnk/core/json.hpp"
#include "vnk/core/thread.hpp"
#include "error_texts.hpp"
#include "vnk/save/embedded.hpp"

namespace vnk::save {

namespace {

using core::Json;

std::expected<void, std::string> read_node(const Json& v, CompetitionTree& tree) {
  static constexpr std::array<std::string_view, 4> kFields{"id", "level", "shortname", "parent"};
  std::int64_t id = 0;
  CompetitionNode node;
  // The lambda gets a position in kFields, so the order of that array and the index tests below
  // must change together.
  auto ok = core::read_record(v, "RawCompObj", kFields,
                              [&](std::size_t i, const Json& x) -> std::expected<void, std::string> {
                                if (i == 2) {
                                  auto s = core::json_as_string(x);
                                  if (!s) return std::unexpected(s.error());
                                  node.shortname = std::move(*s);
                                  return {};
                                }
                                auto n = core::json_as_i64(x);
                                if (!n) return std::unexpected(n.error());
                                if (i == 0) id = *n;
                                if (i == 1) {
                                  // The range is tested before the cast because narrowing would
                                  // wrap silently: 256 would become level 0, which is the root's
                                  // level.
                                  if (*n < 0 || *n > 255) {
                                    return std::unexpected(fmt::format(
                                        "invalid value: integer `{}`, expected u8", *n));
                                  }
                                  node.level = static_cast<std::uint8_t>(*n);
                                }
                                if (i == 3) node.parent = *n;
                                return {};
                              });
  if (!ok) return ok;
  // Reached only when the whole row has been read, so a faulty row never leaves a half-filled node
  // in the tree.
  tree.insert_or_assign(id, std::move(node));
  return {};
}

std::expected<CompetitionTree, std::string> read_tree(std::string_view text) {
  auto doc = core::parse_json_strict(text);
  if (!doc) return std::unexpected(doc.error());
  if (!doc->is_array()) return std::unexpected(core::invalid_type_text(*doc, "a sequence"));
  CompetitionTree tree;
  for (const Json& row : *doc) {
    if (auto ok = read_node(row, tree); !ok) return std::unexpected(ok.error());
  }
  return tree;
}

}  // namespace

CompetitionTree parse_compobj_json(std::string_view json, std::string_view file_name) {
  auto tree = read_tree(json);
  if (!tree) core::panic(texts::embedded_not_json(file_name, tree.error()));
  return std::move(*tree);
}

const CompetitionTree& load_compobj() {
  // A function-local static is initialised once even when several threads make the first call
  // together, so callers need no lock.
  static const CompetitionTree tree = parse_compobj_json(embedded_file("data/compobj.json"), "data/compobj.json");
  return tree;
}

}  // namespace vnk::save
