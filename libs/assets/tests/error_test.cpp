/*
 * Pins the full display text of asset errors by building each one through its factory and
 * comparing it with the expected string.
 */
#include <gtest/gtest.h>

#include "vnk/assets/error.hpp"

using namespace vnk::assets;

TEST(AssetError, DisplayTexts) {
  // Texts are compared whole, so a change of wording, punctuation or argument order fails here.
  // For oodle_decode the expected size comes first and the returned value second: 65536, then -1.
  // The io case also fixes that the system's message is followed by its error number.
  struct Case {
    AssetError error;
    std::string text;
  } cases[] = {
      {AssetError::invalid_game_dir("/games/FC 27"), "thư mục game không hợp lệ hoặc thiếu dữ liệu Frostbite: /games/FC 27"},
      {AssetError::oodle_load("/g/oo2core_9_win64.dll", "file không tồn tại"),
       "không tìm thấy hoặc không nạp được oo2core_9_win64.dll tại /g/oo2core_9_win64.dll: file không tồn tại"},
      {AssetError::oodle_decode(65536, -1), "giải nén Oodle thất bại (mong đợi 65536 byte, trả về -1)"},
      {AssetError::block("dữ liệu giải nén vượt giới hạn an toàn"),
       "giải nén khối Frostbite thất bại: dữ liệu giải nén vượt giới hạn an toàn"},
      {AssetError::format("CAS", "không thấy file x"), "lỗi phân tích dữ liệu Frostbite (CAS): không thấy file x"},
      {AssetError::no_legacy_manifest(), "không tìm thấy ChunkFileCollector hoặc manifest legacy trong catalog game"},
      {dds_error("header ngắn"), "lỗi giải mã DDS: header ngắn"},
      {AssetError::png("boom"), "lỗi mã hoá PNG: boom"},
      {AssetError::io(std::make_error_code(std::errc::no_such_file_or_directory)),
       "lỗi đọc/ghi file: No such file or directory (os error 2)"},
      {AssetError::oodle_unsupported(), "nền tảng không hỗ trợ nạp oo2core_9_win64.dll"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_error_text(c.error), c.text);
}
