/*
 * Serialises test inputs into byte strings, from single numbers up to whole toc, bundle and
 * manifest files. Larger writers nest the results of smaller ones: values become containers, and
 * containers become a toc body that may get a signed header. Offsets and counts are worked out
 * before the bytes they describe are appended, so a change to a header or row size must be carried
 * into the matching offset sums. The functions share no mutable state, and equal arguments give
 * equal bytes.
 */
#include "support/frostbite_writer.hpp"

#include <deque>
#include <map>
#include <stdexcept>

#include <zlib.h>
#include <zstd.h>

namespace vnk::test {

Guid16 test_guid(std::uint32_t seed) {
  Guid16 g;
  // The sum wraps in 32 bits, so the largest seed starts from x = 0 and yields zero bytes
  // throughout; setting the low bit of g[0] below still keeps that GUID from being all zero.
  std::uint64_t x = 0x9E3779B97F4A7C15ULL * (seed + 1);
  for (auto& b : g) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    b = static_cast<std::uint8_t>(x >> 56);
  }
  g[0] |= 1;
  return g;
}

// Bytes above `width` are dropped, and `width` may be at most 8, since a larger shift is
// undefined. 0x1007 in 4 bytes gives 07 10 00 00.
void put_le(std::string& out, std::uint64_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_be(std::string& out, std::uint64_t v, unsigned width) {
  for (unsigned i = width; i-- > 0;) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string block_header(std::uint32_t decompressed, std::uint8_t type, std::uint32_t compressed,
                         std::uint8_t flag_nibble) {
  std::string h(1, '\0');
  put_be(h, decompressed, 3);
  h.push_back(static_cast<char>(type));
  // The compressed size has 20 bits, split over this low nibble and the two bytes after it:
  // 0x12345 with flag nibble 7 gives 71 23 45.
  h.push_back(static_cast<char>((flag_nibble << 4) | ((compressed >> 16) & 0x0F)));
  put_be(h, compressed & 0xFFFF, 2);
  return h;
}

std::string test_oodle_payload(std::string_view plain, OodleReply reply) {
  // The leading reply byte makes the payload one byte longer than the plain text, and it is not
  // XORed: "A" (0x41) becomes 00 1B.
  std::string p(1, static_cast<char>(reply));
  for (char c : plain) p.push_back(static_cast<char>(c ^ kTestOodleXor));
  return p;
}

std::string encode_block(std::string_view plain, BlockCoding coding, OodleReply reply) {
  auto n = static_cast<std::uint32_t>(plain.size());
  switch (coding) {
    case BlockCoding::Stored: return block_header(n, 0, n) + std::string(plain);
    case BlockCoding::Zlib: {
      // `len` goes in as the buffer's capacity and comes out as the bytes used, so the string is
      // cut to it before its size enters the block header.
      uLongf len = compressBound(plain.size());
      std::string z(len, '\0');
      compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 6);
      z.resize(len);
      return block_header(n, 2, static_cast<std::uint32_t>(z.size())) + z;
    }
    case BlockCoding::Zstd: {
      std::string z(ZSTD_compressBound(plain.size()), '\0');
      std::size_t len = ZSTD_compress(z.data(), z.size(), plain.data(), plain.size(), 3);
      if (ZSTD_isError(len)) throw std::runtime_error("zstd");
      z.resize(len);
      return block_header(n, 15, static_cast<std::uint32_t>(z.size())) + z;
    }
    case BlockCoding::Oodle: {
      std::string p = test_oodle_payload(plain, reply);
      return block_header(n, 17, static_cast<std::uint32_t>(p.size())) + p;
    }
  }
  return {};
}

std::string encode_blocks(std::string_view plain, BlockCoding coding, std::size_t block_size) {
  std::string out;
  // Empty input yields no block at all, and `block_size` must not be zero or the loop would never
  // advance. 0x10001 bytes at the default size give blocks of 0x10000 and 1.
  for (std::size_t pos = 0; pos < plain.size(); pos += block_size)
    out += encode_block(plain.substr(pos, block_size), coding);
  return out;
}

std::string signed_file(std::string_view body) {
  // The explicit length is needed because the magic starts with a NUL, which would otherwise end
  // the literal at once.
  std::string f("\x00\xD1\xCE\x01", 4);
  f.append(552, '\x5C');
  f.append(body);
  return f;
}

std::string varint(std::uint64_t v) {
  std::string out;
  // The body runs at least once, so 0 still takes one byte. 300 leaves 0x2C with the continuation
  // bit, then 2: AC 02.
  do {
    std::uint8_t b = v & 0x7F;
    v >>= 7;
    out.push_back(static_cast<char>(v ? b | 0x80 : b));
  } while (v);
  return out;
}

std::string db_value(std::uint8_t type, std::string_view name, std::string_view payload) {
  std::string out;
  if (name.empty()) {
    out.push_back(static_cast<char>(type | 0x80));
  } else {
    out.push_back(static_cast<char>(type));
    out.append(name);
    out.push_back('\0');
  }
  out.append(payload);
  return out;
}

namespace {

std::string container(std::uint8_t type, std::string_view name, const std::vector<std::string>& children) {
  std::string content;
  for (const auto& c : children) content += c;
  // The closing NUL is part of the content and is counted in its length, so an unnamed empty list
  // is 81 01 00.
  content.push_back('\0');
  return db_value(type, name, varint(content.size()) + content);
}

}  // namespace

std::string db_string(std::string_view name, std::string_view text) {
  std::string t(text);
  t.push_back('\0');
  return db_value(7, name, varint(t.size()) + t);
}
std::string db_int32(std::string_view name, std::int32_t v) {
  std::string p;
  put_le(p, static_cast<std::uint32_t>(v), 4);
  return db_value(8, name, p);
}
std::string db_list(std::string_view name, const std::vector<std::string>& children) {
  return container(1, name, children);
}
std::string db_object(std::string_view name, const std::vector<std::string>& fields) {
  return container(2, name, fields);
}

std::string layout_toc(const std::vector<std::pair<std::int32_t, std::string>>& install_chunks, bool signed_header) {
  std::vector<std::string> chunks;
  for (const auto& [index, bundle] : install_chunks)
    chunks.push_back(db_object("", {db_string("name", bundle + "_chunk"), db_int32("persistentIndex", index),
                                    db_string("installBundle", bundle)}));
  std::string body = db_object("", {db_int32("version", 3), db_object("installManifest", {db_list("installChunks", chunks)})});
  return signed_header ? signed_file(body) : body;
}

std::string cas_bundle(const std::vector<CasSpot>& items) {
  std::string flags, data;
  const CasSpot* last = nullptr;
  for (const auto& it : items) {
    // An item in the same archive as the one before it gets flag 01 and only offset and size, 8
    // bytes; otherwise flag 81 announces 8 more bytes naming the archive. The first item has no
    // predecessor and so names its own.
    bool same = last && last->catalog_id == it.catalog_id && last->cas_num == it.cas_num && last->is_patch == it.is_patch;
    flags.push_back(same ? '\x01' : '\x81');
    if (!same) {
      put_be(data, it.is_patch ? 1 : 0, 2);
      put_be(data, it.catalog_id, 4);
      put_be(data, it.cas_num, 2);
    }
    put_be(data, it.offset, 4);
    put_be(data, it.size, 4);
    last = &it;
  }
  std::string r(8, '\0');
  // The header is 8 + 12 + 16 = 36 bytes, so the flags start at 36 and the data right after them,
  // at 38 for two items. Both offsets count from the start of the record.
  put_be(r, 36, 4);
  put_be(r, flags.size(), 4);
  put_be(r, 36 + flags.size(), 4);
  r.append(16, '\0');
  return r + flags + data;
}

std::string binary_sb(const std::vector<std::pair<std::string, std::uint32_t>>& ebx) {
  const std::uint32_t total = static_cast<std::uint32_t>(ebx.size()) + 1;  // one more asset that is no EBX
  std::string strings;
  std::string table;
  for (const auto& [name, size] : ebx) {
    // Name offsets count from the start of the string area, not of the file.
    put_le(table, strings.size(), 4);
    put_le(table, size, 4);
    strings += name;
    strings.push_back('\0');
  }
  std::string sb;
  put_le(sb, 0x9D798ED6, 4);
  put_le(sb, total, 4);
  put_le(sb, ebx.size(), 4);
  sb.append(8, '\0');
  // The string area's offset counts from the magic: 0x20 header bytes, 20 filler bytes per asset,
  // then 8 per EBX row. One EBX asset makes total 2 and the offset 32 + 40 + 8 = 80. The extra
  // asset has filler but no row.
  put_le(sb, 0x20 + 20 * total + table.size(), 4);
  sb.append(8, '\0');
  sb.append(20 * total, '\x11');
  return sb + table + strings;
}

std::string collector_ebx(std::string_view superbundle, const Guid16& manifest_id, std::uint32_t fixup_size,
                          std::uint32_t data_size) {
  std::string inst(0x28, '\0');
  put_le(inst, superbundle.empty() ? 0 : 0x20, 8);  // name at 0x48, counted from this field at 0x28
  inst.append(reinterpret_cast<const char*>(manifest_id.data()), 16);
  put_le(inst, fixup_size, 4);
  put_le(inst, data_size, 4);
  inst += superbundle;
  inst.push_back('\0');
  std::string efix(16, '\x22');
  put_le(efix, 0, 4);  // n1
  put_le(efix, 0, 4);  // n2
  put_le(efix, 1, 4);  // exportedCount
  put_le(efix, 0, 4);  // instance 0 at offset 0
  std::string f = "RIFF";
  put_le(f, 0, 4);
  f += std::string("EBX\0", 4);
  f += "EBXD";
  put_le(f, 12 + inst.size(), 4);  // header at 12, data at 20, payload at 32
  f.append(12, '\0');
  f += inst;
  // The next chunk must start at an even offset. The pad byte is not counted in the EBXD size
  // written above: a 4-character name gives 77 instance bytes, size 89, and a pad at 109.
  if (f.size() % 2) f.push_back('\0');
  f += "EFIX";
  put_le(f, efix.size(), 4);
  f += efix;
  return f;
}

std::string manifest(const std::vector<ManifestRow>& rows) {
  std::vector<Guid16> guids;
  std::map<Guid16, std::uint32_t> guid_index;
  std::string table;
  for (const auto& r : rows) {
    Guid16 g = r.chunk.value_or(Guid16{});
    // Rows with the same GUID share one table entry: emplace keeps the earlier index, and the GUID
    // is stored only when it is new. Rows without a chunk all share a single all-zero entry.
    auto [it, added] = guid_index.emplace(g, static_cast<std::uint32_t>(guids.size()));
    if (added) guids.push_back(g);
    put_le(table, r.key, 8);
    for (std::uint32_t v : {r.range_start, r.range_end, r.logical_offset, r.logical_size, it->second}) put_le(table, v, 4);
  }
  std::string m(0x0C, '\0');
  put_le(m, rows.size(), 4);
  put_le(m, 56, 4);
  m.append(0x30 - m.size(), '\0');
  // The GUID table follows the 56-byte header and the rows of 8 + 5 * 4 = 28 bytes, so for two
  // rows it starts at 112.
  put_le(m, 56 + table.size(), 8);
  m += table;
  for (const auto& g : guids) m.append(reinterpret_cast<const char*>(g.data()), 16);
  return m;
}

}  // namespace vnk::test

namespace vnk::test {
namespace {

// A Huffman-shaped table over the characters of the names: node values in pairs, internal
// nodes numbered in creation order so the root is the last (count / 2 - 1).
struct NameCode {
  std::vector<std::uint32_t> nodes;
  std::map<char, std::vector<bool>> codes;

  explicit NameCode(const std::vector<TocBundleRow>& bundles) {
    // NUL is entered up front because every name is coded with its terminator, even when there are
    // no bundles.
    std::map<char, bool> used{{'\0', true}};
    for (const auto& b : bundles)
      for (char c : b.name) used[c] = true;
    std::deque<std::uint32_t> items;
    // A leaf has the top bit set and the inverted character in its low byte: 'a' (0x61) becomes
    // 0x8000009E. Internal nodes are plain pair numbers, so the top bit tells them apart.
    for (const auto& [c, _] : used) items.push_back(0x80000000u | static_cast<std::uint8_t>(~static_cast<unsigned char>(c)));
    // A tree needs one pair to have a root, so a lone NUL is doubled; walk keeps the first code, a
    // single 0 bit.
    if (items.size() == 1) items.push_back(items.front());
    // Pairs are taken from the front and their parent goes to the back, without regard to
    // frequency. For NUL, a, b: pair 0 is (NUL, a) and pair 1, the root, is (b, pair 0), giving b
    // = 0, NUL = 10, a = 11.
    while (items.size() > 1) {
      std::uint32_t a = items.front();
      items.pop_front();
      std::uint32_t b = items.front();
      items.pop_front();
      items.push_back(static_cast<std::uint32_t>(nodes.size() / 2));
      nodes.push_back(a);
      nodes.push_back(b);
    }
    walk(static_cast<std::uint32_t>(nodes.size() / 2 - 1), {});
  }
  void walk(std::uint32_t node, std::vector<bool> path) {
    for (unsigned bit = 0; bit < 2; ++bit) {
      std::uint32_t v = nodes[2 * node + bit];
      path.push_back(bit);
      if (v & 0x80000000u)
        codes.emplace(static_cast<char>(~v & 0xFF), path);
      else
        walk(v, path);
      path.pop_back();
    }
  }
};

}  // namespace

std::string binary_toc(const std::vector<TocChunkRow>& chunks, const std::vector<TocBundleRow>& bundles,
                       bool signed_header) {
  NameCode code(bundles);
  std::vector<bool> bits;
  std::vector<std::uint32_t> starts;
  for (const auto& b : bundles) {
    starts.push_back(static_cast<std::uint32_t>(bits.size()));
    for (char c : b.name + std::string(1, '\0'))
      for (bool bit : code.codes.at(c)) bits.push_back(bit);
  }
  std::vector<std::uint32_t> words((bits.size() + 31) / 32);
  // Bits fill each word from its least significant end: bit 33 sets value 2 in word 1. The words
  // themselves are written big-endian later.
  for (std::size_t p = 0; p < bits.size(); ++p)
    if (bits[p]) words[p / 32] |= 1u << (p % 32);

  // Offsets count from the start of the body, without the signed header, and begin after 15 header
  // words of 4 bytes. The appends below must keep this order. One bundle and two chunks put the
  // GUIDs at 76, the chunk data at 116 and the nodes at 148.
  const std::uint64_t bundle_table = 60, guid_table = bundle_table + 16 * bundles.size();
  const std::uint64_t chunk_data = guid_table + 20 * chunks.size(), node_table = chunk_data + 16 * chunks.size();
  const std::uint64_t bit_table = node_table + 4 * code.nodes.size(), records = bit_table + 4 * words.size();
  std::string body;
  for (std::uint64_t v : {std::uint64_t{0x3C}, bundle_table, std::uint64_t{bundles.size()}, std::uint64_t{0}, guid_table,
                          std::uint64_t{chunks.size()}, chunk_data, std::uint64_t{0}, bit_table, std::uint64_t{0},
                          std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{words.size()}, std::uint64_t{code.nodes.size()},
                          node_table})
    put_be(body, v, 4);
  std::uint64_t record_at = records;
  for (std::size_t i = 0; i < bundles.size(); ++i) {
    put_be(body, starts[i], 4);
    // The flags share the field with the size, so a record must stay below 2^30 bytes.
    put_be(body, bundles[i].record.size() | bundles[i].size_flags, 4);
    put_be(body, record_at, 8);
    record_at += bundles[i].record.size();
  }
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    for (std::size_t k = 16; k-- > 0;) body.push_back(static_cast<char>(chunks[i].guid[k]));
    // The low bits hold the chunk's index times 4, which is also its 16-byte entry's offset in
    // 4-byte words: chunk 2 gives 0x80000008.
    put_be(body, 0x80000000u | (i << 2), 4);
  }
  for (const auto& c : chunks) {
    put_be(body, c.spot.is_patch ? 1 : 0, 2);
    put_be(body, c.spot.catalog_id, 4);
    put_be(body, c.spot.cas_num, 2);
    put_be(body, c.spot.offset, 4);
    put_be(body, c.spot.size, 4);
  }
  for (std::uint32_t n : code.nodes) put_be(body, n, 4);
  for (std::uint32_t w : words) put_be(body, w, 4);
  for (const auto& b : bundles) body += b.record;
  return signed_header ? signed_file(body) : body;
}

}  // namespace vnk::test
