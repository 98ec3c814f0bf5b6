#include "vnk/assets/error.hpp"

#include <fmt/format.h>

#include "vnk/core/files.hpp"

namespace vnk::assets {

AssetError AssetError::invalid_game_dir(const std::filesystem::path& dir) {
  return {AssetErrorKind::InvalidGameDir, core::path_text(dir)};
}
AssetError AssetError::oodle_load(const std::filesystem::path& library, std::string message) {
  return {AssetErrorKind::OodleLoad, core::path_text(library), std::move(message)};
}
AssetError AssetError::oodle_decode(std::uint64_t expected, std::int64_t returned) {
  return {AssetErrorKind::OodleDecode, {}, {}, expected, returned};
}
AssetError AssetError::block(std::string message) { return {AssetErrorKind::Block, std::move(message)}; }
AssetError AssetError::format(std::string context, std::string message) {
  return {AssetErrorKind::Format, std::move(message), std::move(context)};
}
AssetError AssetError::no_legacy_manifest() { return {AssetErrorKind::NoLegacyManifest}; }
AssetError AssetError::dds(std::string message) { return {AssetErrorKind::Dds, std::move(message)}; }
AssetError AssetError::png(std::string message) { return {AssetErrorKind::Png, std::move(message)}; }
AssetError AssetError::io(const std::error_code& ec) { return {AssetErrorKind::Io, core::os_error_text(ec)}; }
AssetError AssetError::io_text(std::string system_text) { return {AssetErrorKind::Io, std::move(system_text)}; }
AssetError AssetError::oodle_unsupported() { return {AssetErrorKind::OodleUnsupported}; }

std::string asset_error_text(const AssetError& e) {
  switch (e.kind) {
    case AssetErrorKind::InvalidGameDir:
      return fmt::format("thư mục game không hợp lệ hoặc thiếu dữ liệu Frostbite: {}", e.text);
    case AssetErrorKind::OodleLoad:
      return fmt::format("không tìm thấy hoặc không nạp được oo2core_9_win64.dll tại {}: {}", e.text, e.detail);
    case AssetErrorKind::OodleDecode:
      return fmt::format("giải nén Oodle thất bại (mong đợi {} byte, trả về {})", e.expected, e.returned);
    case AssetErrorKind::Block:
      return fmt::format("giải nén khối Frostbite thất bại: {}", e.text);
    case AssetErrorKind::Format:
      return fmt::format("lỗi phân tích dữ liệu Frostbite ({}): {}", e.detail, e.text);
    case AssetErrorKind::NoLegacyManifest:
      return "không tìm thấy ChunkFileCollector hoặc manifest legacy trong catalog game";
    case AssetErrorKind::Dds:
      return fmt::format("lỗi giải mã DDS: {}", e.text);
    case AssetErrorKind::Png:
      return fmt::format("lỗi mã hoá PNG: {}", e.text);
    case AssetErrorKind::Io:
      return fmt::format("lỗi đọc/ghi file: {}", e.text);
    case AssetErrorKind::OodleUnsupported:
      return "nền tảng không hỗ trợ nạp oo2core_9_win64.dll";
  }
  return {};
}

}  // namespace vnk::assets
