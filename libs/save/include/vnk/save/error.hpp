// The error of save reading: one variant per kind of failure, each with its display text.
#pragma once

#include <cstdint>
#include <string>

namespace vnk::save {

enum class SaveErrorKind {
  Io,
  Json,
  Zstd,
  Format,
  Truncated,
  Crc,
  Huffman,
  UnknownFieldType,
  TableNotFound,
};

struct SaveError {
  SaveErrorKind kind = SaveErrorKind::Format;
  // Io, Json, Zstd, Format, Truncated, Huffman: the carried text. Crc: what was checked.
  // UnknownFieldType and TableNotFound: the table name.
  std::string text;
  // Crc: the stored and the computed value.
  std::uint32_t expected = 0;
  std::uint32_t actual = 0;
  // UnknownFieldType: the type code and the field name.
  std::uint32_t field_type = 0;
  std::string field;

  static SaveError io(std::string text);
  static SaveError json(std::string text);
  static SaveError zstd(std::string text);
  static SaveError format(std::string text);
  static SaveError truncated(std::string text);
  static SaveError crc(std::string what, std::uint32_t expected, std::uint32_t actual);
  static SaveError huffman(std::string text);
  static SaveError unknown_field_type(std::uint32_t type, std::string table, std::string field);
  static SaveError table_not_found(std::string table);

  // The text shown to the user, e.g. "dữ liệu bị cắt cụt (save header)".
  std::string message() const;

  friend bool operator==(const SaveError&, const SaveError&) = default;
};

}  // namespace vnk::save
