// A fresh folder for a test below the system's temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "vnk/core/files.hpp"

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

namespace vnk::test {

// Owns its folder from construction to destruction. Copying is disabled because two owners would
// remove the same folder.
class ScratchDir {
 public:
  ScratchDir() {
#ifdef _WIN32
    std::random_device noise;
    // create_directory answers false when the folder already exists, so path_ is set only for a
    // folder this call made; otherwise another random name is tried, up to 100 times.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = std::filesystem::temp_directory_path() / vnk::core::path_from_utf8("vnk-test-" + std::to_string(noise()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("no fresh scratch folder");
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / "vnk-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer, so `tmpl` holds the real name afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
#endif
  }
  ~ScratchDir() {
    // Permissions are added before the iterator steps into a folder, so its contents can be listed
    // and removed. Links are passed over because the change would reach their target.
    std::error_code ec;
    // Folders made read-only by a test are opened again first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_symlink())
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / vnk::core::path_from_utf8(name); }
  // Writes `bytes` to the file `name` of the folder; its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path file = *this / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    // The flush brings out write errors that buffering would otherwise hide until the file closes.
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
      throw std::runtime_error("cannot write " + file.string());
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vnk::test
