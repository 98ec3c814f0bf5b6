/*
 * Builds AssetError values and turns them into readable text. Each factory fills just the fields
 * its kind uses, and asset_error_text reads the same fields back for that kind. What a field means
 * therefore depends on the kind, and the two halves must change together.
 */
#include "vnk/assets/error.hpp"

#include "texts.hpp"
#include "vnk/core/files.hpp"

namespace vnk::assets {

AssetError AssetError::invalid_game_dir(const std::filesystem::path& dir) {
  return {AssetErrorKind::InvalidGameDir, core::path_text(dir)};
}
AssetError AssetError::oodle_load(const std::filesystem::path& library, std::string message) {
  return {AssetErrorKind::OodleLoad, core::path_text(library), std::move(message)};
}
// The two empty braces stand for text and detail, so that the numbers land in expected and
// returned.
AssetError AssetError::oodle_decode(std::uint64_t expected, std::int64_t returned) {
  return {AssetErrorKind::OodleDecode, {}, {}, expected, returned};
}
AssetError AssetError::block(std::string message) { return {AssetErrorKind::Block, std::move(message)}; }
// The arguments are stored in swapped order: the message goes to text, the context to detail.
// asset_error_text hands them on with the context first.
AssetError AssetError::format(std::string context, std::string message) {
  return {AssetErrorKind::Format, std::move(message), std::move(context)};
}
AssetError AssetError::no_legacy_manifest() { return {AssetErrorKind::NoLegacyManifest}; }
AssetError AssetError::dds(std::string message) { return {AssetErrorKind::Dds, std::move(message)}; }
AssetError AssetError::png(std::string message) { return {AssetErrorKind::Png, std::move(message)}; }
// The code becomes text here, and the error does not keep the number.
AssetError AssetError::io(const std::error_code& ec) { return {AssetErrorKind::Io, core::os_error_text(ec)}; }
AssetError AssetError::io_text(std::string system_text) { return {AssetErrorKind::Io, std::move(system_text)}; }
AssetError AssetError::oodle_unsupported() { return {AssetErrorKind::OodleUnsupported}; }

std::string asset_error_text(const AssetError& e) {
  // There is no default, so a compiler that warns about switches can point out a kind without a
  // case. A value outside the listed kinds ends in the empty text below.
  switch (e.kind) {
    case AssetErrorKind::InvalidGameDir:
      return texts::invalid_game_dir(e.text);
    case AssetErrorKind::OodleLoad:
      return texts::oodle_load_failed(e.text, e.detail);
    case AssetErrorKind::OodleDecode:
      return texts::oodle_decode_failed(e.expected, e.returned);
    case AssetErrorKind::Block:
      return texts::block_failed(e.text);
    case AssetErrorKind::Format:
      return texts::format_failed(e.detail, e.text);
    case AssetErrorKind::NoLegacyManifest:
      return texts::kNoLegacyManifest;
    case AssetErrorKind::Dds:
      return texts::dds_failed(e.text);
    case AssetErrorKind::Png:
      return texts::png_failed(e.text);
    case AssetErrorKind::Io:
      return texts::io_failed(e.text);
    case AssetErrorKind::OodleUnsupported:
      return texts::kOodleUnsupported;
  }
  return {};
}

}  // namespace vnk::assets
