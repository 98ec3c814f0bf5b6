// The pack's FIFA Mod Manager profile kept complete, and Live Editor's le_config.json set so
// that its disclaimer box stays off.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "mods.hpp"
#include "vnk/core/edition.hpp"
#include "vnk/core/json.hpp"
#include "vnk/launch/pack.hpp"

namespace vnk::launch {

struct ProfileCheck {
  StepStatus status = StepStatus::Done;
  std::string detail;
  std::optional<std::string> warning;
};

// Restores mm/FIFA Mod Manager.json from mm/profile_goc_cua_bo.json when the profile cannot
// be read or misses one of the pack's own mods.
ProfileCheck check_pack_profile(const PackInfo& pack, bool dry_run);

// The ASCII lower-cased file names of the ModFilePath entries of every profile of the edition.
std::set<std::string> applied_mod_names(const core::Json& profile, core::GameEdition edition);

// The result of switching the disclaimer off in an existing le_config.json text.
struct LeConfigPatch {
  enum class Kind {
    Changed,     // `text` is the new content
    AlreadyOff,  // the member is false already
    NotBoolean,  // the member is there, but holds neither true nor false
    NoLauncher,  // no member and no "launcher" object to put it in
  };
  Kind kind = Kind::AlreadyOff;
  std::string text;
};

// The smallest change to the text (byte-order marks already removed): the first
// "show_disclaimer_msg" set to true becomes false; without the member, it is added first in
// the "launcher" object. A valid JSON text stays valid.
LeConfigPatch patch_le_config(std::string_view text);

// The edition's default configuration, LF line ends, ending with a line feed.
std::string_view le_config_template(core::GameEdition edition);
// The template with every line end written as CR LF, as the file is written.
std::string le_config_file_text(core::GameEdition edition);

// The Live Editor configuration step for Live Editor's data folder of the pack's edition.
StepOutcome configure_live_editor(const fs::path& data_dir, core::GameEdition edition, bool dry_run);

}  // namespace vnk::launch
