/*
 * Builds a t3db database image in memory, either from typed rows or from tables given byte for
 * byte. Typed rows first become raw tables through build_table, which packs the cells into records
 * and collects long texts in the table's blob. table_bytes then serialises a raw table, and
 * database_bytes puts the header and index in front of the joined tables. A checksum is computed
 * over bytes already in the output, so a field must be written before the checksum that covers it.
 * Explicit lengths and counts in a raw table are written as given, without being compared with the
 * data.
 */
#include "support/t3db_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <queue>
#include <stdexcept>

#include <fmt/format.h>

namespace vnk::test {

// Starts from all ones, feeds the highest bit first and applies no final inversion, so empty input
// gives 0xFFFFFFFF.
std::uint32_t crc32_mpeg2_bitwise(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= static_cast<std::uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Overwrites bytes that must already exist; the string is not grown. 0x1234 is stored as 34 12.
void put_u16le(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

void put_u32le(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void append_u32le(std::string& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  put_u32le(out, out.size() - 4, v);
}

namespace {

// Index entries and field descriptors have a fixed size, so a longer name is cut to four bytes and
// a shorter one is padded with zero bytes.
void append_name(std::string& out, const std::string& name) {
  std::string n = name.substr(0, 4);
  n.resize(4, '\0');
  out += n;
}

}  // namespace

// The header is 36 bytes: 32 covered by the header CRC, then that CRC itself. Bytes not set here
// stay zero.
std::string table_bytes(const RawTable& t) {
  std::string out(36, '\0');
  put_u32le(out, 0, t.flags);
  put_u32le(out, 4, t.record_size);
  put_u32le(out, 8, t.used_bits);
  // A length set by the caller wins over the real blob size, which lets a test declare a blob that
  // does not match its bytes.
  put_u32le(out, 12, t.blob_len.value_or(static_cast<std::uint32_t>(t.blob.size())));
  put_u16le(out, 16, t.n_rec);
  put_u16le(out, 18, t.n_valid);
  out[24] = static_cast<char>(t.field_count.value_or(static_cast<std::uint8_t>(t.fields.size())));
  put_u32le(out, 32, crc32_mpeg2_bitwise(std::string_view(out).substr(0, 32)));
  for (const FieldDef& f : t.fields) {
    append_u32le(out, f.type);
    append_u32le(out, f.bit_offset);
    append_name(out, f.short_name);
    append_u32le(out, f.depth);
  }
  out += t.records;
  out += t.blob;
  out += t.trailer;
  // Covers everything after the header: descriptors, records, blob and trailer. The argument is
  // computed before the append changes `out`.
  append_u32le(out, crc32_mpeg2_bitwise(std::string_view(out).substr(36)));
  return out;
}

std::string database_bytes(const std::vector<IndexEntry>& index, std::string_view table_data) {
  std::string out(24, '\0');
  put_u32le(out, 0, 0x08004244u);
  // The total size: 24 header bytes, 4 for the index CRC, 8 per index entry, and the tables. Two
  // tables give 44 bytes before the table data.
  put_u32le(out, 8, static_cast<std::uint32_t>(28 + 8 * index.size() + table_data.size()));
  put_u32le(out, 16, static_cast<std::uint32_t>(index.size()));
  put_u32le(out, 20, crc32_mpeg2_bitwise(std::string_view(out).substr(0, 20)));
  for (const IndexEntry& e : index) {
    append_name(out, e.short_name);
    append_u32le(out, e.offset);
  }
  // Starts at byte 24, so it covers the index entries and not the header, which has its own CRC at
  // byte 20.
  append_u32le(out, crc32_mpeg2_bitwise(std::string_view(out).substr(24)));
  out += table_data;
  return out;
}

std::string database_bytes(const std::vector<RawTable>& tables) {
  std::vector<IndexEntry> index;
  std::string data;
  for (const RawTable& t : tables) {
    // The offset is taken before the table is appended and counts from the start of the table
    // data, so the first table is at 0.
    index.push_back({t.short_name, static_cast<std::uint32_t>(data.size())});
    data += table_bytes(t);
  }
  return database_bytes(index, data);
}

// ---- Typed tables ----

namespace {

// Bits are placed least significant first: bit k of the value goes to bit (at + k).
void put_bits(std::string& rec, std::uint64_t at, std::uint32_t width, std::uint64_t value) {
  // Bits are only set, so the target range must still be zero. Value 5 with width 3 at bit 6 sets
  // bit 6 of byte 0 and bit 0 of byte 1. Value bits beyond the width are dropped.
  for (std::uint32_t k = 0; k < width; ++k) {
    if ((value >> k) & 1) rec[(at + k) / 8] = static_cast<char>(rec[(at + k) / 8] | (1 << ((at + k) % 8)));
  }
}

struct HuffmanCode {
  // Four bytes per inner node: two for the zero branch, then two for the one branch.
  std::string tree;                          // node array, node 0 first
  std::array<std::string, 256> codes;        // '0'/'1' per byte
};

// A Huffman code over the bytes of `texts`, in the reader's node layout. At most 255 inner
// nodes exist, so every child index has a non-zero low byte.
HuffmanCode make_huffman(const std::vector<std::string>& texts) {
  std::array<std::uint64_t, 256> freq{};
  for (const auto& t : texts) {
    for (unsigned char c : t) ++freq[c];
  }
  struct Node {
    std::uint64_t weight;
    int symbol;  // -1 for inner nodes
    std::size_t order;
    std::shared_ptr<Node> zero, one;
  };
  // The queue keeps its greatest element on top, so the comparison is reversed to bring out the
  // lightest node. Equal weights go by creation order, which makes the tree reproducible.
  auto cmp = [](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) {
    return a->weight != b->weight ? a->weight > b->weight : a->order > b->order;
  };
  std::priority_queue<std::shared_ptr<Node>, std::vector<std::shared_ptr<Node>>, decltype(cmp)> q(cmp);
  std::size_t order = 0;
  for (int s = 0; s < 256; ++s) {
    if (freq[s]) q.push(std::make_shared<Node>(Node{freq[s], s, order++, nullptr, nullptr}));
  }
  // Without any text a placeholder leaf for byte 0 is used, so that there is still a root to
  // write.
  if (q.empty()) q.push(std::make_shared<Node>(Node{1, 0, order++, nullptr, nullptr}));
  // A single leaf has no inner node to write and would get an empty code. It is put under a new
  // root on both branches, so its code is one bit long.
  if (q.size() == 1) {
    auto only = q.top();
    q.pop();
    q.push(std::make_shared<Node>(Node{only->weight, -1, order++, only, std::make_shared<Node>(*only)}));
  }
  // The lighter node becomes the zero branch. With a three times and b and c once each, b and c
  // merge to weight 2, which is then lighter than a: the codes are a=1, b=00, c=01.
  while (q.size() > 1) {
    auto a = q.top();
    q.pop();
    auto b = q.top();
    q.pop();
    q.push(std::make_shared<Node>(Node{a->weight + b->weight, -1, order++, a, b}));
  }
  // Number the inner nodes breadth first from the root.
  HuffmanCode code;
  std::vector<std::pair<std::shared_ptr<Node>, std::string>> inner{{q.top(), ""}};
  for (std::size_t i = 0; i < inner.size(); ++i) {
    // Copied, not referenced, because the push_back below may move the elements of `inner`.
    const auto [node, prefix] = inner[i];
    std::string entries;
    for (int b = 0; b < 2; ++b) {
      const auto& child = b == 0 ? node->zero : node->one;
      if (child->symbol >= 0) {
        // A leaf is a zero byte followed by the symbol; the zero is what tells it from a child
        // index.
        entries += '\0';
        entries += static_cast<char>(child->symbol);
        // Keeps the first code when both branches hold the same symbol, as in the single-leaf
        // tree.
        if (code.codes[child->symbol].empty()) code.codes[child->symbol] = prefix + char('0' + b);
      } else {
        // The child's number is its place in `inner`, which is also the order in which nodes are
        // written to the tree.
        const std::size_t index = inner.size();
        inner.push_back({child, prefix + char('0' + b)});
        entries += static_cast<char>(index & 0xFF);
        entries += static_cast<char>(index >> 8);
      }
    }
    code.tree += entries;
  }
  return code;
}

// The two-byte form puts the high byte first, unlike the little-endian header fields: 300 becomes
// 01 2C. The one-byte form can express lengths up to 255.
void append_prefix(std::string& blob, std::uint32_t type, std::size_t n) {
  if (type == 13) {
    blob += static_cast<char>(n);
  } else {
    blob += static_cast<char>(n >> 8);
    blob += static_cast<char>(n & 0xFF);
  }
}

// Long texts store a 32-bit blob offset and floats their 32 bits, whatever depth the column
// declares.
std::uint32_t column_bits(const ColumnDef& c) {
  return c.type == 13 || c.type == 14 || c.type == 4 ? 32 : c.depth;
}

}  // namespace

RawTable build_table(const TableDef& def) {
  RawTable t;
  t.short_name = def.short_name;
  std::uint64_t bits = 0;
  for (const ColumnDef& c : def.columns) {
    t.fields.push_back({c.short_name, c.type, static_cast<std::uint32_t>(bits), c.depth});
    bits += column_bits(c);
  }
  t.used_bits = static_cast<std::uint32_t>(bits);
  // Rounded up to whole bytes: 33 bits take 5 bytes.
  t.record_size = static_cast<std::uint32_t>((bits + 7) / 8);
  // The skip bit is bit used_bits, so it needs a byte of its own when the record is full.
  if (!def.skipped.empty() && t.record_size * 8 == bits) ++t.record_size;
  // Skipped rows count in both numbers. The counts are 16 bits wide, so 65,535 rows is the most
  // they can state.
  t.n_rec = t.n_valid = static_cast<std::uint16_t>(def.rows.size());

  std::vector<std::string> texts;
  for (const auto& row : def.rows) {
    for (std::size_t c = 0; c < def.columns.size(); ++c) {
      const auto type = def.columns[c].type;
      if ((type == 13 || type == 14) && std::holds_alternative<std::string>(row.at(c))) {
        texts.push_back(std::get<std::string>(row[c]));
      }
    }
  }
  HuffmanCode huffman;
  if (def.huffman) {
    huffman = make_huffman(texts);
    t.flags |= 0x40;
    // The tree opens the blob, before any text is placed, so text offsets already include its
    // length.
    t.blob = huffman.tree;
  }
  // The type is part of the key because the same text has a different length prefix as type 13 and
  // as type 14.
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> placed;
  auto place = [&](std::uint32_t type, const std::string& text) -> std::uint32_t {
    if (text.empty()) return 0xFFFFFFFFu;
    // The blob size before appending is the text's offset, so it points at the length prefix.
    auto [it, fresh] = placed.try_emplace({type, text}, static_cast<std::uint32_t>(t.blob.size()));
    if (!fresh) return it->second;
    // The prefix counts the bytes of the original text, not the packed ones.
    append_prefix(t.blob, type, text.size());
    if (!def.huffman) {
      t.blob += text;
      return it->second;
    }
    // Codes are packed from the highest bit of a byte down, the reverse of put_bits: 101 becomes
    // 0xA0. Unused low bits of the last byte stay zero.
    std::string bitstring;
    for (unsigned char ch : text) bitstring += huffman.codes[ch];
    std::string packed((bitstring.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < bitstring.size(); ++i) {
      if (bitstring[i] == '1') packed[i / 8] = static_cast<char>(packed[i / 8] | (0x80 >> (i % 8)));
    }
    t.blob += packed;
    return it->second;
  };

  for (std::size_t r = 0; r < def.rows.size(); ++r) {
    std::string rec(t.record_size, '\0');
    const auto& row = def.rows[r];
    for (std::size_t c = 0; c < def.columns.size(); ++c) {
      const ColumnDef& col = def.columns[c];
      const std::uint64_t at = t.fields[c].bit_offset;
      const CellValue& v = row.at(c);
      if (col.type == 4) {
        put_bits(rec, at, 32, std::bit_cast<std::uint32_t>(std::get<float>(v)));
      } else if (col.type == 13 || col.type == 14) {
        put_bits(rec, at, 32, place(col.type, std::get<std::string>(v)));
      } else if (col.type == 0) {
        const std::string& s = std::get<std::string>(v);
        // Text longer than the field is cut, and a shorter one leaves zero bytes behind it.
        for (std::size_t i = 0; i < col.depth / 8 && i < s.size(); ++i) {
          put_bits(rec, at + 8 * i, 8, static_cast<unsigned char>(s[i]));
        }
      } else {
        put_bits(rec, at, col.depth, std::get<std::uint64_t>(v));
      }
    }
    if (def.skipped.contains(r)) put_bits(rec, t.used_bits, 1, 1);
    t.records += rec;
  }
  return t;
}

std::string write_t3db(const std::vector<TableDef>& tables) {
  std::vector<RawTable> raw;
  raw.reserve(tables.size());
  for (const TableDef& d : tables) raw.push_back(build_table(d));
  return database_bytes(raw);
}

// 255 fields and 65,535 records are the largest numbers the header's count fields hold. A table
// has about 16.7 million cells in some 2 MB of records.
std::vector<RawTable> one_bit_tables(int count, std::string_view prefix) {
  RawTable big;
  big.record_size = 32;
  big.used_bits = 255;
  big.n_rec = big.n_valid = 65535;
  for (int f = 0; f < 255; ++f) big.fields.push_back({fmt::format("b{:03}", f), 3, static_cast<std::uint32_t>(f), 1});
  big.records = std::string(std::size_t{32} * 65535, '\0');
  std::vector<RawTable> tables;
  for (int t = 0; t < count; ++t) {
    // Digits fill the name up to four characters: prefix "t" and number 12 give "t012". The prefix
    // must be shorter than four characters.
    big.short_name = fmt::format("{}{:0{}}", prefix, t, 4 - prefix.size());
    tables.push_back(big);
  }
  return tables;
}

}  // namespace vnk::test
