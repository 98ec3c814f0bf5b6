// Libraries for tests: named files with their exported symbols, loads and releases counted.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "vnk/platform/dynamic_library.hpp"

namespace vnk::platform {

class FakeDynamicLibrary final : public DynamicLibrary {
 public:
  struct Library {
    std::map<std::string, void*, std::less<>> symbols;
    std::uint32_t missing_symbol_code = 127;
  };
  // Libraries by path; a path not listed fails to load with `load_error_code`.
  std::map<std::filesystem::path, Library> libraries;
  std::uint32_t load_error_code = 126;
  // Libraries loaded and not yet released.
  std::shared_ptr<std::atomic<int>> open = std::make_shared<std::atomic<int>>(0);
  mutable int loads = 0;

  std::expected<std::unique_ptr<LoadedLibrary>, std::uint32_t> load(const std::filesystem::path& path) const override {
    ++loads;
    auto it = libraries.find(path);
    if (it == libraries.end()) return std::unexpected(load_error_code);
    return std::make_unique<Loaded>(it->second, open);
  }

 private:
  class Loaded final : public LoadedLibrary {
   public:
    Loaded(Library lib, std::shared_ptr<std::atomic<int>> open) : lib_(std::move(lib)), open_(std::move(open)) { ++*open_; }
    ~Loaded() override { --*open_; }
    std::expected<void*, std::uint32_t> symbol(std::string_view name) const override {
      auto it = lib_.symbols.find(name);
      if (it == lib_.symbols.end()) return std::unexpected(lib_.missing_symbol_code);
      return it->second;
    }

   private:
    Library lib_;
    std::shared_ptr<std::atomic<int>> open_;
  };
};

}  // namespace vnk::platform
