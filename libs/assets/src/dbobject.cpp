/*
 * Decodes a tagged binary value tree by recursive descent over one borrowed byte buffer. value()
 * picks the reading by the low five bits of a type byte; lists and objects go to container(),
 * which calls value() again for its children. Each result carries the position where reading goes
 * on, so the callers keep no shared cursor. One Reader serves a whole call of read_db_object, so
 * its budget covers the entire tree and not one branch. The first error ends the descent and is
 * passed up.
 */
#include "dbobject.hpp"

#include "bytes.hpp"
#include "fail.hpp"
#include "texts.hpp"
#include "vnk/core/text.hpp"

namespace vnk::assets {
namespace {

using Read = AssetResult<std::pair<DbObject, std::uint64_t>>;


// An unsigned LEB128 number of at most ten bytes; nothing when it needs more or runs out.
std::optional<std::pair<std::uint64_t, std::uint64_t>> read_varint(std::string_view d, std::uint64_t pos) {
  // Each byte adds seven bits, lowest group first: AC 02 gives 0x2C | (2 << 7) = 300, with the
  // returned position two bytes further on.
  std::uint64_t v = 0;
  for (unsigned shift = 0; shift <= 63; shift += 7) {
    if (pos >= d.size()) return std::nullopt;
    std::uint8_t b = core::ByteReader(d).u8_at(pos++);
    v |= std::uint64_t{b & 0x7Fu} << shift;
    if (b < 0x80) return std::pair{v, pos};
  }
  return std::nullopt;
}

// Children may reach past their parent's end, so one byte range can be read again by several
// parents, and a crafted buffer could make the tree grow without bound. Each value costs one
// unit and each text byte kept one more; a buffer whose values do not overlap never spends
// more units than it has bytes.
struct Reader {
  std::string_view data;
  std::uint64_t budget;

  // The size varint of a List or Object and the [start, end) it gives.
  AssetResult<std::pair<std::uint64_t, std::uint64_t>> range(std::uint64_t pos, const char* ctx,
                                                             std::string_view what) {
    auto size = read_varint(data, pos);
    if (!size) return format_error(ctx, texts::size_missing(what));
    std::uint64_t end;
    // The sum is checked for overflow before it is compared with the buffer size; a size near 2^64
    // would otherwise wrap to a small end and pass the next test.
    if (!bytes::add(size->second, size->first, end)) return format_error(ctx, texts::size_overflow(what));
    if (end > data.size()) return format_error(ctx, texts::container_past_end(what, end, data.size()));
    return std::pair{size->second, end};
  }

  // One loop serves both kinds; keep_names decides whether child names are stored or read and
  // dropped. The position given back is the declared end, not the place where the last child
  // stopped.
  Read container(std::uint64_t pos, int depth, bool keep_names) {
    const char* ctx = keep_names ? "DbObject::Object" : "DbObject::List";
    auto r = range(pos, ctx, keep_names ? texts::kWhatObject : texts::kWhatList);
    if (!r) return std::unexpected(r.error());
    auto [p, end] = *r;
    DbObject::List list;
    DbObject::Object fields;
    while (p < end) {
      std::uint8_t t = core::ByteReader(data).u8_at(p++);
      // A zero type byte closes the container early; what lies between it and `end` is skipped.
      if (t == 0) break;
      std::string name;
      // The top bit of a type byte means that no name follows. 0x07 is a text preceded by its name
      // and 0x87 a text without one; value() sees type 7 for both.
      if (t < 0x80) {
        auto s = read_cstring(data, p);
        if (!s) return format_error(ctx, keep_names ? texts::kFieldNameUnread : texts::kListItemNameUnread);
        name = std::move(s->first);
        p = s->second;
      }
      auto child = value(p, t, depth + 1);
      if (!child) return child;
      p = child->second;
      if (keep_names)
        fields.push_back(DbField{std::move(name), std::move(child->first)});
      else
        list.push_back(std::move(child->first));
    }
    if (keep_names) return std::pair{DbObject{std::move(fields)}, end};
    return std::pair{DbObject{std::move(list)}, end};
  }

  // A payload of `len` bytes from a varint length (String and ByteArray).
  AssetResult<std::pair<std::uint64_t, std::uint64_t>> sized(std::uint64_t pos, const char* ctx,
                                                             std::string_view what) {
    auto len = read_varint(data, pos);
    if (!len) return format_error(ctx, texts::length_missing(what));
    std::uint64_t end;
    if (!bytes::add(len->second, len->first, end)) return format_error(ctx, texts::length_overflow(what));
    if (end > data.size()) return format_error(ctx, texts::payload_past_end(what));
    return std::pair{len->second, end};
  }

  // Checks only that the payload is there. Its content is dropped, and the value becomes Other.
  Read fixed(std::uint64_t pos, std::uint64_t n, const char* ctx, std::string_view message) {
    if (!core::ByteReader(data).has(pos, n)) return format_error(ctx, std::string(message));
    return std::pair{DbObject{}, pos + n};
  }

  Read value(std::uint64_t pos, std::uint8_t type_byte, int depth) {
    // The outermost value has depth 0, so depth 32 is still read and 33 refused. This bounds the
    // recursion and with it the stack.
    if (depth > kMaxDbDepth) return format_error("DbObject", texts::kNestedTooDeep);
    // Tested before the decrement, because the unsigned budget would wrap from 0 to a huge number.
    if (budget == 0) return format_error("DbObject", texts::kTooManyValues);
    --budget;
    switch (type_byte & 0x1F) {
      case 1: return container(pos, depth, false);
      case 2: return container(pos, depth, true);
      case 6: return fixed(pos, 1, "DbObject::Bool", texts::kBoolMissing);
      case 7: {
        auto r = sized(pos, "DbObject::String", texts::kWhatString);
        if (!r) return std::unexpected(r.error());
        auto [start, end] = *r;
        // One trailing NUL is left out of the text but still counts for the position: a length of
        // 5 over "Data" and a NUL keeps 4 bytes and moves on by 5. The test end > start keeps a
        // zero length from looking at the byte before the text.
        std::uint64_t stop = (end > start && data[end - 1] == '\0') ? end - 1 : end;
        if (stop - start > budget) return format_error("DbObject", texts::kTooManyValues);
        budget -= stop - start;
        return std::pair{DbObject{core::utf8_lossy(data.substr(start, stop - start))}, end};
      }
      case 8: {
        if (!core::ByteReader(data).has(pos, 4)) return format_error("DbObject::Int32", texts::kInt32Missing);
        return std::pair{DbObject{static_cast<std::int32_t>(core::ByteReader(data).u32_at(pos))}, pos + 4};
      }
      case 9:
      case 12: return fixed(pos, 8, "DbObject::8B", texts::kEightBytesMissing);
      case 11: return fixed(pos, 4, "DbObject::Float32", texts::kFourBytesMissing);
      case 15: return fixed(pos, 16, "DbObject::Guid", texts::kGuidMissing);
      case 16: return fixed(pos, 20, "DbObject::Sha1", texts::kSha1Missing);
      case 19: {
        auto r = sized(pos, "DbObject::ByteArray", texts::kWhatByteArray);
        if (!r) return std::unexpected(r.error());
        // The bytes are not kept; only the position after them matters.
        return std::pair{DbObject{}, r->second};
      }
      default:
        return format_error("DbObject", texts::unknown_value_type(type_byte & 0x1F, pos));
    }
  }
};

}  // namespace

Read read_db_object(std::string_view data, std::uint64_t pos, std::uint8_t type_byte, int depth) {
  // The extra unit pays for the root even when the buffer is empty. An empty buffer, read with
  // type byte 0, thus fails as an unknown type and not as too many values.
  Reader r{data, data.size() + 1};
  return r.value(pos, type_byte, depth);
}

AssetResult<DbObject> read_db_buffer(std::string_view data) {
  std::uint8_t first = data.empty() ? 0 : core::ByteReader(data).u8_at(0);
  auto r = read_db_object(data, 1, first, 0);
  if (!r) return std::unexpected(r.error());
  return std::move(r->first);
}

// The pointer leads into `value` itself, so it holds only while that object lives and its fields
// stay unchanged.
const DbObject* lookup_field(const DbObject& value, std::string_view name) {
  const auto* fields = value.object();
  if (!fields) return nullptr;
  for (const auto& f : *fields)
    if (f.name == name) return &f.value;
  return nullptr;
}

std::string_view skip_signed_header(std::string_view data) {
  // The length has to be given: the literal begins with a NUL, so without it the view would be
  // empty and every buffer would seem to start with the signature.
  constexpr std::string_view kSigned("\x00\xD1\xCE\x01", 4);
  if (!data.starts_with(kSigned)) return data;
  // substr throws when the start lies past the end, so a signed buffer shorter than the header
  // gives an empty view instead.
  return data.size() < 556 ? data.substr(data.size()) : data.substr(556);
}

std::optional<std::pair<std::string, std::uint64_t>> read_cstring(std::string_view data, std::uint64_t start) {
  if (start >= data.size()) return std::nullopt;
  std::size_t zero = data.find('\0', start);
  if (zero == std::string_view::npos) return std::nullopt;
  return std::pair{core::utf8_lossy(data.substr(start, zero - start)), std::uint64_t{zero + 1}};
}

}  // namespace vnk::assets
