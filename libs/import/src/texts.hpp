// Every text the import library shows, answers or logs: the import errors, the steps of the
// import commands, and the wordings of file and library failures.
#pragma once

#include "vnk/core/named_text.hpp"

namespace vnk::import::texts {

using core::Text;

// ---- Import errors ----

inline constexpr Text<"Không tìm thấy file RAR \"{}\"."> rar_not_found;
inline constexpr Text<"Thư mục đích \"{}\" đã tồn tại. Hãy đổi tên hoặc xoá thư mục cũ trước khi giải nén."> destination_exists;
inline constexpr Text<"Ổ đĩa còn trống {}, cần {} để giải nén."> not_enough_space;
inline constexpr char kNotAPack[] = "File RAR này không phải bản Mod Vantora (không thấy Mod Manager bên trong).";
inline constexpr char kPasswordProtected[] = "File RAR có mật khẩu, không thể tự động giải nén.";
inline constexpr Text<"File RAR chứa đường dẫn không an toàn ({}), từ chối giải nén."> unsafe_paths;
// The blank of unsafe_paths when no entry is named.
inline constexpr char kUnsafePathUnnamed[] = "không hợp lệ";
inline constexpr char kCancelled[] = "Đã huỷ giải nén.";
inline constexpr char kIncomplete[] = "File RAR chưa tải xong hoặc bị hỏng (thiếu phần cuối). Hãy tải lại file rồi thử lại.";
inline constexpr Text<"File RAR bị hỏng ở {}. Hãy tải lại file rồi thử lại."> damaged;
inline constexpr Text<"Thiếu phần {}, hãy để mọi phần cùng một thư mục."> missing_part;
// What failed, then the system's error text.
inline constexpr Text<"{}: {}"> with_system_error;
inline constexpr Text<"Lỗi thư viện giải nén RAR (mã {}): {}"> unrar_failed;

// ---- Sizes ----

inline constexpr Text<"{:.1f} {}"> size_in_unit;
inline constexpr Text<"{} B"> size_in_bytes;
inline constexpr char kGigabytes[] = "GB";
inline constexpr char kMegabytes[] = "MB";
inline constexpr char kKilobytes[] = "KB";

// ---- Archives and volumes ----

// The blank of missing_part when a later volume was given first.
inline constexpr Text<"tập đầu tiên (\"{}\" không phải tập đầu)"> first_volume_not_first;
inline constexpr Text<"Không mở được file RAR \"{}\""> rar_not_opened;
// The system error of rar_not_opened when the library could not open an archive that is there.
inline constexpr char kUnrarOpenFailed[] = "UnRAR ERAR_EOPEN";
inline constexpr Text<"Không mở được \"{}\""> archive_not_opened;
inline constexpr Text<"Không đọc được kích thước \"{}\""> size_unread;
inline constexpr Text<"Không đọc được chữ ký \"{}\""> signature_unread;
inline constexpr char kRar5SeekFailed[] = "Lỗi seek trong file RAR5";
inline constexpr char kRar5HeaderSeekFailed[] = "Lỗi seek tới header RAR5";
inline constexpr Text<"Đường dẫn chứa ký tự NUL không hợp lệ: \"{}\""> path_has_nul;

// ---- Extraction ----

inline constexpr Text<"Không thể tạo thư mục \"{}\""> folder_not_created;
inline constexpr Text<"Không thể tạo thư mục cho \"{}\""> parent_folder_not_created;
inline constexpr Text<"Không thể tạo file \"{}\""> file_not_created;
inline constexpr Text<"Không thể ghi file \"{}\""> file_not_written;
inline constexpr Text<"Không thể ghi hết dữ liệu \"{}\""> file_not_flushed;
// The system error of file_not_written when the library reports the failed write.
inline constexpr Text<"UnRAR lỗi mã {}"> unrar_code;
inline constexpr Text<"Không tạo được thư mục tạm \"{}\""> temporary_folder_not_created;
inline constexpr Text<"Không dọn được thư mục tạm cũ \"{}\""> old_temporary_folder_not_cleared;
inline constexpr Text<"Không thể chuyển thư mục giải nén sang \"{}\""> extracted_folder_not_moved;

// ---- Import commands ----

inline constexpr Text<"Không tạo được thư mục {}: {}"> destination_parent_not_created;
inline constexpr char kOnlyJustImportedArchive[] = "Chỉ xoá được file RAR vừa giải nén.";
inline constexpr Text<"Không xoá được {}: {}"> volume_not_deleted;
inline constexpr char kOnlyJustReplacedPack[] = "Chỉ xoá được bản cũ vừa được thay.";
inline constexpr char kSelectedPackKept[] = "Không xoá bản Mod đang chọn.";
inline constexpr char kNoLongerAPack[] = "Thư mục này không còn là bản Mod.";
inline constexpr char kNotAPackRoot[] = "Thư mục này không phải gốc bản Mod.";
inline constexpr char kProgramRunsInside[] = "App Vantora đang chạy từ trong thư mục này, không xoá được.";
inline constexpr char kCloseGameFirst[] = "Hãy tắt game, Mod Manager và Live Editor trước khi xoá.";
inline constexpr Text<"Không xoá hết được {}: {}"> pack_not_fully_deleted;

}  // namespace vnk::import::texts
