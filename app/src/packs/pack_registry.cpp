#include "packs/pack_registry.hpp"

#include <expected>

#include "program/error_log.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/record_fields.hpp"
#include "vnk/core/state_file.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/windows_path.hpp"

namespace vnk::app {

// packs.json's fields in file order. Every field may be left out; an array gives the
// leading fields.
VNK_RECORD(Registry, core::ArrayFields::leading,  //
           core::field("packs", &Registry::packs),
           core::field("hidden", &Registry::hidden),
           core::field("current", &Registry::current))

namespace {

namespace fs = std::filesystem;

// The registry of the file; an unusable or invalid file is set aside first (logged), so no
// later save replaces it. Callers hold the registry lock, so a reader never sets aside a
// file that a writer has just replaced.
Registry load_locked(const platform::ProgramFolders& folders) {
  Registry r;
  core::load_state_file(
      registry_path(folders),
      [&r](std::string_view bytes) -> std::expected<void, std::string> {
        auto parsed = parse_registry(bytes);
        if (!parsed) return std::unexpected(std::string("không đọc được danh sách bản Mod"));
        r = std::move(*parsed);
        return {};
      },
      [&folders](std::string_view line) { log_error_line(folders, line); });
  return r;
}

// One load-change-save under the registry lock.
template <typename Change>
std::expected<void, std::string> change_registry(const platform::ProgramFolders& folders, Change change) {
  std::lock_guard lock(registry_lock());
  Registry r = load_locked(folders);
  change(r);
  return save_packs_state(folders, r);
}

}  // namespace

fs::path registry_path(const platform::ProgramFolders& folders) { return folders.app_data / core::path_from_utf8(platform::kPackRegistryFileName); }

std::optional<Registry> parse_registry(std::string_view bytes) {
  auto v = core::parse_json_strict(bytes);
  if (!v) return std::nullopt;
  if (auto r = core::read_record_value<Registry>(*v)) return std::move(*r);
  // The oldest form: a plain list of pack folders.
  Registry r;
  if (core::read_value(*v, r.packs)) return r;
  return std::nullopt;
}

std::string registry_file_text(const Registry& r) { return core::json_pretty(core::to_value<core::OrderedJson>(r)); }

Registry load_registry(const platform::ProgramFolders& folders) {
  std::lock_guard lock(registry_lock());
  return load_locked(folders);
}

std::expected<void, std::string> save_packs_state(const platform::ProgramFolders& folders, const Registry& r) {
  if (auto made = core::create_dirs(folders.app_data); !made) return made;
  // A temporary file, then renamed over packs.json: a reader never sees half a file.
  return core::write_file_atomic(registry_path(folders), registry_file_text(r), ".tmp");
}

std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}

std::expected<void, std::string> remember_pack(const platform::ProgramFolders& folders, const fs::path& folder) {
  return change_registry(folders, [&](Registry& r) {
    if (!contains_pack_path(r.packs, folder)) r.packs.push_back(core::path_text(folder));
    remove_pack_path(r.hidden, folder);
    r.current = core::path_text(folder);
  });
}

std::expected<void, std::string> hide_pack(const platform::ProgramFolders& folders, const fs::path& folder) {
  return change_registry(folders, [&](Registry& r) {
    remove_pack_path(r.packs, folder);
    if (!contains_pack_path(r.hidden, folder)) r.hidden.push_back(core::path_text(folder));
  });
}

std::expected<void, std::string> set_registry_current(const platform::ProgramFolders& folders,
                                                      const std::optional<fs::path>& folder) {
  return change_registry(folders, [&](Registry& r) {
    r.current = folder ? std::optional<std::string>(core::path_text(*folder)) : std::nullopt;
  });
}

bool contains_pack_path(const std::vector<std::string>& list, const fs::path& path) {
  const std::string key = core::pack_path_key(path);
  for (const std::string& e : list)
    if (core::pack_text_key(e) == key) return true;
  return false;
}

void remove_pack_path(std::vector<std::string>& list, const fs::path& path) {
  const std::string key = core::pack_path_key(path);
  std::erase_if(list, [&](const std::string& e) { return core::pack_text_key(e) == key; });
}

}  // namespace vnk::app
