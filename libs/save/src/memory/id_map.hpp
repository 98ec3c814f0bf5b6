// A map keyed by 64-bit ids in two flat arrays: the entries in the order they were added, and
// an open-addressed table of positions into them. No node per entry, so a map of tens of
// thousands of players takes a handful of allocations, and a lookup touches two cache lines.
// Iteration follows the order of adding. Adding may move the entries: pointers from `find`
// hold until the next addition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vnk::save {

template <class V>
class IdMap {
 public:
  using value_type = std::pair<std::int64_t, V>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  IdMap() = default;
  IdMap(std::initializer_list<value_type> entries) {
    reserve(entries.size());
    for (const value_type& e : entries) try_emplace(e.first, e.second);
  }

  void reserve(std::size_t n) {
    entries_.reserve(n);
    if (slots_for(n) > slots_.size()) rehash(slots_for(n));
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  const_iterator begin() const { return entries_.data(); }
  const_iterator end() const { return entries_.data() + entries_.size(); }
  iterator begin() { return entries_.data(); }
  iterator end() { return entries_.data() + entries_.size(); }

  const_iterator find(std::int64_t id) const {
    const std::uint32_t* slot = slot_of(id);
    return slot != nullptr && *slot != 0 ? begin() + (*slot - 1) : end();
  }
  iterator find(std::int64_t id) {
    const std::uint32_t* slot = slot_of(id);
    return slot != nullptr && *slot != 0 ? begin() + (*slot - 1) : end();
  }
  bool contains(std::int64_t id) const { return find(id) != end(); }

  // Adds the entry unless the id is there; the entry and whether it was added.
  std::pair<iterator, bool> try_emplace(std::int64_t id, V value) {
    if (slots_for(entries_.size() + 1) > slots_.size()) rehash(slots_for(entries_.size() + 1));
    std::uint32_t* slot = const_cast<std::uint32_t*>(slot_of(id));
    if (*slot != 0) return {begin() + (*slot - 1), false};
    entries_.emplace_back(id, std::move(value));
    *slot = static_cast<std::uint32_t>(entries_.size());
    return {end() - 1, true};
  }
  void insert_or_assign(std::int64_t id, V value) {
    auto [at, added] = try_emplace(id, value);
    if (!added) at->second = std::move(value);
  }
  V& operator[](std::int64_t id) { return try_emplace(id, V{}).first->second; }

  friend bool operator==(const IdMap& a, const IdMap& b) {
    if (a.size() != b.size()) return false;
    for (const value_type& e : a) {
      const_iterator other = b.find(e.first);
      if (other == b.end() || !(other->second == e.second)) return false;
    }
    return true;
  }

 private:
  // At most half the slots are used.
  static std::size_t slots_for(std::size_t n) {
    std::size_t slots = 16;
    while (slots < 2 * n) slots *= 2;
    return slots;
  }
  std::size_t home(std::int64_t id) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  // The slot holding `id`, else the empty slot where it would go; null for an empty table.
  const std::uint32_t* slot_of(std::int64_t id) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home(id);; at = (at + 1) & mask) {
      const std::uint32_t s = slots_[at];
      if (s == 0 || entries_[s - 1].first == id) return &slots_[at];
    }
  }
  void rehash(std::size_t slots) {
    slots_.assign(slots, 0);
    shift_ = 64;
    for (std::size_t n = slots; n > 1; n /= 2) --shift_;
    const std::size_t mask = slots - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t at = home(entries_[i].first);
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::vector<value_type> entries_;
  std::vector<std::uint32_t> slots_;
  unsigned shift_ = 64;
};

}  // namespace vnk::save
