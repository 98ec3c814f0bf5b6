// The Frostbite binary object format of layout.toc, and two byte routines shared by the
// Frostbite readers: the signed header of table-of-contents files and NUL-terminated texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vnk/assets/error.hpp"

namespace vnk::assets {

struct DbField;

// One value. Only lists, objects, texts and 32-bit integers keep their content; every other
// type that reads correctly is kept as Other.
struct DbObject {
  struct Other {
    friend bool operator==(const Other&, const Other&) = default;
  };
  using List = std::vector<DbObject>;
  using Object = std::vector<DbField>;  // file order, duplicates kept
  std::variant<Other, List, Object, std::string, std::int32_t> value;

  const List* list() const { return std::get_if<List>(&value); }
  const Object* object() const { return std::get_if<Object>(&value); }
  const std::string* string() const { return std::get_if<std::string>(&value); }
  const std::int32_t* int32() const { return std::get_if<std::int32_t>(&value); }
  friend bool operator==(const DbObject&, const DbObject&) = default;
};

struct DbField {
  std::string name;  // empty for an unnamed field
  DbObject value;
  friend bool operator==(const DbField&, const DbField&) = default;
};

inline constexpr int kMaxDbDepth = 32;

// Reads the value whose payload starts at `pos` (after its type byte and name); gives the value
// and the position after it. A whole buffer: type_byte = data[0], pos = 1, depth = 0.
AssetResult<std::pair<DbObject, std::uint64_t>> read_db_object(std::string_view data, std::uint64_t pos,
                                                               std::uint8_t type_byte, int depth);
// A whole buffer, as above.
AssetResult<DbObject> read_db_buffer(std::string_view data);

// The first field of an Object with exactly this name; nothing for other kinds.
const DbObject* lookup_field(const DbObject& value, std::string_view name);

// The body of a table-of-contents file: after the 556-byte signature header when the file
// starts with 00 D1 CE 01, else the whole buffer.
std::string_view skip_signed_header(std::string_view data);

// The text from `start` up to the next 0 byte (UTF-8, invalid sequences replaced) and the
// position after that byte; nothing when there is no 0 byte.
std::optional<std::pair<std::string, std::uint64_t>> read_cstring(std::string_view data, std::uint64_t start);

}  // namespace vnk::assets
