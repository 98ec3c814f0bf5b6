// Decoding the rows of one t3db table into its cell array and text pool, after its header,
// descriptors and byte ranges have been checked.
#pragma once

#include <cstdint>
#include <expected>

#include "bytes.hpp"
#include "huffman.hpp"
#include "t3db.hpp"

namespace vnk::save {

// Decodes records 0 to n_valid - 1 of `records` (each record_size bytes) into `table`'s
// values, text pool and row_count; records whose skip bit is set are passed over. Long
// strings come from `blob`, Huffman-coded when `tree` is given. The table's decoded text may
// not exceed `text_budget` bytes.
std::expected<void, SaveError> decode_table_rows(Table& table, ByteView records, ByteView blob,
                                                 const HuffmanTree* tree, std::uint64_t text_budget);

}  // namespace vnk::save
