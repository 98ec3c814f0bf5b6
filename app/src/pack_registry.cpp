/*
 * Keeps the known pack folders, the hidden ones and the current one in packs.json. A change takes
 * the registry lock, loads the file, edits the Registry in memory and writes it back whole, so two
 * threads changing it cannot lose each other's edits. Folders are compared by core::pack_path_key,
 * not by their stored text. Plain loading takes no lock and relies on the file being replaced in
 * one step.
 */
#include "pack_registry.hpp"

#include <array>

#include <fmt/format.h>

#include "error_log.hpp"
#include "settings.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::app {
namespace {

namespace fs = std::filesystem;

// The order is part of the parsing: registry_from_json gets an index into this table, so 0 is
// packs, 1 is hidden and 2 is current.
constexpr std::array<std::string_view, 3> kRegistryFields = {"packs", "hidden", "current"};

// One element that does not read as a string fails the whole list, so a caller never gets a
// partial one.
std::expected<std::vector<std::string>, std::string> text_list(const core::Json& v) {
  if (!v.is_array()) return std::unexpected(core::invalid_type_text(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto s = core::json_as_string(e);
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

std::optional<Registry> registry_from_json(const core::Json& v) {
  Registry r;
  auto ok = core::read_record(v, "Registry", kRegistryFields, [&](std::size_t i, const core::Json& f) -> std::expected<void, std::string> {
    if (i == 2) {
      if (f.is_null()) {
        r.current.reset();
        return {};
      }
      auto s = core::json_as_string(f);
      if (!s) return std::unexpected(s.error());
      r.current = std::move(*s);
      return {};
    }
    auto list = text_list(f);
    if (!list) return std::unexpected(list.error());
    (i == 0 ? r.packs : r.hidden) = std::move(*list);
    return {};
  });
  // The error text is dropped here, because parse_registry only needs to know whether this form
  // fits before it tries the next.
  if (!ok) return std::nullopt;
  return r;
}

struct LoadedRegistry {
  Registry registry;
  bool invalid = false;  // the file was read but holds no registry
};

// A file that cannot be read gives an empty registry with invalid left false, so nothing is set
// aside for it.
LoadedRegistry load_checked() {
  auto bytes = core::read_file(registry_path());
  if (!bytes) return {};
  if (auto r = parse_registry(*bytes)) return {std::move(*r), false};
  // A file of white space alone holds nothing worth keeping.
  return {Registry{}, !core::trim(*bytes).empty()};
}

// Keeps an invalid file as packs.json.bad (replacing an older one) before it is overwritten.
void set_invalid_file_aside() {
  const fs::path file = registry_path();
  fs::path bad = file;
  bad += ".bad";
  std::error_code ec;
  fs::rename(file, bad, ec);
  if (ec)
    log_error_line(fmt::format("packs.json không hợp lệ và không cất được sang packs.json.bad: {}", core::os_error_text(ec)));
  else
    log_error_line("packs.json không hợp lệ, đã cất sang packs.json.bad trước khi ghi lại danh sách bản Mod");
}

// One load-change-save under the registry lock.
template <typename Change>
void change_registry(Change change) {
  // The mutex is not recursive: a change passed in must not call change_registry or take
  // registry_lock() itself.
  std::lock_guard lock(registry_lock());
  LoadedRegistry loaded = load_checked();
  change(loaded.registry);
  // This has to come between loading and saving, since after the save packs.json would already
  // hold the new text.
  if (loaded.invalid) set_invalid_file_aside();
  save_packs_state(loaded.registry);
}

}  // namespace

fs::path registry_path() { return app_data_dir() / "packs.json"; }

std::optional<Registry> parse_registry(std::string_view bytes) {
  auto v = core::parse_json_strict(bytes);
  if (!v) return std::nullopt;
  // The record form is tried first; a plain list such as ["E:/A"] then falls through and becomes
  // one known pack, none hidden and no current one.
  if (auto r = registry_from_json(*v)) return r;
  // The oldest form: a plain list of pack folders.
  if (auto list = text_list(*v)) return Registry{std::move(*list), {}, std::nullopt};
  return std::nullopt;
}

std::string registry_file_text(const Registry& r) {
  core::OrderedJson j = core::OrderedJson::object();
  j["packs"] = r.packs;
  j["hidden"] = r.hidden;
  j["current"] = r.current ? core::OrderedJson(*r.current) : core::OrderedJson(nullptr);
  return core::json_pretty(j);
}

Registry load_registry() { return load_checked().registry; }

void save_packs_state(const Registry& r) {
  (void)core::create_dirs(app_data_dir());
  // packs.json.tmp, then renamed over packs.json: a reader never sees half a file.
  (void)core::write_file_atomic(registry_path(), registry_file_text(r), ".tmp");
}

std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}

void remember_pack(const fs::path& folder) {
  change_registry([&](Registry& r) {
    // A folder already listed under the same key keeps its stored spelling and its place in the
    // list.
    if (!contains_pack_path(r.packs, folder)) r.packs.push_back(core::path_text(folder));
    remove_pack_path(r.hidden, folder);
    r.current = core::path_text(folder);
  });
}

// Only the two lists change; current stays as it is, even when it names the hidden folder.
void hide_pack(const fs::path& folder) {
  change_registry([&](Registry& r) {
    remove_pack_path(r.packs, folder);
    if (!contains_pack_path(r.hidden, folder)) r.hidden.push_back(core::path_text(folder));
  });
}

void set_registry_current(const std::optional<fs::path>& folder) {
  change_registry([&](Registry& r) {
    r.current = folder ? std::optional<std::string>(core::path_text(*folder)) : std::nullopt;
  });
}

bool contains_pack_path(const std::vector<std::string>& list, const fs::path& path) {
  const std::string key = core::pack_path_key(path);
  for (const std::string& e : list)
    if (core::pack_path_key(e) == key) return true;
  return false;
}

// Removes every entry with the same key, so duplicates spelled differently go together.
void remove_pack_path(std::vector<std::string>& list, const fs::path& path) {
  const std::string key = core::pack_path_key(path);
  std::erase_if(list, [&](const std::string& e) { return core::pack_path_key(e) == key; });
}

}  // namespace vnk::app
