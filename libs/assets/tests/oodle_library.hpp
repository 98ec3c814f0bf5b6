// The test Oodle library, loaded once for the tests that decode Oodle blocks.
#pragma once

#include <memory>

#include "blocks.hpp"
#include "support/game_data_tree.hpp"
#include "vnk/platform/dynamic_library.hpp"

namespace vnk::assets::testing {

inline OodleDecompressFn test_oodle() {
  static std::unique_ptr<platform::LoadedLibrary> lib = [] {
    auto l = platform::system_dynamic_library().load(vnk::test::test_oodle_library());
    return l ? std::move(*l) : nullptr;
  }();
  if (!lib) return nullptr;
  auto fn = lib->symbol("OodleLZ_Decompress");
  return fn ? reinterpret_cast<OodleDecompressFn>(*fn) : nullptr;
}

}  // namespace vnk::assets::testing
