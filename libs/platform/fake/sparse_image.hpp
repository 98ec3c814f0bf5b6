// A sparse address space for fake processes: mapped ranges read as zero until written;
// ranges can be made unreadable or made to stop a read short.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace vnk::platform {

class SparseImage {
 public:
  // Makes [base, base + size) readable.
  void map(std::uint64_t base, std::uint64_t size) {
    if (size == 0) return;
    std::uint64_t lo = base, hi = base + size;
    auto it = mapped_.upper_bound(lo);
    if (it != mapped_.begin() && std::prev(it)->second >= lo) --it;
    while (it != mapped_.end() && it->first <= hi) {
      lo = std::min(lo, it->first);
      hi = std::max(hi, it->second);
      it = mapped_.erase(it);
    }
    mapped_.emplace(lo, hi);
  }
  // Writes the bytes at `address`, mapping them.
  void write(std::uint64_t address, std::span<const std::uint8_t> bytes) {
    map(address, bytes.size());
    for (std::size_t done = 0; done < bytes.size();) {
      const std::uint64_t at = address + done;
      auto& page = pages_[at / kPage];
      if (page.empty()) page.resize(kPage);
      const std::size_t off = at % kPage;
      const std::size_t n = std::min<std::size_t>(kPage - off, bytes.size() - done);
      std::memcpy(page.data() + off, bytes.data() + done, n);
      done += n;
    }
  }
  void write(std::uint64_t address, std::string_view bytes) {
    write(address, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // A read touching [base, base + size) fails and copies nothing.
  void make_unreadable(std::uint64_t base, std::uint64_t size) { unreadable_.push_back({base, base + size}); }
  // A read touching [base, base + size) copies the bytes before it and fails.
  void make_short(std::uint64_t base, std::uint64_t size) { short_.push_back({base, base + size}); }

  bool read(std::uint64_t address, std::span<std::uint8_t> out) const {
    if (out.empty()) return true;
    if (address > UINT64_MAX - out.size()) return false;
    const std::uint64_t end = address + out.size();
    if (!covered(address, end)) return false;
    for (const auto& r : unreadable_) {
      if (r.lo < end && address < r.hi) return false;
    }
    std::uint64_t stop = end;
    for (const auto& r : short_) {
      if (r.lo < end && address < r.hi) stop = std::min(stop, std::max(r.lo, address));
    }
    copy(address, out.first(stop - address));
    return stop == end;
  }

 private:
  static constexpr std::uint64_t kPage = 4096;
  struct Range {
    std::uint64_t lo, hi;
  };

  bool covered(std::uint64_t lo, std::uint64_t hi) const {
    auto it = mapped_.upper_bound(lo);
    if (it == mapped_.begin()) return false;
    --it;
    return it->first <= lo && hi <= it->second;  // mapped ranges are merged
  }
  void copy(std::uint64_t address, std::span<std::uint8_t> out) const {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    const std::uint64_t end = address + out.size();
    for (auto it = pages_.lower_bound(address / kPage); it != pages_.end() && it->first * kPage < end; ++it) {
      const std::uint64_t page_lo = it->first * kPage;
      const std::uint64_t lo = std::max(page_lo, address);
      const std::uint64_t hi = std::min(page_lo + kPage, end);
      std::memcpy(out.data() + (lo - address), it->second.data() + (lo - page_lo), hi - lo);
    }
  }

  std::map<std::uint64_t, std::uint64_t> mapped_;  // start → end, merged, disjoint
  std::map<std::uint64_t, std::vector<std::uint8_t>> pages_;
  std::vector<Range> unreadable_;
  std::vector<Range> short_;
};

}  // namespace vnk::platform
