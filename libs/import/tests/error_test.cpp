/*
 * Compares the user-visible texts of import errors, and the size format they use, with exact
 * strings. Two tests walk tables of inputs and results, and a third covers a path that is not
 * valid text. The row for missing space joins both parts: 500ull << 20 bytes has to appear as
 * "500,0 MB" within the sentence.
 */
#include "error.hpp"

#include <gtest/gtest.h>

#include "test_names.hpp"

#include <cstdint>
#include <limits>

namespace vnk::import {
namespace {

// The unit is chosen before rounding: 1048575 bytes is still below 1 MB, so it stays in KB and
// rounds up to 1024,0. GB is the largest unit, so the highest value grows in digits instead of
// moving to another one.
TEST(FormatSize, UnitsDecimalCommaAndRounding) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1,0 KB"},
      {1280, "1,2 KB"},  // exactly 1.25: the half goes to the even digit
      {1792, "1,8 KB"},  // exactly 1.75
      {1048575, "1024,0 KB"},
      {1048576, "1,0 MB"},
      {5368709120, "5,0 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "17179869184,0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

TEST(ImportErrorText, EveryKindHasItsText) {
  // The two rows for unsafe paths show that only the first entry is named, and that an empty list
  // still gives a full sentence.
  const struct {
    ImportError error;
    const char* text;
  } cases[] = {
      {ImportError::rar_not_found("/d/Pack.rar"), "Không tìm thấy file RAR \"/d/Pack.rar\"."},
      {ImportError::destination_exists("/d/Pack"),
       "Thư mục đích \"/d/Pack\" đã tồn tại. Hãy đổi tên hoặc xoá thư mục cũ trước khi giải nén."},
      {ImportError::not_enough_space(3ull << 30, 500ull << 20), "Ổ đĩa còn trống 500,0 MB, cần 3,0 GB để giải nén."},
      {ImportError::not_a_pack(), "File RAR này không phải bản Mod Vantora (không thấy Mod Manager bên trong)."},
      {ImportError::password_protected(), "File RAR có mật khẩu, không thể tự động giải nén."},
      {ImportError::unsafe_paths({}), "File RAR chứa đường dẫn không an toàn (không hợp lệ), từ chối giải nén."},
      {ImportError::unsafe_paths({"../x", "/y"}), "File RAR chứa đường dẫn không an toàn (../x), từ chối giải nén."},
      {ImportError::cancelled(), "Đã huỷ giải nén."},
      {ImportError::incomplete(),
       "File RAR chưa tải xong hoặc bị hỏng (thiếu phần cuối). Hãy tải lại file rồi thử lại."},
      {ImportError::damaged("a.bin"), "File RAR bị hỏng ở a.bin. Hãy tải lại file rồi thử lại."},
      {ImportError::missing_part("P.part2.rar"), "Thiếu phần P.part2.rar, hãy để mọi phần cùng một thư mục."},
      {ImportError::io("Không thể ghi file \"x.bin\"", "UnRAR lỗi mã 19"), "Không thể ghi file \"x.bin\": UnRAR lỗi mã 19"},
      {ImportError::unrar(9, "Không mở được \"P.rar\""), "Lỗi thư viện giải nén RAR (mã 9): Không mở được \"P.rar\""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(ImportErrorText, PathsShowInvalidBytesAsReplacement) {
  // The path can't be converted to text as it stands; the message must still be built, with U+FFFD
  // in place of the bad part.
  EXPECT_EQ(ImportError::rar_not_found(invalid_path("/d/P", ".rar")).message(), "Không tìm thấy file RAR \"/d/P\uFFFD.rar\".");
}

}  // namespace
}  // namespace vnk::import
