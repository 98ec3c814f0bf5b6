// A set of 64-bit keys in one open-addressed table (linear probing), filled to at most 7/8
// before it doubles: one allocation for a whole scan instead of one node per key.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace vnk::assets {

class KeySet {
 public:
  explicit KeySet(std::size_t room) : slots_(std::bit_ceil(room + room / 7 + 1)) {}

  // True when the key was not in the set yet.
  bool insert(std::uint64_t key) {
    if (key == 0) return !std::exchange(has_zero_, true);
    if (8 * (size_ + 1) > 7 * slots_.size()) grow();
    if (!place(slots_, key)) return false;
    ++size_;
    return true;
  }

 private:
  static bool place(std::vector<std::uint64_t>& slots, std::uint64_t key) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = (key * 0x9E3779B97F4A7C15ULL) >> 20 & mask;; i = (i + 1) & mask) {
      if (slots[i] == key) return false;
      if (slots[i] == 0) {
        slots[i] = key;
        return true;
      }
    }
  }
  void grow() {
    std::vector<std::uint64_t> bigger(2 * slots_.size());
    for (std::uint64_t k : slots_)
      if (k) place(bigger, k);
    slots_.swap(bigger);
  }

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
  bool has_zero_ = false;
};

}  // namespace vnk::assets
