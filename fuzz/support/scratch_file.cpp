/*
 * Turns fuzz input held in memory into real files. The folder is made on the first call of
 * scratch_dir(), and writing and clearing both go through that function, so they work on the same
 * one. Failing to make the folder or to write a file throws.
 */
#include "scratch_file.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "vnk/core/files.hpp"

namespace vnk::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path make_scratch_dir() {
  std::error_code ec;
  // With the error code passed, a missing /dev/shm answers false instead of throwing, and the
  // system's temporary folder is used.
  const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string that
  // ends with them.
  std::string pattern = (base / "vnk-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder in " + base.string());
  return pattern;
}

}  // namespace

const fs::path& scratch_dir() {
  static const fs::path dir = [] {
    fs::path made = make_scratch_dir();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch_dir(), ec);
    });
    return made;
  }();
  return dir;
}

fs::path scratch_file(std::string_view name, const std::uint8_t* data, std::size_t size) {
  fs::path file = scratch_dir() / std::string(name);
  if (auto made = core::create_dirs(file.parent_path()); !made) throw std::runtime_error(made.error());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto written = core::write_file(file, bytes); !written) throw std::runtime_error(written.error());
  return file;
}

void clear_scratch_dir() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch_dir(), ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace vnk::fuzz
