// Files dropped on a window: the paths a `text/uri-list` names, and the `drag-*` payload.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vnk::shell {

// Local paths of the `file:` addresses in a uri-list (one per line, CR LF or LF, lines
// beginning with '#' are comments); other addresses are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view text);
// {"paths": [...]}
std::string drop_payload(const std::vector<std::string>& paths);

}  // namespace vnk::shell
