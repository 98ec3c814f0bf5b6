/*
 * Builds the library's errors and their wording. with_text sets the kind and the detail, the
 * SaveError factories fix the kind, and the functions in texts fix the detail for one failure each
 * by calling a factory. The stored text is only the detail; message() puts the kind's wording
 * around it when asked, so a detail should not repeat that wording. The end of texts also holds
 * plain display strings that are not errors.
 */
#include "vnk/save/error.hpp"

#include "error_texts.hpp"

#include <utility>

#include <fmt/format.h>

namespace vnk::save {

namespace {
// Sets only the kind and text. The other fields keep their defaults unless the calling factory
// fills them, as crc and unknown_field_type do.
SaveError with_text(SaveErrorKind kind, std::string text) {
  SaveError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}
}  // namespace

SaveError SaveError::io(std::string text) { return with_text(SaveErrorKind::Io, std::move(text)); }
SaveError SaveError::json(std::string text) { return with_text(SaveErrorKind::Json, std::move(text)); }
SaveError SaveError::zstd(std::string text) { return with_text(SaveErrorKind::Zstd, std::move(text)); }
SaveError SaveError::format(std::string text) { return with_text(SaveErrorKind::Format, std::move(text)); }
SaveError SaveError::truncated(std::string text) {
  return with_text(SaveErrorKind::Truncated, std::move(text));
}
SaveError SaveError::huffman(std::string text) {
  return with_text(SaveErrorKind::Huffman, std::move(text));
}
// The text is the bare table name, which message() puts into its sentence.
SaveError SaveError::table_not_found(std::string table) {
  return with_text(SaveErrorKind::TableNotFound, std::move(table));
}

// `what` names the checked part. The callers in texts pass the stored value as expected and the
// computed one as actual; swapping them would still compile but reverse the message.
SaveError SaveError::crc(std::string what, std::uint32_t expected, std::uint32_t actual) {
  SaveError e = with_text(SaveErrorKind::Crc, std::move(what));
  e.expected = expected;
  e.actual = actual;
  return e;
}

// The table name goes into text and the field name into field. Type 9 in table "t", field "f" ends
// the message with "9 ở t.f".
SaveError SaveError::unknown_field_type(std::uint32_t type, std::string table, std::string field) {
  SaveError e = with_text(SaveErrorKind::UnknownFieldType, std::move(table));
  e.field_type = type;
  e.field = std::move(field);
  return e;
}

// The detail is passed as an argument, never as the format string, so braces inside it are printed
// as they are.
std::string SaveError::message() const {
  switch (kind) {
    case SaveErrorKind::Io:
      return fmt::format("lỗi đọc file: {}", text);
    case SaveErrorKind::Json:
      return fmt::format("lỗi JSON: {}", text);
    case SaveErrorKind::Zstd:
      return fmt::format("lỗi giải nén zstd: {}", text);
    case SaveErrorKind::Format:
      return fmt::format("định dạng file không hợp lệ: {}", text);
    case SaveErrorKind::Truncated:
      return fmt::format("dữ liệu bị cắt cụt ({})", text);
    case SaveErrorKind::Crc:
      // The width of 10 counts the "0x", so a CRC is padded to eight digits: 0x1a2b prints as
      // 0x00001a2b.
      return fmt::format("sai CRC ({}): mong đợi {:#010x}, thực tế {:#010x}", text, expected, actual);
    case SaveErrorKind::Huffman:
      return fmt::format("lỗi giải mã Huffman: {}", text);
    case SaveErrorKind::UnknownFieldType:
      return fmt::format("kiểu trường không xác định {} ở {}.{}", field_type, text, field);
    case SaveErrorKind::TableNotFound:
      return fmt::format("không tìm thấy bảng: {}", text);
  }
  // Reached only when kind matches none of the cases; the bare detail is then the whole message.
  return text;
}

// ---- the texts of the library's errors ----

namespace texts {

SaveError save_header_truncated() { return SaveError::truncated("save header"); }
SaveError save_not_chunked() { return SaveError::format("file save không bắt đầu bằng FBCHUNKS"); }
// With `at` 16 the detail is "t3db size tại offset 16", and message() gives "dữ liệu bị cắt cụt
// (t3db size tại offset 16)".
SaveError database_size_truncated(std::uint64_t at) {
  return SaveError::truncated(fmt::format("t3db size tại offset {}", at));
}
SaveError database_length_invalid(std::uint64_t at, std::uint64_t length, std::uint64_t payload_length) {
  return SaveError::truncated(fmt::format("t3db ở offset {} (độ dài {}, raw {})", at, length, payload_length));
}
SaveError too_few_databases() { return SaveError::format("save Career cần ít nhất 2 cơ sở dữ liệu t3db"); }
SaveError squad_header_truncated() { return SaveError::truncated("squad header / DB"); }
SaveError squad_not_chunked() { return SaveError::format("file squad không bắt đầu bằng FBCHUNKS"); }
SaveError squad_magic_missing(std::uint64_t at) {
  // The backslashes are doubled so that the reader sees \0 and \x08 as written, not a zero byte
  // and a control character in the text.
  return SaveError::format(fmt::format("không tìm thấy chữ ký DB\\0\\x08 tại offset {}", at));
}
SaveError squad_database_length_invalid(std::uint64_t length, std::uint64_t file_length) {
  return SaveError::truncated(fmt::format("squad DB (độ dài {}, file {})", length, file_length));
}

SaveError database_header_truncated() { return SaveError::truncated("t3db header"); }
SaveError database_magic_missing() { return SaveError::format("thiếu chữ ký DB\\0\\x08"); }
SaveError database_length_beyond_buffer(std::uint64_t length, std::uint64_t buffer_length) {
  return SaveError::truncated(fmt::format("file_len={} > buffer {}", length, buffer_length));
}
SaveError database_header_crc(std::uint32_t stored, std::uint32_t computed) {
  return SaveError::crc("t3db file header CRC", stored, computed);
}
SaveError index_truncated() { return SaveError::truncated("t3db index"); }
SaveError index_crc(std::uint32_t stored, std::uint32_t computed) {
  return SaveError::crc("t3db index CRC", stored, computed);
}
SaveError table_offset_beyond_database(std::string_view table, std::uint32_t offset) {
  return SaveError::truncated(fmt::format("table {} offset {}", table, offset));
}
SaveError table_too_short(std::string_view table, std::uint64_t length) {
  return SaveError::truncated(fmt::format("bảng {} quá ngắn ({} bytes)", table, length));
}
SaveError table_header_crc(std::string_view table, std::uint32_t stored, std::uint32_t computed) {
  return SaveError::crc(fmt::format("{} header CRC", table), stored, computed);
}
SaveError table_data_crc(std::string_view table, std::uint32_t stored, std::uint32_t computed) {
  return SaveError::crc(fmt::format("{} data CRC", table), stored, computed);
}
SaveError descriptors_truncated(std::string_view table) {
  return SaveError::truncated(fmt::format("{} field descriptors", table));
}
// A Format error, not Truncated: the two counts contradict each other, whatever the number of
// bytes present.
SaveError more_valid_than_stored() { return SaveError::format("nValid > nRec"); }
SaveError records_truncated(std::string_view table) {
  return SaveError::truncated(fmt::format("{} records/blob", table));
}
SaveError table_cells_beyond_bytes(std::string_view table) {
  return SaveError::format(fmt::format("bảng {} có nhiều ô hơn dung lượng dữ liệu của nó", table));
}
SaveError table_text_beyond_bytes(std::string_view table) {
  return SaveError::format(fmt::format("văn bản của bảng {} vượt quá dung lượng dữ liệu của nó", table));
}
SaveError database_cells_beyond_limit(std::uint64_t limit) {
  return SaveError::format(fmt::format("cơ sở dữ liệu t3db có nhiều hơn {} ô", limit));
}

SaveError field_too_wide() { return SaveError::format("độ rộng trường số > 64 bit"); }
// Width and offset are in bits but the record size is in bytes. Reading 12 bits at bit 60 of an
// 8-byte record ends at bit 72, past its 64.
SaveError bits_beyond_record(std::uint32_t width, std::uint64_t bit_offset, std::uint64_t record_size) {
  return SaveError::truncated(fmt::format("đọc {} bit tại bit {} vượt rec {} bytes", width, bit_offset, record_size));
}
SaveError inline_depth_not_bytes() { return SaveError::format("chuỗi inline có depth không chia hết cho 8"); }
SaveError inline_beyond_record(std::uint32_t depth, std::uint64_t bit_offset) {
  return SaveError::truncated(fmt::format("đọc chuỗi {} bit tại bit {}", depth, bit_offset));
}
SaveError string_length_beyond_blob(std::uint64_t offset) {
  return SaveError::truncated(fmt::format("string length at blob+{}", offset));
}
SaveError plain_string_beyond_blob(std::string_view table, std::string_view field, std::uint64_t offset) {
  return SaveError::truncated(fmt::format("{}.{} tại blob+{}", table, field, offset));
}
SaveError huffman_blob_too_short() { return SaveError::huffman("blob quá ngắn cho cây Huffman"); }
// Nodes count from 0, so an index equal to node_count is already outside, as the ">=" in the text
// says.
SaveError huffman_node_beyond_blob(std::size_t node, std::size_t node_count) {
  return SaveError::huffman(fmt::format("chỉ số node Huffman vượt phạm vi blob: {} >= {}", node, node_count));
}
// Truncated, although it concerns Huffman data. Code that sorts errors by kind must expect both
// kinds from Huffman strings.
SaveError huffman_stream_beyond_blob(std::uint64_t at) {
  return SaveError::truncated(fmt::format("huffman stream tại offset {}", at));
}

// Used both for a frame that declares too much and for one whose output passes the ceiling while
// decoding. The default ceiling of 256 MiB prints as 268435456.
SaveError zstd_ceiling_exceeded(std::size_t ceiling) {
  return SaveError::zstd(fmt::format("dữ liệu giải nén vượt quá giới hạn {} byte", ceiling));
}
// The kind is Zstd, not Crc, so both values exist only in the text; the expected and actual fields
// are not filled.
SaveError zstd_checksum_mismatch(std::uint32_t stored, std::uint32_t computed) {
  return SaveError::zstd(fmt::format("sai checksum zstd: mong đợi {:#010x}, thực tế {:#010x}", stored, computed));
}
SaveError zstd_incomplete_header() { return SaveError::zstd("incomplete frame header"); }
SaveError zstd_incomplete_frame() { return SaveError::zstd("incomplete frame"); }
SaveError zstd_out_of_memory() { return SaveError::zstd("out of memory"); }

// Returns plain text, not a SaveError, so it has no kind and message() adds nothing to it.
std::string embedded_not_json(std::string_view file, std::string_view error) {
  return fmt::format("dữ liệu {} nhúng phải là JSON hợp lệ: {}", file, error);
}
std::string embedded_not_zstd(std::string_view file, std::string_view error) {
  return fmt::format("dữ liệu {} nhúng phải giải nén zstd hợp lệ: {}", file, error);
}

std::string academy_of(std::string_view user_team) { return fmt::format("Học viện {}", user_team); }
// The view points to a string literal, which lives as long as the program, so it can be kept or
// copied freely.
const std::string_view kOwnAcademy = "Học viện của bạn";
const std::string_view kFreeAgent = "Tự do";
const std::string_view kFreeAgentWomen = "Tự do (nữ)";

std::string competition_of_code(std::string_view code) { return fmt::format("Giải {}", code); }
const std::string_view kPreSeason = "Pre-season";
// Text for the reader only: nothing here computes with it, so it must be kept in step with the
// real scoring by hand. Adjacent literals join with nothing between them, so each piece carries
// its own space. As worded, if the most matches played is 40 the minimum is 12, and if 10 it is 5;
// an average rating of 7.5 over 15 matches adds 1.5×12×15/30 = 9 points.
const std::string_view kAwardFormula =
    "Chỉ xét cầu thủ có tổng số trận chính thức (đã quy đổi lệch mùa) ≥ "
    "max(5, 30% số trận nhiều nhất; bỏ giao hữu). Điểm = tổng theo giải của "
    "hệ số w × (Bàn×4 + Kiến tạo×3 + MOTM×2,5 + Sạch lưới GK/hậu vệ×2) + "
    "(Điểm TB − 6,0)×12×min(Trận,30)/30 + thưởng hạng CLB VĐQG (1: +12, 2: +6, 3: "
    "+3) × hệ số VĐQG giải đó × tiến độ mùa + OVR×0,1. Hệ số w: Cúp châu "
    "lục (UCL ×1,5; UEL ×1,0; UECL/Libertadores ×0,8; khác ×0,5); ĐTQG (WC/Euro/Copa América "
    "×1,4; vòng loại/Nations League/khác ×0,8); VĐQG hạng 1 (UEFA 1–5: ×1,0; 6–10: "
    "×0,8; 11–21: ×0,65; UEFA khác: ×0,55; Brazil/Argentina: ×0,5; khác: ×0,4; hạng 2 "
    "×0,5; hạng 3 trở xuống ×0,2); Cúp quốc nội = 0,5 × hệ số VĐQG hạng 1 cùng "
    "quốc gia. Giải CLB ngoài châu Âu đá lệch mùa (theo năm dương lịch) được "
    "quy về cùng số trận với VĐQG châu Âu, để so sánh công bằng giữa mùa. "
    "Golden Boy dùng cùng công thức, cho cầu thủ dưới 21 tuổi tại ngày bắt đầu "
    "mùa.";

}  // namespace texts

}  // namespace vnk::save
