// The one error type of the game-asset reader, with its display texts.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace vnk::assets {

enum class AssetErrorKind : std::uint8_t {
  InvalidGameDir,
  OodleLoad,
  OodleDecode,
  Block,
  Format,
  NoLegacyManifest,
  Dds,
  Png,
  Io,
  OodleUnsupported,
};

struct AssetError {
  AssetErrorKind kind = AssetErrorKind::Block;
  // InvalidGameDir and OodleLoad: the path; Block, Format, Dds, Png: the message; Io: the
  // system's error text.
  std::string text;
  // OodleLoad: the message; Format: the context word.
  std::string detail;
  // OodleDecode: the length asked for and what the library returned.
  std::uint64_t expected = 0;
  std::int64_t returned = 0;

  static AssetError invalid_game_dir(const std::filesystem::path& dir);
  static AssetError oodle_load(const std::filesystem::path& library, std::string message);
  static AssetError oodle_decode(std::uint64_t expected, std::int64_t returned);
  static AssetError block(std::string message);
  static AssetError format(std::string context, std::string message);
  static AssetError no_legacy_manifest();
  static AssetError dds(std::string message);
  static AssetError png(std::string message);
  static AssetError io(const std::error_code& ec);
  static AssetError io_text(std::string system_text);
  static AssetError oodle_unsupported();

  friend bool operator==(const AssetError&, const AssetError&) = default;
};

template <class T>
using AssetResult = std::expected<T, AssetError>;

// The Vietnamese display text of the error.
std::string asset_error_text(const AssetError& e);

}  // namespace vnk::assets
