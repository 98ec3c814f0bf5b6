/*
 * Collects catalogs, tocs and file contents in maps, which GameDataWriter::write() alone puts on
 * disk. A catalog has to be registered before put() or cas_file() uses its id, because cas_rel()
 * finds the bundle folder there. put() grows an archive and returns the spot that toc_chunk() then
 * lists, so a chunk's bytes are stored before its row is added.
 */
#include "support/game_data_tree.hpp"

#include <fstream>
#include <stdexcept>
#include "vnk/core/files.hpp"

namespace vnk::test {
namespace {

void write_out(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string on_disk(std::string rel) {
  // The search resumes one character on, not seven, because neighbouring matches share a slash:
  // both folders of "/win32/win32/" are found.
  for (std::size_t p = rel.find("/win32/"); p != std::string::npos; p = rel.find("/win32/", p + 1)) rel.replace(p, 7, "/Win32/");
  return rel;
}

}  // namespace

std::uint64_t test_asset_key(std::string_view game_path) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char ch : game_path) {
    auto c = static_cast<std::uint8_t>(ch == '\\' ? '/' : ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + 32);
    // Multiplying before the xor makes this FNV-1; the other order is FNV-1a and gives different
    // keys.
    h = (h * 0x100000001b3ULL) ^ c;
  }
  return h;
}

void GameDataWriter::catalog(bool patch, std::int32_t persistent_index, std::string install_bundle) {
  catalogs_[patch].emplace_back(persistent_index, std::move(install_bundle));
}

std::string GameDataWriter::cas_rel(std::uint32_t catalog_id, std::uint16_t cas_num, bool patch) const {
  std::string bundle;
  // The last match wins, and false sorts before true, so a Patch catalog beats a Data catalog with
  // the same index, whatever `patch` says.
  for (const auto& [p, list] : catalogs_)
    for (const auto& [index, b] : list)
      if (static_cast<std::uint32_t>(index) == catalog_id) bundle = b;
  if (bundle.empty()) throw std::runtime_error("unknown catalog");
  char num[16];
  std::snprintf(num, sizeof num, "%02u", unsigned{cas_num});
  return std::string(patch ? "Patch/" : "Data/") + bundle + "/cas_" + num + ".cas";
}

CasSpot GameDataWriter::put(std::string_view stored, std::uint32_t catalog_id, std::uint16_t cas_num, bool patch) {
  std::string& cas = files_[on_disk(cas_rel(catalog_id, cas_num, patch))];
  // Pads with 1 to 16 bytes up to the next multiple of 16: an empty archive grows to 16 bytes, one
  // of 20 to 32, one of 32 to 48. The spot's offset has to be read after this and before the
  // append.
  cas.append(16 - cas.size() % 16, '\xCC');  // chunks do not start at 0
  CasSpot spot{catalog_id, cas_num, patch, static_cast<std::uint32_t>(cas.size()), static_cast<std::uint32_t>(stored.size())};
  cas.append(stored);
  return spot;
}

std::string GameDataWriter::cas_file(const CasSpot& s) const { return on_disk(cas_rel(s.catalog_id, s.cas_num, s.is_patch)); }

void GameDataWriter::toc_chunk(const std::string& toc_rel, const Guid16& guid, const CasSpot& s) {
  tocs_[toc_rel].chunks.push_back(TocChunkRow{guid, s});
}

void GameDataWriter::toc_bundle(const std::string& toc_rel, std::string name, std::string record) {
  tocs_[toc_rel].bundles.push_back(TocBundleRow{std::move(name), std::move(record)});
}

void GameDataWriter::file(const std::string& rel, std::string bytes) { files_[rel] = std::move(bytes); }

void GameDataWriter::write() const {
  for (const auto& [patch, list] : catalogs_) write_out(root_ / vnk::core::path_from_utf8(patch ? "Patch" : "Data") / "layout.toc", layout_toc(list));
  for (const auto& [rel, toc] : tocs_) write_out(root_ / vnk::core::path_from_utf8(rel), binary_toc(toc.chunks, toc.bundles));
  // Written last, so a file() entry with the path of a toc replaces the generated one.
  for (const auto& [rel, bytes] : files_) write_out(root_ / vnk::core::path_from_utf8(rel), bytes);
}

fs::path test_oodle_library() { return VNK_TEST_OODLE_DIR "/oo2core_9_win64.dll"; }

void install_test_oodle(const fs::path& game_dir) {
  fs::create_directories(game_dir);
  fs::copy_file(test_oodle_library(), game_dir / "oo2core_9_win64.dll", fs::copy_options::overwrite_existing);
}

}  // namespace vnk::test
