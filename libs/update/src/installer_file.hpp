// The installer's private file, as each system holds it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "vnk/update/updater.hpp"

namespace vnk::update {

struct InstallerFile::Impl {
  std::filesystem::path folder;
  std::filesystem::path file;
  std::intptr_t handle = -1;  // the descriptor (Linux) or the HANDLE (Windows) of the file; -1: none
  std::uint64_t size = 0;     // bytes written so far
  bool kept = false;
  // Closes the file and, unless kept, removes it and its folder.
  ~Impl();
};

}  // namespace vnk::update
