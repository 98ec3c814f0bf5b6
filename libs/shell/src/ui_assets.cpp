/*
 * Serves the interface files built into the program, which generated tables hold in Brotli form.
 * resolve_ui_request turns a URL path into candidate names, and find_ui_asset looks each up by
 * hash and decompresses the first one present. complete_csp adds the script hashes from the same
 * generated data to a configured policy. The tables are constant and nothing is cached, so each
 * request decompresses its file anew.
 */
#include "vnk/shell/ui_assets.hpp"

#include <brotli/decode.h>

#include "ui_hash.hpp"

namespace vnk::shell {
namespace generated {
extern const std::uint64_t kUiHashKey;
extern const std::size_t kUiAssetCount;
extern const UiAsset kUiAssets[];
extern const std::size_t kUiBucketCount;
extern const std::uint32_t kUiDisplacements[][2];
extern const std::string_view kUiGlobalScriptHashes[];
extern const std::size_t kUiGlobalScriptHashCount;
}  // namespace generated

namespace {

std::optional<std::string> decompress(std::string_view stored) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return std::nullopt;
  std::string out;
  size_t avail_in = stored.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stored.data());
  BrotliDecoderResult r;
  // The whole input is given at once, so only a full output buffer repeats the loop: 150000 bytes
  // come out as 65536, 65536 and 18928. Data cut short asks for more input and counts as a
  // failure.
  do {
    uint8_t buf[65536];
    size_t avail_out = sizeof buf;
    uint8_t* next_out = buf;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

// The hash picks a bucket, and the bucket's two displacements pick the one slot where the path can
// be. An unknown path lands on some slot too, hence the final comparison. The tables fit only the
// key and hash functions they were generated with.
const UiAsset* lookup(std::string_view path) {
  using namespace generated;
  std::uint64_t h = ui_path_hash(path, kUiHashKey);
  const auto* d = kUiDisplacements[ui_bucket(h, kUiBucketCount)];
  const UiAsset& a = kUiAssets[ui_slot(h, d[0], d[1], kUiAssetCount)];
  return a.path == path ? &a : nullptr;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> find_ui_asset(std::string_view path) {
  const UiAsset* a = lookup(path);
  if (!a) return std::nullopt;
  return decompress(a->stored);
}

std::vector<std::string_view> global_script_hashes() {
  using namespace generated;
  return {kUiGlobalScriptHashes, kUiGlobalScriptHashes + kUiGlobalScriptHashCount};
}

std::vector<std::string_view> page_script_hashes(std::string_view) { return {}; }

std::vector<std::string_view> ui_asset_paths() {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < generated::kUiAssetCount; ++i) out.push_back(generated::kUiAssets[i].path);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a%20b" gives 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it is
    // kept as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string content_type_for(std::string_view path) {
  auto ends = [&](std::string_view s) { return path.ends_with(s); };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".png")) return "image/png";
  if (ends(".webp")) return "image/webp";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".ico")) return "image/x-icon";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

ResolvedAsset resolve_ui_request(std::string_view url_path) {
  std::string path = percent_decode(url_path);
  if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  // For "/about" the order is "/about", "/about.html", "/about/index.html" and then the start
  // page, so an unknown path is answered with the start page.
  std::string candidates[] = {path, path + ".html", path + "/index.html", "/index.html"};
  for (auto& c : candidates) {
    if (auto bytes = find_ui_asset(c)) {
      ResolvedAsset r;
      r.path = c;
      r.bytes = std::move(*bytes);
      r.content_type = content_type_for(c);
      r.is_page = c.ends_with(".html");
      return r;
    }
  }
  // Reached only when even the start page is not found or does not decompress.
  return {"/index.html", "", content_type_for(".html"), true};
}

// The hashes are inserted unchanged, so the tables must hold them in the quoted form CSP expects.
// Browsers use the first directive of a name, so a script-src in the configured policy would win
// over this one.
std::string complete_csp(std::string_view configured, std::string_view page_path) {
  std::string script_src = "script-src 'self'";
  for (auto h : global_script_hashes()) {
    script_src += ' ';
    script_src += h;
  }
  for (auto h : page_script_hashes(page_path)) {
    script_src += ' ';
    script_src += h;
  }
  std::string out(configured);
  if (!out.empty()) out += "; ";
  return out + script_src;
}

}  // namespace vnk::shell
