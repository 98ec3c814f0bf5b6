/*
 * Puts one file through the career analysis under two editions in turn and requires that the JSON
 * text of each finished analysis parses again under the strict reader.
 */
#include "career_check.hpp"

#include <string>

#include "fuzz_check.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/analysis_json.hpp"
#include "vnk/save/analyze.hpp"
#include "vnk/save/names.hpp"
#include "vnk/save/save.hpp"

namespace vnk::fuzz {

void analyse_career_file(const std::filesystem::path& file) {
  for (const core::GameEdition edition : {core::GameEdition::Fc27, core::GameEdition::Fc26}) {
    auto save = save::read_career_save(file, edition);
    // A file that fails to read as one edition may still read as the other, so this moves on
    // instead of returning.
    if (!save) continue;
    const save::NameResolver names = save::new_name_resolver(edition);
    const save::CareerAnalysis analysis = save::run_save_analysis(*save, names, {});
    (void)save::user_squad_rows(*save, analysis.user_team, names);
    // The answer goes to the page as JSON text.
    VNK_FUZZ_CHECK(core::parse_json_strict(save::analysis_lists_text(analysis)).has_value());
  }
}

}  // namespace vnk::fuzz
