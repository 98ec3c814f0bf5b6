// The one error type of the RAR import and its fixed texts.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vnk::import {

namespace fs = std::filesystem;

enum class ImportErrorKind {
  RarNotFound,
  DestinationExists,
  NotEnoughSpace,
  NotAPack,
  PasswordProtected,
  UnsafePaths,
  Cancelled,
  Incomplete,
  Damaged,
  MissingPart,
  Io,
  Unrar,
};

// Only the payload fields of `kind` are meaningful; message() never fails.
struct ImportError {
  ImportErrorKind kind = ImportErrorKind::Damaged;
  fs::path path;                      // RarNotFound, DestinationExists
  std::uint64_t need = 0;             // NotEnoughSpace
  std::uint64_t free = 0;             // NotEnoughSpace
  std::vector<std::string> entries;   // UnsafePaths
  std::string text;                   // Damaged (where), MissingPart (which), Io (message), Unrar
  std::string system_error;           // Io: "<description> (os error N)" or a fixed text
  std::int32_t code = 0;              // Unrar

  static ImportError rar_not_found(fs::path path);
  static ImportError destination_exists(fs::path path);
  static ImportError not_enough_space(std::uint64_t need, std::uint64_t free);
  static ImportError not_a_pack();
  static ImportError password_protected();
  static ImportError unsafe_paths(std::vector<std::string> entries);
  static ImportError cancelled();
  static ImportError incomplete();
  static ImportError damaged(std::string where);
  static ImportError missing_part(std::string which);
  static ImportError io(std::string message, std::string system_error);
  static ImportError unrar(std::int32_t code, std::string text);

  // The text the user is shown.
  std::string message() const;
};

// "1,2 KB": binary units with one decimal and a decimal comma; below 1024, "N B".
std::string format_size(std::uint64_t bytes);

// Shorthand for returning an ImportError from a function that answers std::expected.
inline std::unexpected<ImportError> fail(ImportError e) { return std::unexpected(std::move(e)); }

}  // namespace vnk::import
