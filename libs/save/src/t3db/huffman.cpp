/*
 * Turns the code tree at the start of a blob into a flat table and uses it to decode strings bit
 * by bit. build_huffman_tree must run first; its table is then passed with the same blob to
 * decode_huffman_string, which reads a length prefix, has huffman_bytes decode that many bytes and
 * converts them to text.
 */
#include "t3db/huffman.hpp"

#include <algorithm>

#include "t3db/bits.hpp"
#include "error_texts.hpp"

namespace vnk::save {

std::expected<HuffmanTree, SaveError> build_huffman_tree(ByteView blob) {
  if (blob.size() < 4) return std::unexpected(texts::huffman_blob_too_short());
  const std::size_t node_count = blob.size() / 4;
  // A child index is built from two bytes and so is at most 65535, which is why 65536 marks are
  // enough for a blob of any size.
  std::vector<bool> visited(std::min<std::size_t>(node_count, 65536), false);
  std::vector<std::size_t> stack{0};
  std::size_t highest = 0;
  while (!stack.empty()) {
    const std::size_t i = stack.back();
    stack.pop_back();
    if (i >= node_count) return std::unexpected(texts::huffman_node_beyond_blob(i, node_count));
    // A node reached a second time is not expanded again, so links that form a loop still let the
    // walk end.
    if (visited[i]) continue;
    visited[i] = true;
    highest = std::max(highest, i);
    for (std::size_t b = 0; b < 2; ++b) {
      const std::uint8_t first = blob[4 * i + 2 * b];
      const std::uint8_t second = blob[4 * i + 2 * b + 1];
      // Each node is 4 bytes, a pair per bit. A pair with a non-zero first byte is a child index:
      // 02 01 gives 2 + 256 * 1 = 258. A zero first byte marks a leaf: 00 41 stands for the byte
      // 0x41.
      if (first != 0) stack.push_back(first + 256u * second);
    }
  }
  HuffmanTree tree;
  // The table runs up to the highest reachable node, so nodes in between that were not reached get
  // entries too; decoding never arrives at them.
  tree.entries.resize(2 * (highest + 1));
  for (std::size_t i = 0; i <= highest; ++i) {
    for (std::size_t b = 0; b < 2; ++b) {
      const std::uint8_t first = blob[4 * i + 2 * b];
      const std::uint8_t second = blob[4 * i + 2 * b + 1];
      tree.entries[2 * i + b] = first == 0 ? HuffmanTree::kHuffmanLeaf | second : first + 256u * second;
    }
  }
  return tree;
}

std::expected<std::string, SaveError> huffman_bytes(const HuffmanTree& tree, ByteView blob, std::uint64_t start,
                                                    std::uint32_t n) {
  std::string out;
  out.reserve(n);
  std::uint64_t pos = start;
  int bit = 7;
  std::uint32_t node = 0;
  while (out.size() < n) {
    if (pos >= blob.size()) return std::unexpected(texts::huffman_stream_beyond_blob(pos));
    const unsigned b = (blob[pos] >> bit) & 1;
    if (bit == 0) {
      bit = 7;
      ++pos;
    } else {
      --bit;
    }
    // There is no bounds test here: this relies on a tree from build_huffman_tree, where each
    // child that can be reached has its entry.
    const std::uint32_t e = tree.entries[2 * static_cast<std::size_t>(node) + b];
    if (e & HuffmanTree::kHuffmanLeaf) {
      out.push_back(static_cast<char>(e & 0xFF));
      node = 0;
    } else {
      node = e;
    }
  }
  return out;
}

std::expected<std::string, SaveError> decode_huffman_string(const HuffmanTree& tree, ByteView blob,
                                                            std::uint64_t offset, std::uint32_t prefix_size) {
  auto n = read_long_string_len(blob, offset, prefix_size);
  if (!n) return std::unexpected(n.error());
  // The coded bits start right after the prefix, and the length counts decoded bytes, not the
  // bytes they take up in the blob.
  auto raw = huffman_bytes(tree, blob, offset + prefix_size, *n);
  if (!raw) return std::unexpected(raw.error());
  return utf8_text(*raw);
}

}  // namespace vnk::save
