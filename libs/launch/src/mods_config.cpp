#include "mods_util.hpp"
#include "vnk/launch/mods_config.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "mods_le_templates.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::launch {

namespace {

using core::is_file;
using core::is_dir;
using detail::join;

// The last non-empty piece of a path text split at "\" and "/"; none for "." or "..".
std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  auto cut = path.find_last_of("\\/");
  std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  return last;
}

// Names of the files (links followed) with the extension fifamod, sorted.
std::vector<std::string> own_mod_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!fs::is_regular_file(it->path(), type_ec) || type_ec) continue;
    std::string name = it->path().filename().native();
    if (!core::is_valid_utf8(name) || !core::ascii_iequals(it->path().extension().native(), ".fifamod")) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The code point at `pos` of valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> utf8_char_at(std::string_view text, std::size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  const std::u32string cp = core::utf8_to_u32(text.substr(pos, len));
  return {cp.empty() ? U'\0' : cp[0], len};
}

std::size_t skip_unicode_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    auto [cp, len] = utf8_char_at(text, pos);
    if (!core::is_unicode_space(cp)) break;
    pos += len;
  }
  return pos;
}

bool is_word_byte(char c) { return core::is_ascii_alpha(c) || core::is_ascii_digit(c) || c == '_'; }

// `word` at `pos`, not followed by a letter, digit or underscore.
bool literal_at(std::string_view text, std::size_t pos, std::string_view word) {
  if (text.substr(pos, word.size()) != word) return false;
  const std::size_t after = pos + word.size();
  return after == text.size() || !is_word_byte(text[after]);
}

constexpr std::string_view kDisclaimerKey = "\"show_disclaimer_msg\"";
constexpr std::string_view kLauncherKey = "\"launcher\"";

}  // namespace

std::set<std::string> applied_mod_names(const core::Json& profile, core::GameEdition edition) {
  std::set<std::string> names;
  if (!profile.is_object()) return names;
  auto profiles = profile.find("Profiles");
  if (profiles == profile.end() || !profiles->is_object()) return names;
  auto list = profiles->find(std::string(core::edition_code(edition)));
  if (list == profiles->end() || !list->is_array()) return names;
  for (const core::Json& p : *list) {
    if (!p.is_object()) continue;
    auto applied = p.find("AppliedMods");
    if (applied == p.end() || !applied->is_array()) continue;
    for (const core::Json& entry : *applied) {
      if (!entry.is_object()) continue;
      auto file = entry.find("ModFilePath");
      if (file == entry.end() || !file->is_string()) continue;
      if (auto name = last_component(file->get_ref<const std::string&>())) names.insert(core::ascii_lower(*name));
    }
  }
  return names;
}

ProfileCheck check_pack_profile(const PackInfo& pack, bool dry_run) {
  const fs::path reference = pack.mm_dir / "profile_goc_cua_bo.json";
  const fs::path profile = pack.mm_dir / "FIFA Mod Manager.json";
  const fs::path own = pack_mods_folder(pack);
  if (!is_file(reference) || !is_dir(own))
    return {StepStatus::Skipped, "Không có profile_goc_cua_bo.json hoặc thư mục mod_cua_bo, bỏ qua kiểm tra profile.", {}};

  const std::vector<std::string> names = own_mod_names(own);
  const auto doc = read_json_file(profile);
  std::vector<std::string> missing;
  if (doc) {
    const std::set<std::string> applied = applied_mod_names(*doc, pack.game);
    for (const std::string& n : names)
      if (!applied.contains(core::ascii_lower(n))) missing.push_back(n);
    if (missing.empty()) return {StepStatus::Done, fmt::format("Profile của bản Mod vẫn còn đủ {} mod.", names.size()), {}};
  }
  if (dry_run) {
    if (!doc)
      return {StepStatus::Done,
              "Dry-run: không đọc được FIFA Mod Manager.json, sẽ khôi phục từ profile_goc_cua_bo.json.", {}};
    return {StepStatus::Done,
            fmt::format("Dry-run: profile của bản Mod bị thiếu {} mod ({}), sẽ khôi phục từ profile_goc_cua_bo.json.",
                        missing.size(), join(missing, ", ")),
            {}};
  }
  std::error_code ec;
  fs::copy_file(reference, profile, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    // The step is a warning: Mod Manager may then apply only part of the pack's mods.
    std::string text = fmt::format(
        "Không khôi phục được profile của bản Mod ({}). Mod Manager có thể không áp dụng đủ mod của bản Mod.",
        core::os_error_text(ec));
    return {StepStatus::Warn, text, text};
  }
  if (!doc)
    return {StepStatus::Done, "Không đọc được profile của bản Mod, đã khôi phục profile gốc từ profile_goc_cua_bo.json.",
            {}};
  return {StepStatus::Done,
          fmt::format("Profile của bản Mod bị mất {} mod ({}), đã khôi phục danh sách mod gốc từ profile_goc_cua_bo.json.",
                      missing.size(), join(missing, ", ")),
          {}};
}

LeConfigPatch patch_le_config(std::string_view text) {
  bool seen_false = false;
  for (std::size_t at = text.find(kDisclaimerKey); at != std::string_view::npos; at = text.find(kDisclaimerKey, at + kDisclaimerKey.size())) {
    std::size_t pos = skip_unicode_space(text, at + kDisclaimerKey.size());
    if (pos < text.size() && text[pos] == ':') pos = skip_unicode_space(text, pos + 1);
    if (literal_at(text, pos, "true")) {
      std::string changed(text);
      changed.replace(pos, 4, "false");
      return {LeConfigPatch::Kind::Changed, std::move(changed)};
    }
    seen_false = seen_false || literal_at(text, pos, "false");
  }
  if (text.find(kDisclaimerKey) != std::string_view::npos)
    return {seen_false ? LeConfigPatch::Kind::AlreadyOff : LeConfigPatch::Kind::NotBoolean, {}};

  for (std::size_t at = text.find(kLauncherKey); at != std::string_view::npos;
       at = text.find(kLauncherKey, at + kLauncherKey.size())) {
    std::size_t pos = skip_unicode_space(text, at + kLauncherKey.size());
    if (pos >= text.size() || text[pos] != ':') continue;
    pos = skip_unicode_space(text, pos + 1);
    if (pos >= text.size() || text[pos] != '{') continue;
    const std::size_t inside = pos + 1;
    const std::size_t next = skip_unicode_space(text, inside);
    // In an empty object the member stands alone, without the comma.
    const bool empty_object = next < text.size() && text[next] == '}';
    std::string changed(text);
    changed.insert(inside, empty_object ? "\r\n        \"show_disclaimer_msg\": false"
                                        : "\r\n        \"show_disclaimer_msg\": false,");
    return {LeConfigPatch::Kind::Changed, std::move(changed)};
  }
  return {LeConfigPatch::Kind::NoLauncher, {}};
}

std::string_view le_config_template(core::GameEdition edition) {
  return edition == core::GameEdition::Fc26 ? detail::kLeConfigFc26 : detail::kLeConfigFc27;
}

std::string le_config_file_text(core::GameEdition edition) {
  return core::replace_all(le_config_template(edition), "\n", "\r\n");
}

StepOutcome configure_live_editor(const fs::path& data_dir, core::GameEdition edition, bool dry_run) {
  const fs::path file = data_dir / "le_config.json";
  const std::string file_text = core::path_text(file);
  if (is_file(file)) {
    auto bytes = core::read_file(file);
    if (bytes && !core::is_valid_utf8(*bytes)) bytes = std::unexpected(std::string("stream did not contain valid UTF-8"));
    if (!bytes)
      return {StepStatus::Warn, fmt::format("Live Editor: không đọc được le_config.json ({}). Bỏ qua.", bytes.error())};
    const std::string_view text = strip_byte_order_marks(*bytes);
    LeConfigPatch patch = patch_le_config(text);
    // A change that would break a valid file is not written.
    if (patch.kind == LeConfigPatch::Kind::Changed && core::Json::accept(text) && !core::Json::accept(patch.text))
      patch.kind = LeConfigPatch::Kind::NotBoolean;
    switch (patch.kind) {
      case LeConfigPatch::Kind::AlreadyOff:
        return {StepStatus::Done, "Live Editor: le_config.json đã tắt sẵn hộp cảnh báo lúc mở."};
      case LeConfigPatch::Kind::NotBoolean:
        return {StepStatus::Warn,
                "Live Editor: show_disclaimer_msg trong le_config.json không phải true hay false, không tắt được hộp "
                "cảnh báo lúc mở. Bỏ qua."};
      case LeConfigPatch::Kind::NoLauncher:
        return {StepStatus::Warn,
                "Live Editor: le_config.json không có mục launcher, không tắt được hộp cảnh báo lúc mở. Bỏ qua."};
      case LeConfigPatch::Kind::Changed:
        break;
    }
    if (dry_run)
      return {StepStatus::Done, fmt::format("Dry-run: sẽ tắt hộp cảnh báo lúc mở Live Editor trong \"{}\".", file_text)};
    if (auto w = core::write_file(file, patch.text); !w)
      return {StepStatus::Warn, fmt::format("Live Editor: không ghi được tuỳ chọn cảnh báo ({}). Bỏ qua.", w.error())};
    return {StepStatus::Done, "Live Editor: đã tắt hộp cảnh báo lúc mở (le_config.json)."};
  }
  if (dry_run)
    return {StepStatus::Done,
            fmt::format("Dry-run: sẽ tạo cấu hình Live Editor mặc định tại \"{}\" với show_disclaimer_msg = false.",
                        file_text)};
  if (auto made = core::create_dirs(data_dir); !made)
    return {StepStatus::Warn, fmt::format("Live Editor: không tạo được thư mục dữ liệu ({}). Bỏ qua.", made.error())};
  if (auto w = core::write_file(file, le_config_file_text(edition)); !w)
    return {StepStatus::Warn, fmt::format("Live Editor: không tạo được le_config.json ({}). Bỏ qua.", w.error())};
  return {StepStatus::Done, "Live Editor: đã tạo cấu hình, tắt hộp cảnh báo lúc mở."};
}

}  // namespace vnk::launch
