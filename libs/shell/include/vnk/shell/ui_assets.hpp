// The web interface compiled into the program: brotli streams keyed by URL path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vnk::shell {

struct UiAsset {
  std::string_view path;    // "/app.js"
  std::string_view stored;  // brotli stream
};

// The file's bytes, freshly decompressed, or nothing when the path is not in the table.
// `path` is the URL path without query and fragment, with its leading "/".
std::optional<std::string> find_ui_asset(std::string_view path);
// Hash sources ("'sha256-...'") of the interface's scripts, for every page's policy.
std::vector<std::string_view> global_script_hashes();
// Hash sources of a page's inline scripts (the pages have none).
std::vector<std::string_view> page_script_hashes(std::string_view page_path);
// Every path of the table.
std::vector<std::string_view> ui_asset_paths();

// The serving rule of the app origin: percent-decoded path; "" or "/" means index.html; a
// path not in the table is tried with ".html", then "/index.html" added, last index.html.
struct ResolvedAsset {
  std::string path;  // the path found
  std::string bytes;
  std::string content_type;
  bool is_page = false;  // ends in ".html"
};
ResolvedAsset resolve_ui_request(std::string_view url_path);

// "script-src 'self' <hashes>" added to a configured policy that has none.
std::string complete_csp(std::string_view configured, std::string_view page_path);

std::string content_type_for(std::string_view path);
std::string percent_decode(std::string_view text);

}  // namespace vnk::shell
