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
  for (const bool is_fc27 : {true, false}) {
    auto save = save::read_career_save(file, is_fc27);
    if (!save) continue;
    const save::NameResolver names = save::new_name_resolver(is_fc27);
    const save::CareerAnalysis analysis = save::run_save_analysis(*save, names, {});
    (void)save::user_squad_rows(*save, analysis.user_team, names);
    // The answer goes to the page as JSON text.
    VNK_FUZZ_CHECK(core::parse_json_strict(save::analysis_lists_text(analysis)).has_value());
  }
}

}  // namespace vnk::fuzz
