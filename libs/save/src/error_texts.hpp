// The errors and texts of the save library, each built in one place (error.cpp), so that the
// words the user reads are found together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vnk/save/error.hpp"

namespace vnk::save::texts {

// ---- containers ----
SaveError save_header_truncated();
SaveError save_not_chunked();
SaveError database_size_truncated(std::uint64_t at);
SaveError database_length_invalid(std::uint64_t at, std::uint64_t length, std::uint64_t payload_length);
SaveError too_few_databases();
SaveError squad_header_truncated();
SaveError squad_not_chunked();
SaveError squad_magic_missing(std::uint64_t at);
SaveError squad_database_length_invalid(std::uint64_t length, std::uint64_t file_length);

// ---- databases and tables ----
SaveError database_header_truncated();
SaveError database_magic_missing();
SaveError database_length_beyond_buffer(std::uint64_t length, std::uint64_t buffer_length);
SaveError database_header_crc(std::uint32_t stored, std::uint32_t computed);
SaveError index_truncated();
SaveError index_crc(std::uint32_t stored, std::uint32_t computed);
SaveError table_offset_beyond_database(std::string_view table, std::uint32_t offset);
SaveError table_too_short(std::string_view table, std::uint64_t length);
SaveError table_header_crc(std::string_view table, std::uint32_t stored, std::uint32_t computed);
SaveError table_data_crc(std::string_view table, std::uint32_t stored, std::uint32_t computed);
SaveError descriptors_truncated(std::string_view table);
SaveError more_valid_than_stored();
SaveError records_truncated(std::string_view table);
SaveError table_cells_beyond_bytes(std::string_view table);
SaveError table_text_beyond_bytes(std::string_view table);
SaveError database_cells_beyond_limit(std::uint64_t limit);

// ---- fields, strings and Huffman codes ----
SaveError field_too_wide();
SaveError bits_beyond_record(std::uint32_t width, std::uint64_t bit_offset, std::uint64_t record_size);
SaveError inline_depth_not_bytes();
SaveError inline_beyond_record(std::uint32_t depth, std::uint64_t bit_offset);
SaveError string_length_beyond_blob(std::uint64_t offset);
SaveError plain_string_beyond_blob(std::string_view table, std::string_view field, std::uint64_t offset);
SaveError huffman_blob_too_short();
SaveError huffman_node_beyond_blob(std::size_t node, std::size_t node_count);
SaveError huffman_stream_beyond_blob(std::uint64_t at);

// ---- zstd frames ----
SaveError zstd_ceiling_exceeded(std::size_t ceiling);
SaveError zstd_checksum_mismatch(std::uint32_t stored, std::uint32_t computed);
SaveError zstd_incomplete_header();
SaveError zstd_incomplete_frame();
SaveError zstd_out_of_memory();

// ---- embedded data (faults of the program, not of the user's files) ----
std::string embedded_not_json(std::string_view file, std::string_view error);
std::string embedded_not_zstd(std::string_view file, std::string_view error);

// ---- analysis labels ----
std::string academy_of(std::string_view user_team);  // "Học viện {team}"
extern const std::string_view kOwnAcademy;            // without a user team
extern const std::string_view kFreeAgent;
extern const std::string_view kFreeAgentWomen;

// ---- season summary ----
std::string competition_of_code(std::string_view code);  // "Giải {code}"
extern const std::string_view kPreSeason;
extern const std::string_view kAwardFormula;  // the explanation of the award score

}  // namespace vnk::save::texts
