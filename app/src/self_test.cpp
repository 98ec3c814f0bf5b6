#include "self_test.hpp"

#include <filesystem>

#include "commands.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"

namespace vnk::app {

std::optional<std::string> selected_self_test(const std::vector<std::string>& args) {
  if (args.size() < 3) return std::nullopt;
  const std::string& s = args[1];
  if (s == "--tu-kiem" || s == "--thu-cap-nhat" || s == "--thu-web-mods" || s == "--thu-truc-tiep" ||
      s == "--thu-lop-phu-du-lieu")
    return s;
  if (s == "--thu-bat-buoc" && args.size() >= 4) return s;
  return std::nullopt;
}

// The subsystems the self-tests exercise are not part of this build yet: each writes the
// not-available text as its result.
int run_self_test(const std::string&, const std::vector<std::string>& args) {
  std::filesystem::path out = args[2];
  std::error_code ec;
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  core::Json result = {{"error", kNotAvailableText}};
  (void)core::write_file(out, core::json_pretty(result));
  return 0;
}

}  // namespace vnk::app
