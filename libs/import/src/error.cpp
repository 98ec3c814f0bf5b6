/*
 * Builds import errors through factories that set a kind together with the payload that kind
 * needs, and later turns them into the text shown to the user. message() reads the fields by kind
 * alone, so a factory and its case in the switch must agree on which fields carry the data.
 */
#include "error.hpp"

#include "texts.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import {
namespace {

// Starts from the defaults, so payload fields the kind does not use stay empty or zero.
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
// Both sizes have the same type, so swapped arguments would compile unnoticed; note that the text
// function in message() takes the free size first.
ImportError ImportError::not_enough_space(std::uint64_t need, std::uint64_t free) {
  ImportError e = of_kind(ImportErrorKind::NotEnoughSpace);
  e.need = need;
  e.free = free;
  return e;
}
ImportError ImportError::not_a_pack() { return of_kind(ImportErrorKind::NotAPack); }
ImportError ImportError::password_protected() { return of_kind(ImportErrorKind::PasswordProtected); }
// The whole list is kept for callers, although message() names just the first entry.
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
  // There is no default case, which lets compilers warn when a new kind has no text.
  switch (kind) {
    case ImportErrorKind::RarNotFound:
      return texts::rar_not_found(core::path_text(path));
    case ImportErrorKind::DestinationExists:
      return texts::destination_exists(core::path_text(path));
    case ImportErrorKind::NotEnoughSpace:
      return texts::not_enough_space(format_size(free), format_size(need));
    case ImportErrorKind::NotAPack:
      return texts::kNotAPack;
    case ImportErrorKind::PasswordProtected:
      return texts::kPasswordProtected;
    case ImportErrorKind::UnsafePaths:
      // front() needs an element, so an empty list falls back to a fixed wording.
      return texts::unsafe_paths(entries.empty() ? std::string(texts::kUnsafePathUnnamed) : entries.front());
    case ImportErrorKind::Cancelled:
      return texts::kCancelled;
    case ImportErrorKind::Incomplete:
      return texts::kIncomplete;
    case ImportErrorKind::Damaged:
      return texts::damaged(text);
    case ImportErrorKind::MissingPart:
      return texts::missing_part(text);
    case ImportErrorKind::Io:
      return texts::with_system_error(text, system_error);
    case ImportErrorKind::Unrar:
      return texts::unrar_failed(code, text);
  }
  // Reached only when `kind` holds a value outside the enumerators.
  return {};
}

std::string format_size(std::uint64_t bytes) {
  // Ordered from largest to smallest, because the loop takes the first unit that fits. 1536 bytes
  // miss the first two and become 1536 / 1024 = 1.5 kilobytes. Gigabytes are the top unit, so 5
  // TiB reads as 5120 of them.
  static constexpr struct {
    std::uint64_t unit;
    const char* name;
  } kUnits[] = {{1ull << 30, texts::kGigabytes}, {1ull << 20, texts::kMegabytes}, {1ull << 10, texts::kKilobytes}};
  for (const auto& u : kUnits) {
    if (bytes >= u.unit) {
      std::string out = texts::size_in_unit(static_cast<double>(bytes) / static_cast<double>(u.unit), u.name);
      // Swaps the decimal point for a comma in the finished text, so a dot in a unit name would be
      // changed too.
      for (char& c : out)
        if (c == '.') c = ',';
      return out;
    }
  }
  // Sizes from 0 to 1023 arrive here and stay whole numbers.
  return texts::size_in_bytes(bytes);
}

}  // namespace vnk::import
