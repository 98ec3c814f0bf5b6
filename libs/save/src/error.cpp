#include "vnk/save/error.hpp"

#include <utility>

#include <fmt/format.h>

namespace vnk::save {

namespace {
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
SaveError SaveError::table_not_found(std::string table) {
  return with_text(SaveErrorKind::TableNotFound, std::move(table));
}

SaveError SaveError::crc(std::string what, std::uint32_t expected, std::uint32_t actual) {
  SaveError e = with_text(SaveErrorKind::Crc, std::move(what));
  e.expected = expected;
  e.actual = actual;
  return e;
}

SaveError SaveError::unknown_field_type(std::uint32_t type, std::string table, std::string field) {
  SaveError e = with_text(SaveErrorKind::UnknownFieldType, std::move(table));
  e.field_type = type;
  e.field = std::move(field);
  return e;
}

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
      return fmt::format("sai CRC ({}): mong đợi {:#010x}, thực tế {:#010x}", text, expected, actual);
    case SaveErrorKind::Huffman:
      return fmt::format("lỗi giải mã Huffman: {}", text);
    case SaveErrorKind::UnknownFieldType:
      return fmt::format("kiểu trường không xác định {} ở {}.{}", field_type, text, field);
    case SaveErrorKind::TableNotFound:
      return fmt::format("không tìm thấy bảng: {}", text);
  }
  return text;
}

}  // namespace vnk::save
