/*
 * Keeps two settings files fit for a pack. For the Mod Manager profile, the names of the pack's
 * own mods are compared with the names the profile applies, and the pack's reference profile
 * replaces it when one is missing or the profile cannot be read. For le_config.json, the text is
 * patched in place rather than parsed and written anew, so its layout survives, and the JSON
 * parser serves only as a check on the result. Both steps do their reading first and return before
 * the first write on a dry run.
 */
#include "mods_util.hpp"
#include "mods_config.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "mods_le_templates.hpp"
#include "pack_files.hpp"
#include "texts.hpp"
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
  // Split by hand because the profile holds Windows paths, and fs::path on other systems does not
  // treat "\" as a separator. `C:\Mods\a.fifamod` gives `a.fifamod`.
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
    // The type check has its own error code, so one unreadable entry is skipped without ending the
    // listing.
    std::error_code type_ec;
    if (!fs::is_regular_file(it->path(), type_ec) || type_ec) continue;
    auto name = core::exact_path_text(it->path().filename());
    if (!name || !core::ascii_iequals(core::path_text(it->path().extension()), ".fifamod")) continue;
    names.push_back(std::move(*name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The code point at `pos` of valid UTF-8 text and its length in bytes.
std::pair<char32_t, std::size_t> utf8_char_at(std::string_view text, std::size_t pos) {
  // The lead byte alone gives the length: 0x20 means 1 byte, 0xC2 means 2, 0xE3 means 3. `pos`
  // must lie inside the text and at the start of a character.
  const auto b = static_cast<unsigned char>(text[pos]);
  const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  const std::u32string cp = core::utf8_to_u32(text.substr(pos, len));
  return {cp.empty() ? U'\0' : cp[0], len};
}

// Returns text.size() when only spaces remain, so callers test the position before they index the
// text.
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
  // With the word `true`, the text `true,` matches and `trueish` does not. `pos` may equal the
  // text's size but not exceed it, or substr throws.
  if (text.substr(pos, word.size()) != word) return false;
  const std::size_t after = pos + word.size();
  return after == text.size() || !is_word_byte(text[after]);
}

// The quotes belong to the search keys, so a longer member name that merely contains one of these
// words is not matched.
constexpr std::string_view kDisclaimerKey = "\"show_disclaimer_msg\"";
constexpr std::string_view kLauncherKey = "\"launcher\"";

}  // namespace

// A missing member or an unexpected type drops just that branch. The names of all the edition's
// profiles go into one set, so a mod counts as applied when any one of them lists it.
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
  if (!is_file(reference) || !is_dir(own)) return {StepStatus::Skipped, texts::kProfileNoOriginal, {}};

  const std::vector<std::string> names = own_mod_names(own);
  const auto doc = read_json_file(profile);
  std::vector<std::string> missing;
  if (doc) {
    const std::set<std::string> applied = applied_mod_names(*doc, pack.game);
    // The set holds lower-cased names, so the lookup lowers each name too, while `missing` keeps
    // the original spelling for the report.
    for (const std::string& n : names)
      if (!applied.contains(core::ascii_lower(n))) missing.push_back(n);
    if (missing.empty()) return {StepStatus::Done, texts::profile_complete(names.size()), {}};
  }
  if (dry_run) {
    if (!doc) return {StepStatus::Done, texts::kProfileDryRunUnreadable, {}};
    return {StepStatus::Done, texts::profile_dry_run_missing(missing.size(), join(missing, ", ")), {}};
  }
  // Written whole under a temporary name and renamed over the profile: a copy over the old one
  // could leave half of it, and the library's copy refuses to replace a file on Windows.
  const auto bytes = core::read_file(reference);
  // A failed read of the reference and a failed write end in the same error, so the check below
  // covers both.
  const auto restored = bytes ? core::write_file_atomic(profile, *bytes) : std::unexpected(bytes.error());
  if (!restored) {
    // The step is a warning: Mod Manager may then apply only part of the pack's mods.
    std::string text = texts::profile_not_restored(restored.error());
    return {StepStatus::Warn, text, text};
  }
  // With an unreadable profile no names were compared and `missing` is empty, hence the separate
  // text.
  if (!doc) return {StepStatus::Done, texts::kProfileRestoredUnreadable, {}};
  return {StepStatus::Done, texts::profile_restored_missing(missing.size(), join(missing, ", ")), {}};
}

// Expects valid UTF-8, which the caller checks. Every occurrence of the member is tried until one
// holds true, and that one is changed. In `"show_disclaimer_msg": true` the key takes 21
// characters, the colon is at 21 and the value at 23, where four characters are replaced.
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
  // No occurrence held true. The function must return here when the member exists at all, or the
  // code below would add a second one. One false among them is enough for AlreadyOff.
  if (text.find(kDisclaimerKey) != std::string_view::npos)
    return {seen_false ? LeConfigPatch::Kind::AlreadyOff : LeConfigPatch::Kind::NotBoolean, {}};

  for (std::size_t at = text.find(kLauncherKey); at != std::string_view::npos;
       at = text.find(kLauncherKey, at + kLauncherKey.size())) {
    // The word may also stand as a value or name something other than an object; such places are
    // passed over and the search goes on.
    std::size_t pos = skip_unicode_space(text, at + kLauncherKey.size());
    if (pos >= text.size() || text[pos] != ':') continue;
    pos = skip_unicode_space(text, pos + 1);
    if (pos >= text.size() || text[pos] != '{') continue;
    // Inserting right after the brace makes the new member the first one, so the members behind it
    // keep their own commas.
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

// The template has to hold bare line feeds: a CR LF in it would come out as CR CR LF.
std::string le_config_file_text(core::GameEdition edition) {
  return core::replace_all(le_config_template(edition), "\n", "\r\n");
}

StepOutcome configure_live_editor(const fs::path& data_dir, core::GameEdition edition, bool dry_run) {
  const fs::path file = data_dir / "le_config.json";
  const std::string file_text = core::path_text(file);
  if (is_file(file)) {
    auto bytes = core::read_file(file);
    // The patch steps through the text by UTF-8 lead bytes, so invalid bytes are turned into a
    // read error before it runs.
    if (bytes && !core::is_valid_utf8(*bytes)) bytes = std::unexpected(std::string(texts::kStreamNotUtf8));
    if (!bytes) return {StepStatus::Warn, texts::le_config_unreadable(bytes.error())};
    // A view into `bytes`, which must outlive it. The patched text is built from this view, so a
    // rewritten file has no byte-order mark.
    const std::string_view text = strip_byte_order_marks(*bytes);
    LeConfigPatch patch = patch_le_config(text);
    // A change that would break a valid file is not written.
    if (patch.kind == LeConfigPatch::Kind::Changed && core::Json::accept(text) && !core::Json::accept(patch.text))
      patch.kind = LeConfigPatch::Kind::NotBoolean;
    // The parser check above applies only to a file that was valid before; one the parser already
    // refused is still patched.
    switch (patch.kind) {
      case LeConfigPatch::Kind::AlreadyOff:
        return {StepStatus::Done, texts::kLeConfigAlreadyOff};
      case LeConfigPatch::Kind::NotBoolean:
        return {StepStatus::Warn, texts::kLeConfigFlagNotBool};
      case LeConfigPatch::Kind::NoLauncher:
        return {StepStatus::Warn, texts::kLeConfigNoLauncher};
      case LeConfigPatch::Kind::Changed:
        break;
    }
    if (dry_run) return {StepStatus::Done, texts::le_config_dry_run_turn_off(file_text)};
    if (auto w = core::write_file(file, patch.text); !w)
      return {StepStatus::Warn, texts::le_config_not_written(w.error())};
    return {StepStatus::Done, texts::kLeConfigTurnedOff};
  }
  // Stands before the folder is created, so a dry run leaves no empty data folder behind.
  if (dry_run) return {StepStatus::Done, texts::le_config_dry_run_create(file_text)};
  if (auto made = core::create_dirs(data_dir); !made)
    return {StepStatus::Warn, texts::le_data_folder_not_created(made.error())};
  if (auto w = core::write_file(file, le_config_file_text(edition)); !w)
    return {StepStatus::Warn, texts::le_config_not_created(w.error())};
  return {StepStatus::Done, texts::kLeConfigCreated};
}

}  // namespace vnk::launch
