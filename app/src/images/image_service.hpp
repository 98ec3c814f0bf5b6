// The image service of the `vnk` scheme: player faces and club crests decoded from the game's
// data, cached as PNG files per state of that data.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "vnk/assets/index.hpp"
#include "vnk/core/file_stamp.hpp"
#include "vnk/platform/dynamic_library.hpp"
#include "vnk/platform/machine.hpp"
#include "vnk/platform/program_folders.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::app {

namespace fs = std::filesystem;

enum class ImageKind { Face, Crest };

struct ImageRequest {
  ImageKind kind;
  std::uint32_t id;
  friend bool operator==(const ImageRequest&, const ImageRequest&) = default;
};

// "/face/<id>" or "/crest/<id>" (slashes around it and ".png" endings dropped); nothing for
// any other path.
std::optional<ImageRequest> parse_image_path(std::string_view path);
// f12345.png, c241.png: the cached file's name and the key of the missing set.
std::string image_file_name(const ImageRequest& r);

// The four files whose metadata fingerprints the game data, in order.
extern const std::array<std::string_view, 4> kFingerprintFiles;
// SipHash-1-3 of each present file's path, 0xFF, size and whole second, as 16 hex digits.
std::string data_fingerprint(const std::array<core::FileStamp, 4>& files);
std::string data_fingerprint(const fs::path& game_dir);

shell::SchemeResponse image_png_response(std::string png);
shell::SchemeResponse not_found_response();

inline constexpr std::uint64_t kImageCacheLimit = 52428800;  // 50 MiB

struct ImageServiceDeps {
  std::function<std::optional<fs::path>()> find_game_dir;  // the FC 27 install
  std::function<fs::path()> app_data_dir;
  std::function<void(std::string_view)> log_error_line;
  const platform::DynamicLibrary* libraries = &platform::system_dynamic_library();
};

class ImageService {
 public:
  explicit ImageService(ImageServiceDeps deps) : deps_(std::move(deps)) {}

  // One request, by the path of its URI.
  shell::SchemeResponse serve(std::string_view path);
  // Brings the cache state up to date with the game folder's data; never fails.
  void refresh_image_cache(const fs::path& game_dir);
  // The state's index, opened at most once per state; nothing when it failed.
  std::shared_ptr<const assets::AssetIndex> open_game_asset_index(const fs::path& game_dir);

 private:
  struct CacheState {
    std::optional<fs::path> game_folder;
    std::string fingerprint;
    fs::path cache_dir;
    std::unordered_set<std::string> missing;
    std::shared_ptr<const assets::AssetIndex> index;
    bool index_failed = false;
  };
  std::optional<fs::path> game_dir();
  // With the state lock held: the index, or whether to give up (true) or build (false).
  std::optional<std::shared_ptr<const assets::AssetIndex>> stored_index() const;

  ImageServiceDeps deps_;
  std::mutex game_dir_m_;
  std::optional<fs::path> game_dir_;
  mutable std::mutex state_m_;
  CacheState state_;
  std::mutex build_m_;
};

// The process-wide service over the machine's registry and the program's folders; made on its
// first use, with the folders and the machine handed to that use (which lives as long as the
// process).
ImageService& image_service(const platform::ProgramFolders& folders, const platform::Machine& machine);

}  // namespace vnk::app
