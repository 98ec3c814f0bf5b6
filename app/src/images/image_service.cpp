/*
 * Answers one image request at a time from three places in turn: a PNG file on disk, the set of
 * images known to be missing, and the game's asset index. A fingerprint of four game files names
 * the cache folder, so changed game data starts a new state with a new folder, an empty missing
 * set and no index. state_m_ guards that state and build_m_ lets one thread at a time open the
 * index; where both are held, build_m_ is taken first. Finding the game folder and refreshing the
 * state must come before any lookup.
 */
#include "images/image_service.hpp"

#include <charconv>

#include <fmt/format.h>

#include "program/error_log.hpp"
#include "vnk/assets/read.hpp"
#include "vnk/core/file_stamp.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"
#include "vnk/core/siphash.hpp"
#include "vnk/launch/detect.hpp"
#include "vnk/platform/program_folders.hpp"

namespace vnk::app {

// These strings are hashed exactly as written, back-slashes included, so a changed spelling or
// order gives existing game data a new fingerprint and thus a new cache folder.
const std::array<std::string_view, 4> kFingerprintFiles = {"Data\\layout.toc", "Patch\\layout.toc",
                                                           "FIFAModData\\Mods.json", "FIFAModData\\Data\\layout.toc"};

namespace {

// The game folder joined with a back-slash path of the fingerprint.
fs::path under(const fs::path& dir, std::string_view backslashed) {
  // Splits by hand because a back-slash is an ordinary file name character outside Windows.
  // "Data\layout.toc" appends "Data" at i = 4 and "layout.toc" at i = 15, the end of the text,
  // which is why the loop runs one past the last character.
  fs::path p = dir;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= backslashed.size(); ++i) {
    if (i == backslashed.size() || backslashed[i] == '\\') {
      p /= vnk::core::path_from_utf8(std::string(backslashed.substr(start, i - start)));
      start = i + 1;
    }
  }
  return p;
}

// The folder `name` below `root` as a folder of its own: anything else under that name (a
// link included) is removed first, never followed.
std::optional<core::UniqueFd> real_subfolder(int root, const std::string& name) {
  // One retry: if the first call fails, whatever holds the name is removed and the call is made
  // again. A failed removal or a second failure gives nullopt.
  if (auto fd = core::make_subfolder(root, name)) return std::move(*fd);
  if (!core::remove_tree_at(root, name)) return std::nullopt;
  auto fd = core::make_subfolder(root, name);
  return fd ? std::optional(std::move(*fd)) : std::nullopt;
}

// The bytes of the plain files in the folder, links not followed.
std::uint64_t plain_file_bytes(const fs::path& dir) {
  // The error_code overloads keep this from throwing: a folder that cannot be opened counts as 0
  // bytes, and a file whose size cannot be read is skipped. Subfolders are not entered.
  std::uint64_t sum = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code size_ec;
    // The link test has to come first, since is_regular_file follows a link to its target.
    if (!it->is_symlink(size_ec) && it->is_regular_file(size_ec)) {
      auto size = it->file_size(size_ec);
      if (!size_ec) sum += size;
    }
  }
  return sum;
}

// Housekeeping of a new state in the image cache folder: every other folder removed, links
// and files left; the current folder emptied when its files are over the limit. Gives whether
// the current folder is a folder of its own.
bool prepare_cache_folder(const fs::path& app_data, const std::string& current) {
  if (!core::create_dirs(app_data)) return false;
  auto app = core::open_folder(app_data);
  if (!app) return false;
  auto root = real_subfolder(app->get(), std::string(platform::kImageCacheFolderName));
  // The current folder is made before the others are removed, so a failure here leaves the folders
  // of older states in place.
  if (!root || !real_subfolder(root->get(), current)) return false;
  for (const std::string& name : core::folder_names(root->get()).value_or(std::vector<std::string>{}))
    if (name != current && core::entry_kind_at(root->get(), name).value_or(std::nullopt) == core::EntryKind::Folder)
      (void)core::remove_tree_at(root->get(), name);
  // The size is measured only here, when a state begins; images written later count at the next
  // such check. Exactly the limit is still allowed.
  auto folder = real_subfolder(root->get(), current);
  if (folder && plain_file_bytes(app_data / core::path_from_utf8(platform::kImageCacheFolderName) / core::path_from_utf8(current)) > kImageCacheLimit) {
    // Closes our own handle on the folder before it is removed.
    folder.reset();
    (void)core::remove_tree_at(root->get(), current);
  }
  // Makes the folder again if it was just removed, and otherwise confirms that it is there.
  return real_subfolder(root->get(), current).has_value();
}

}  // namespace

// For example "/face/0012.png?x=1" loses its query and leading slash, splits into "face" and
// "0012.png", and gives a face with id 12.
std::optional<ImageRequest> parse_image_path(std::string_view path) {
  path = path.substr(0, path.find('?'));
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view kind = path.substr(0, slash), id = path.substr(slash + 1);
  if (id.find('/') != std::string_view::npos) return std::nullopt;
  ImageRequest r{};
  if (kind == "face")
    r.kind = ImageKind::Face;
  else if (kind == "crest")
    r.kind = ImageKind::Crest;
  else
    return std::nullopt;
  while (id.ends_with(".png")) id.remove_suffix(4);
  // 4294967295, the largest id, has 10 digits. The cap also means the number cannot overflow 64
  // bits, so the from_chars result needs no check.
  if (id.empty() || id.size() > 10) return std::nullopt;
  for (char c : id)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  std::from_chars(id.data(), id.data() + id.size(), v);
  // Ten digits can still exceed 32 bits: 4294967296 is refused here and not cut down to 0.
  if (v > 0xFFFFFFFFull) return std::nullopt;
  r.id = static_cast<std::uint32_t>(v);
  return r;
}

// The letter keeps a face and a crest with the same id apart. The name is built from the parsed
// number, so "12" and "0012" share one file.
std::string image_file_name(const ImageRequest& r) {
  return fmt::format("{}{}.png", r.kind == ImageKind::Face ? 'f' : 'c', r.id);
}

std::string data_fingerprint(const std::array<core::FileStamp, 4>& files) {
  core::SipHasher13 h;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].present) continue;
    // A byte 0xFF, which UTF-8 text cannot contain, marks the end of the path; then come size and
    // time with the lowest byte first. A size of 258 is written as 02 01 and six zero bytes,
    // whatever the machine's byte order.
    char buf[17];
    buf[0] = '\xFF';
    for (unsigned k = 0; k < 8; ++k) buf[1 + k] = static_cast<char>((files[i].size >> (8 * k)) & 0xFF);
    for (unsigned k = 0; k < 8; ++k) buf[9 + k] = static_cast<char>((files[i].mtime_secs >> (8 * k)) & 0xFF);
    h.write(kFingerprintFiles[i]);
    h.write(std::string_view(buf, sizeof buf));
  }
  // Padded with zeros to a fixed width; with no file present, the hash of nothing still gives a
  // usable folder name.
  return fmt::format("{:016x}", h.finish());
}

std::string data_fingerprint(const fs::path& game_dir) {
  std::array<core::FileStamp, 4> files;
  for (std::size_t i = 0; i < files.size(); ++i) files[i] = core::file_stamp(under(game_dir, kFingerprintFiles[i]));
  return data_fingerprint(files);
}

// The page may reuse an image for 86400 seconds, one day, without asking again, so it can show an
// old picture for that long after the game data changed.
shell::SchemeResponse image_png_response(std::string png) {
  return shell::SchemeResponse{
      200,
      {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}, {"Access-Control-Allow-Origin", "*"}},
      std::move(png)};
}

shell::SchemeResponse not_found_response() { return shell::SchemeResponse{404, {}, {}}; }

std::optional<fs::path> ImageService::game_dir() {
  // Held during the search, so parallel requests search one after another and share the first
  // find. A found folder is kept for the service's lifetime; a failed search is not, so the next
  // request tries again.
  std::lock_guard l(game_dir_m_);
  if (!game_dir_) game_dir_ = deps_.find_game_dir();
  return game_dir_;
}

void ImageService::refresh_image_cache(const fs::path& game) {
  // The four metadata queries run before the lock, so parallel requests do not queue behind
  // them; a fingerprint that differs from the state's is taken again under the lock, so a
  // request that read the files before a change cannot turn the state back.
  std::string fp = data_fingerprint(game);
  std::lock_guard l(state_m_);
  // Captures fp by reference, so the second call below compares the fingerprint taken under the
  // lock.
  auto up_to_date = [&] { return state_.game_folder && *state_.game_folder == game && state_.fingerprint == fp; };
  if (up_to_date()) return;
  fp = data_fingerprint(game);
  if (up_to_date()) return;
  const fs::path app_data = deps_.app_data_dir();
  // Without a folder of its own, the state keeps no files: nothing is read or written through
  // a link in its place.
  fs::path current = prepare_cache_folder(app_data, fp) ? app_data / core::path_from_utf8(platform::kImageCacheFolderName) / core::path_from_utf8(fp) : fs::path();
  // Replaces everything at once, which also forgets missing images and a failed index. A request
  // still using the old index keeps it alive through its shared_ptr.
  state_ = CacheState{game, fp, std::move(current), {}, nullptr, false};
}

std::optional<std::shared_ptr<const assets::AssetIndex>> ImageService::stored_index() const {
  // Three answers: a null pointer inside the optional means give up, a real pointer is the index
  // to use, and an empty optional means it has yet to be opened.
  if (!state_.game_folder || state_.index_failed) return std::shared_ptr<const assets::AssetIndex>();
  if (state_.index) return state_.index;
  return std::nullopt;
}

std::shared_ptr<const assets::AssetIndex> ImageService::open_game_asset_index(const fs::path& game) {
  refresh_image_cache(game);
  {
    std::lock_guard l(state_m_);
    if (auto stored = stored_index()) return *stored;
  }
  // Held for the whole opening, while state_m_ is not, so requests served from files on disk need
  // not wait for it.
  std::lock_guard build(build_m_);
  {
    // Looks again, because a thread that waited for build_m_ may find the index, or its failure,
    // already recorded by the one before it.
    std::lock_guard l(state_m_);
    if (auto stored = stored_index()) return *stored;
  }
  const fs::path cache_dir = deps_.app_data_dir() / core::path_from_utf8(platform::kAssetIndexFolderName);
  (void)core::create_dirs(cache_dir);
  auto opened = assets::open_asset_index(game, cache_dir, *deps_.libraries);
  std::lock_guard l(state_m_);
  if (!state_.game_folder) return nullptr;
  if (!opened) {
    // Remembered until the state is replaced, so later requests neither retry the opening nor
    // repeat the log line.
    state_.index_failed = true;
    deps_.log_error_line(fmt::format("Không đọc được ảnh từ thư mục game {}: {}", core::path_text(game),
                                     assets::asset_error_text(opened.error())));
    return nullptr;
  }
  state_.index = std::make_shared<const assets::AssetIndex>(std::move(*opened));
  return state_.index;
}

shell::SchemeResponse ImageService::serve(std::string_view path) {
  std::optional<fs::path> game = game_dir();
  auto request = parse_image_path(path);
  if (!request || !game) return not_found_response();
  refresh_image_cache(*game);
  const std::string name = image_file_name(*request);
  fs::path cache_dir;
  {
    std::lock_guard l(state_m_);
    if (!state_.game_folder || state_.missing.contains(name)) return not_found_response();
    // Copied so that file reads and writes run without the lock; if the state changes meanwhile,
    // this request goes on with the folder it started with.
    cache_dir = state_.cache_dir;
  }
  if (!cache_dir.empty())
    if (auto cached = core::read_file(cache_dir / vnk::core::path_from_utf8(name))) return image_png_response(std::move(*cached));
  auto index = open_game_asset_index(*game);
  if (!index) return not_found_response();
  auto png = request->kind == ImageKind::Face ? assets::read_head_png(*index, request->id)
                                              : assets::read_crest_png(*index, request->id);
  if (!png) {
    // Kept in memory only: the next request for this image is answered before any file or index is
    // touched, until the state is replaced.
    std::lock_guard l(state_m_);
    if (state_.game_folder) state_.missing.insert(name);
    return not_found_response();
  }
  // Under a name of its own, then renamed: a parallel request never reads half a file.
  if (!cache_dir.empty()) (void)core::write_file_atomic(cache_dir / vnk::core::path_from_utf8(name), *png, ".tmp", core::WriteSync::Unsynced);
  // A failed write does not matter to the caller, who gets the decoded bytes either way; they are
  // moved out only after the write has used them.
  return image_png_response(std::move(*png));
}

ImageService& image_service(const platform::ProgramFolders& folders, const platform::Machine& machine) {
  // A function-local static is initialised once even when threads race to it, and later calls
  // ignore their arguments. The folder path and the log path are captured by copy, but the
  // registry by reference, so the first machine must outlive the service.
  static ImageService service(ImageServiceDeps{
      [&registry = machine.registry]() -> std::optional<fs::path> {
        auto install = launch::find_game_dir(core::GameEdition::Fc27, registry);
        if (!install) return std::nullopt;
        return install->dir;
      },
      [app_data = folders.app_data] { return app_data; },
      [error_log = error_log_path(folders)](std::string_view message) { log_error_line(error_log, message); },
  });
  return service;
}

}  // namespace vnk::app
