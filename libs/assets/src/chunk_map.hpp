// Chunk locations by GUID in one open-addressed table (linear probing, at most 3/4 full before
// it doubles): a whole scan's chunks without a node allocated for each.
#pragma once

#include <cstdint>
#include <vector>

#include "guid.hpp"

namespace vnk::assets {

// Where a chunk's stored bytes lie.
struct ChunkLocation {
  std::uint32_t catalog_id = 0;  // persistentIndex of an install chunk of layout.toc
  std::uint32_t offset = 0;
  std::uint32_t cas_size = 0;
  std::uint16_t cas_num = 0;
  bool is_patch = false;
  friend bool operator==(const ChunkLocation&, const ChunkLocation&) = default;
};

class ChunkMap {
 public:
  // Nothing when the GUID has no location.
  const ChunkLocation* find(const Guid& guid) const;
  bool contains(const Guid& guid) const { return find(guid) != nullptr; }
  // Throws std::out_of_range when the GUID has no location.
  const ChunkLocation& at(const Guid& guid) const;
  void insert_or_assign(const Guid& guid, const ChunkLocation& loc);
  // Room for `n` locations in all without the table growing.
  void reserve(std::size_t n);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Slot {
    Guid guid{};
    ChunkLocation loc{};
    bool used = false;
  };
  std::size_t home(const Guid& guid) const;
  void rehash(std::size_t slot_count);

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace vnk::assets
