// Huffman-coded long strings of a t3db blob: the code tree stands at the start of the blob.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "t3db/bytes.hpp"
#include "vnk/save/error.hpp"

namespace vnk::save {

// The reachable nodes of the tree. Entry 2i + b is the entry of node i for bit b:
// kHuffmanLeaf | byte for a leaf, else the child node's index.
struct HuffmanTree {
  static constexpr std::uint32_t kHuffmanLeaf = 0x10000;
  std::vector<std::uint32_t> entries;
  std::size_t tree_bytes() const { return entries.size() * 2; }
};

// Walks the tree from node 0; a reachable node outside the blob fails.
std::expected<HuffmanTree, SaveError> build_huffman_tree(ByteView blob);

// The `n` bytes coded from blob byte `start` on, most significant bit first.
std::expected<std::string, SaveError> huffman_bytes(const HuffmanTree& tree, ByteView blob, std::uint64_t start,
                                                    std::uint32_t n);
// The string whose length prefix stands at `offset` of the blob, as UTF-8 text.
std::expected<std::string, SaveError> decode_huffman_string(const HuffmanTree& tree, ByteView blob,
                                                            std::uint64_t offset, std::uint32_t prefix_size);

}  // namespace vnk::save
