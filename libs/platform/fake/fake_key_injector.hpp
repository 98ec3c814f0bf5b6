// Key presses recorded; each runs `on_tap` (a test routes F24 to its hot keys there).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "vnk/platform/key_injector.hpp"

namespace vnk::platform {

class FakeKeyInjector final : public KeyInjector {
 public:
  std::function<bool(std::uint32_t)> on_tap;
  bool tap(std::uint32_t vk) override {
    {
      std::lock_guard l(m_);
      taps_.push_back(vk);
    }
    return on_tap ? on_tap(vk) : true;
  }
  std::vector<std::uint32_t> taps() const {
    std::lock_guard l(m_);
    return taps_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::uint32_t> taps_;
};

}  // namespace vnk::platform
