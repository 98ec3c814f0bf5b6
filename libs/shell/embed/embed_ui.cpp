// Build step: compresses every served file of the interface folder with brotli and writes a
// C++ source holding the asset table with a hash-and-displace perfect hash, plus the SHA-256
// sources of the interface's scripts for the content security policy. The main page's script
// is joined here from the files of ui/app/ (see ui_sources.hpp).
//
// usage: embed_ui <ui folder> <output .cpp> [NAME=VALUE ...]
// Each NAME=VALUE replaces "@NAME@" in the text files (pages, scripts, styles): the build's
// own settings (such as the site's host) reach the interface this way, and the script
// hashes are taken over the text as served.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include "../src/ui_hash.hpp"
#include "ui_sources.hpp"

namespace fs = std::filesystem;
using vnk::shell::embed::Defs;
using vnk::shell::embed::read_all;
using vnk::shell::embed::ServedFile;
using vnk::shell::embed::served_files;

namespace {

std::string brotli(const std::string& data) {
  size_t out_size = BrotliEncoderMaxCompressedSize(data.size());
  if (out_size == 0) out_size = data.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "brotli failed\n";
    std::exit(1);
  }
  out.resize(out_size);
  return out;
}

std::string sha256_base64(const std::string& data) {
  unsigned char md[32];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, md, 32);
  return std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct Entry {
  std::string path;
  std::string stored;
  std::uint64_t hash = 0;
};

// NAME=VALUE arguments; nothing when one is malformed.
std::optional<Defs> parse_defs(int argc, char** argv) {
  Defs defs;
  for (int i = 3; i < argc; ++i) {
    std::string def = argv[i];
    auto eq = def.find('=');
    if (eq == std::string::npos) {
      std::cerr << "not NAME=VALUE: " << def << "\n";
      return std::nullopt;
    }
    defs.emplace_back(def.substr(0, eq), def.substr(eq + 1));
  }
  return defs;
}

// Every served file of the folder, compressed, in path order.
std::vector<Entry> collect_entries(const std::vector<ServedFile>& files) {
  std::vector<Entry> entries;
  for (const auto& f : files) entries.push_back({f.path, brotli(f.bytes), 0});
  return entries;
}

struct PerfectHash {
  std::uint64_t key = 0;
  std::size_t buckets = 0;
  std::vector<std::uint32_t> disp0, disp1;
  std::vector<int> slot_of;  // per entry
};

// The first displacement pair that sends all of a bucket's keys to free slots.
bool place_bucket(const std::vector<Entry>& entries, const std::vector<std::size_t>& members, std::size_t b,
                  std::vector<bool>& taken, PerfectHash& h) {
  const std::size_t n = entries.size();
  if (members.empty()) return true;
  for (std::uint32_t d0 = 0; d0 < n; ++d0) {
    for (std::uint32_t d1 = 0; d1 < n; ++d1) {
      std::vector<std::size_t> slots;
      bool fits = true;
      for (std::size_t i : members) {
        std::size_t s = vnk::shell::ui_slot(entries[i].hash, d0, d1, n);
        if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
          fits = false;
          break;
        }
        slots.push_back(s);
      }
      if (!fits) continue;
      for (std::size_t k = 0; k < slots.size(); ++k) {
        taken[slots[k]] = true;
        h.slot_of[members[k]] = static_cast<int>(slots[k]);
      }
      h.disp0[b] = d0;
      h.disp1[b] = d1;
      return true;
    }
  }
  return false;
}

// One try with the given key: buckets placed biggest first.
bool try_key(std::vector<Entry>& entries, PerfectHash& h) {
  const std::size_t n = entries.size();
  for (auto& e : entries) e.hash = vnk::shell::ui_path_hash(e.path, h.key);
  std::vector<std::vector<std::size_t>> members(h.buckets);
  for (std::size_t i = 0; i < n; ++i) members[vnk::shell::ui_bucket(entries[i].hash, h.buckets)].push_back(i);
  std::vector<std::size_t> order(h.buckets);
  for (std::size_t b = 0; b < h.buckets; ++b) order[b] = b;
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });
  std::vector<bool> taken(n, false);
  for (std::size_t b : order)
    if (!place_bucket(entries, members[b], b, taken, h)) return false;
  return true;
}

// Hash and displace: buckets of about two keys; keys are tried until every bucket fits.
std::optional<PerfectHash> find_perfect_hash(std::vector<Entry>& entries) {
  PerfectHash h;
  h.buckets = (entries.size() + 1) / 2;
  h.disp0.assign(h.buckets, 0);
  h.disp1.assign(h.buckets, 0);
  for (std::uint64_t attempt = 1; attempt <= 1001; ++attempt) {
    h.key = 0x9E3779B97F4A7C15ull * attempt;
    h.slot_of.assign(entries.size(), -1);
    if (try_key(entries, h)) return h;
  }
  return std::nullopt;
}

void write_asset_table(std::ostream& out, const std::vector<Entry>& entries, const PerfectHash& h) {
  const std::size_t n = entries.size();
  std::vector<const Entry*> table(n);
  for (std::size_t i = 0; i < n; ++i) table[static_cast<std::size_t>(h.slot_of[i])] = &entries[i];
  for (std::size_t i = 0; i < n; ++i) {
    out << "static const unsigned char k_asset_" << i << "[] = {";
    const std::string& s = table[i]->stored;
    for (std::size_t k = 0; k < s.size(); ++k) {
      if (k % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(s[k])) << ",";
    }
    out << "\n};\n";
  }
  out << "\nextern const std::uint64_t kUiHashKey = " << h.key << "ull;\n";
  out << "extern const std::size_t kUiAssetCount = " << n << ";\n";
  out << "extern const UiAsset kUiAssets[] = {\n";
  for (std::size_t i = 0; i < n; ++i)
    out << "  {" << c_string(table[i]->path) << ", {reinterpret_cast<const char*>(k_asset_" << i << "), "
        << table[i]->stored.size() << "}},\n";
  out << "};\n";
  out << "extern const std::size_t kUiBucketCount = " << h.buckets << ";\n";
  out << "extern const std::uint32_t kUiDisplacements[][2] = {\n";
  for (std::size_t b = 0; b < h.buckets; ++b) out << "  {" << h.disp0[b] << ", " << h.disp1[b] << "},\n";
  out << "};\n";
}

// Script hashes: the interface's scripts in their fixed order, CR LF read as LF.
void write_script_hashes(std::ostream& out, const std::vector<ServedFile>& files) {
  const char* scripts[] = {"/mock.js", "/api.js", "/icons.js", "/overlay.js", "/app.js", "/club.js"};
  out << "extern const std::string_view kUiGlobalScriptHashes[] = {\n";
  std::size_t hashes = 0;
  for (const char* s : scripts) {
    auto it = std::find_if(files.begin(), files.end(), [&](const ServedFile& f) { return f.path == s; });
    if (it == files.end()) continue;
    const std::string& text = it->bytes;
    std::string lf;
    for (std::size_t k = 0; k < text.size(); ++k)
      if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) lf += text[k];
    out << "  \"'sha256-" << sha256_base64(lf) << "'\",\n";
    ++hashes;
  }
  if (hashes == 0) out << "  \"\",\n";
  out << "};\n";
  out << "extern const std::size_t kUiGlobalScriptHashCount = " << hashes << ";\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: embed_ui <ui folder> <output.cpp> [NAME=VALUE ...]\n";
    return 2;
  }
  fs::path root = argv[1];
  auto defs = parse_defs(argc, argv);
  if (!defs) return 2;
  std::vector<ServedFile> files;
  try {
    files = served_files(root, *defs);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  std::vector<Entry> entries = collect_entries(files);
  if (entries.empty()) {
    std::cerr << "no interface files\n";
    return 1;
  }
  auto hash = find_perfect_hash(entries);
  if (!hash) {
    std::cerr << "no perfect hash found\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Generated by embed_ui from the interface folder. Do not edit.\n";
  out << "#include \"vnk/shell/ui_assets.hpp\"\n\nnamespace vnk::shell::generated {\n\n";
  write_asset_table(out, entries, *hash);
  write_script_hashes(out, files);
  out << "\n}  // namespace vnk::shell::generated\n";

  std::string text = out.str();
  if (fs::exists(argv[2]) && read_all(argv[2]) == text) return 0;
  std::ofstream(argv[2], std::ios::binary) << text;
  return 0;
}
