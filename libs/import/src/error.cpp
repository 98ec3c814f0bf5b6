#include "error.hpp"

#include <fmt/format.h>

#include "vnk/core/files.hpp"

namespace vnk::import {
namespace {

ImportError of_kind(ImportErrorKind kind) {
  ImportError e;
  e.kind = kind;
  return e;
}

}  // namespace

ImportError ImportError::rar_not_found(fs::path path) {
  ImportError e = of_kind(ImportErrorKind::RarNotFound);
  e.path = std::move(path);
  return e;
}
ImportError ImportError::destination_exists(fs::path path) {
  ImportError e = of_kind(ImportErrorKind::DestinationExists);
  e.path = std::move(path);
  return e;
}
ImportError ImportError::not_enough_space(std::uint64_t need, std::uint64_t free) {
  ImportError e = of_kind(ImportErrorKind::NotEnoughSpace);
  e.need = need;
  e.free = free;
  return e;
}
ImportError ImportError::not_a_pack() { return of_kind(ImportErrorKind::NotAPack); }
ImportError ImportError::password_protected() { return of_kind(ImportErrorKind::PasswordProtected); }
ImportError ImportError::unsafe_paths(std::vector<std::string> entries) {
  ImportError e = of_kind(ImportErrorKind::UnsafePaths);
  e.entries = std::move(entries);
  return e;
}
ImportError ImportError::cancelled() { return of_kind(ImportErrorKind::Cancelled); }
ImportError ImportError::incomplete() { return of_kind(ImportErrorKind::Incomplete); }
ImportError ImportError::damaged(std::string where) {
  ImportError e = of_kind(ImportErrorKind::Damaged);
  e.text = std::move(where);
  return e;
}
ImportError ImportError::missing_part(std::string which) {
  ImportError e = of_kind(ImportErrorKind::MissingPart);
  e.text = std::move(which);
  return e;
}
ImportError ImportError::io(std::string message, std::string system_error) {
  ImportError e = of_kind(ImportErrorKind::Io);
  e.text = std::move(message);
  e.system_error = std::move(system_error);
  return e;
}
ImportError ImportError::unrar(std::int32_t code, std::string text) {
  ImportError e = of_kind(ImportErrorKind::Unrar);
  e.code = code;
  e.text = std::move(text);
  return e;
}

std::string ImportError::message() const {
  switch (kind) {
    case ImportErrorKind::RarNotFound:
      return fmt::format("Không tìm thấy file RAR \"{}\".", core::path_text(path));
    case ImportErrorKind::DestinationExists:
      return fmt::format(
          "Thư mục đích \"{}\" đã tồn tại. Hãy đổi tên hoặc xoá thư mục cũ trước khi giải nén.",
          core::path_text(path));
    case ImportErrorKind::NotEnoughSpace:
      return fmt::format("Ổ đĩa còn trống {}, cần {} để giải nén.", format_size(free), format_size(need));
    case ImportErrorKind::NotAPack:
      return "File RAR này không phải bản Mod Vantora (không thấy Mod Manager bên trong).";
    case ImportErrorKind::PasswordProtected:
      return "File RAR có mật khẩu, không thể tự động giải nén.";
    case ImportErrorKind::UnsafePaths:
      return fmt::format("File RAR chứa đường dẫn không an toàn ({}), từ chối giải nén.",
                         entries.empty() ? std::string("không hợp lệ") : entries.front());
    case ImportErrorKind::Cancelled:
      return "Đã huỷ giải nén.";
    case ImportErrorKind::Incomplete:
      return "File RAR chưa tải xong hoặc bị hỏng (thiếu phần cuối). Hãy tải lại file rồi thử lại.";
    case ImportErrorKind::Damaged:
      return fmt::format("File RAR bị hỏng ở {}. Hãy tải lại file rồi thử lại.", text);
    case ImportErrorKind::MissingPart:
      return fmt::format("Thiếu phần {}, hãy để mọi phần cùng một thư mục.", text);
    case ImportErrorKind::Io:
      return fmt::format("{}: {}", text, system_error);
    case ImportErrorKind::Unrar:
      return fmt::format("Lỗi thư viện giải nén RAR (mã {}): {}", code, text);
  }
  return {};
}

std::string format_size(std::uint64_t bytes) {
  static constexpr struct {
    std::uint64_t unit;
    const char* name;
  } kUnits[] = {{1ull << 30, "GB"}, {1ull << 20, "MB"}, {1ull << 10, "KB"}};
  for (const auto& u : kUnits) {
    if (bytes >= u.unit) {
      std::string out = fmt::format("{:.1f} {}", static_cast<double>(bytes) / static_cast<double>(u.unit), u.name);
      for (char& c : out)
        if (c == '.') c = ',';
      return out;
    }
  }
  return fmt::format("{} B", bytes);
}

}  // namespace vnk::import
