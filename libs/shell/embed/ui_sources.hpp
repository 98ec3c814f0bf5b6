// The interface's files as the program serves them, read from the interface folder by the
// embed_ui build step (and by its tests).
//
// Every file of the folder is served under "/" and its path, except the folder app/: the
// main page's script is written there as one file per view, and the files are joined, in
// the order of their names, into the one served /app.js. Text files (pages, scripts, styles)
// have the build's NAME=VALUE settings put in place of their "@NAME@" marks.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vnk::shell::embed {

using Defs = std::vector<std::pair<std::string, std::string>>;

struct ServedFile {
  std::string path;   // "/app.js"
  std::string bytes;  // as served
};

inline constexpr const char* kJoinedFolder = "app";
inline constexpr const char* kJoinedPath = "/app.js";

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool is_text_file(const std::filesystem::path& p) {
  auto ext = p.extension().string();
  return ext == ".html" || ext == ".js" || ext == ".css";
}

inline std::string substitute(std::string text, const Defs& defs) {
  for (const auto& [name, value] : defs) {
    std::string key = "@" + name + "@";
    for (auto pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + value.size()))
      text.replace(pos, key.size(), value);
  }
  return text;
}

// The .js files of `dir` in the order of their names, each ending with a line end.
inline std::string join_scripts(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".js") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) {
    std::string text = read_all(dir / name);
    out += text;
    if (!text.empty() && text.back() != '\n') out += '\n';
  }
  return out;
}

// Every served file of the folder, in path order. Throws when the folder holds both app.js
// and the folder it is joined from.
inline std::vector<ServedFile> served_files(const std::filesystem::path& root, const Defs& defs) {
  namespace fs = std::filesystem;
  std::vector<ServedFile> files;
  const fs::path joined = root / kJoinedFolder;
  const bool has_joined = fs::is_directory(joined);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), root);
    if (has_joined && *rel.begin() == kJoinedFolder) continue;
    std::string path = "/" + rel.generic_string();
    if (has_joined && path == kJoinedPath)
      throw std::runtime_error("both app.js and the folder app/ it is joined from are in " + root.string());
    std::string bytes = read_all(e.path());
    files.push_back({std::move(path), is_text_file(e.path()) ? substitute(std::move(bytes), defs) : std::move(bytes)});
  }
  if (has_joined) files.push_back({kJoinedPath, substitute(join_scripts(joined), defs)});
  std::sort(files.begin(), files.end(), [](const ServedFile& a, const ServedFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace vnk::shell::embed
