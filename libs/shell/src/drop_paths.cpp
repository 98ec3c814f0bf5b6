/*
 * Reads local file paths out of a URI list, one URI per line, and packs a list of paths into a
 * compact JSON object.
 */
#include "vnk/shell/drop_paths.hpp"

#include "vnk/core/json.hpp"
#include "vnk/shell/ui_assets.hpp"

namespace vnk::shell {

std::vector<std::string> paths_from_uri_list(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no newline left `end` is npos, and npos + 1 wraps to 0, so substr would return the same
    // text forever; emptying it ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view kFile = "file://";
    if (!line.starts_with(kFile)) continue;
    line.remove_prefix(kFile.size());
    // file://host/path: only the local host names this machine.
    auto slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    std::string_view host = line.substr(0, slash);
    if (!host.empty() && host != "localhost") continue;
    std::string path = percent_decode(line.substr(slash));
    // Tested after decoding, because %00 turns into a NUL only there and C file calls would cut
    // the path at it.
    if (path.find('\0') != std::string::npos) continue;
    out.push_back(std::move(path));
  }
  return out;
}

std::string drop_payload(const std::vector<std::string>& paths) {
  core::Json list = core::Json::array();
  for (const auto& p : paths) list.push_back(p);
  return core::json_compact(core::Json{{"paths", list}});
}

}  // namespace vnk::shell
