/*
 * Checks the DbObject reader on buffers made by the writer helpers and on raw bytes, together with
 * skip_signed_header and read_cstring. A value starts with a type byte whose low bits give the
 * kind and whose 0x80 bit says that no name follows. Lists and objects then carry a varint size
 * that counts from just after itself, which is where the end offsets in the error texts come from.
 * Two further limits are tested on valid-looking input: the nesting depth and the total number of
 * values read.
 */
#include <gtest/gtest.h>

#include "dbobject.hpp"
#include "support/frostbite_writer.hpp"

using namespace vnk::assets;
namespace t = vnk::test;

namespace {

// An empty string stands for success, so accepted and refused inputs can be compared in the same
// way.
std::string error_of(std::string_view bytes) {
  auto r = read_db_buffer(bytes);
  return r ? "" : asset_error_text(r.error());
}

// Takes ints so that bytes above 0x7F can be listed without a narrowing error.
std::string raw(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

TEST(DbObject, ReadsTheValuesTheScanNeeds) {
  std::string file = t::db_object("", {t::db_list("chunks", {t::db_object("", {t::db_int32("persistentIndex", -7),
                                                                               t::db_string("installBundle", "win32/a")}),
                                                            t::db_value(6, "", "\x01"), t::db_value(15, "", std::string(16, 'g'))}),
                                       t::db_string("dup", "first"), t::db_string("dup", "second"),
                                       t::db_value(19, "bytes", t::varint(3) + "xyz"), t::db_value(9, "", std::string(8, 'q')),
                                       t::db_value(11, "f", "1234"), t::db_value(16, "sha", std::string(20, 's'))});
  auto v = read_db_buffer(file);
  ASSERT_TRUE(v) << asset_error_text(v.error());
  const DbObject* chunks = lookup_field(*v, "chunks");
  ASSERT_TRUE(chunks && chunks->list());
  // The bool and the GUID still take a place in the list although their values are not kept; the
  // second element equals an empty DbObject. Element positions therefore match the file.
  ASSERT_EQ(chunks->list()->size(), 3u);
  const DbObject& first = (*chunks->list())[0];
  EXPECT_EQ(*lookup_field(first, "persistentIndex")->int32(), -7);
  EXPECT_EQ(*lookup_field(first, "installBundle")->string(), "win32/a");
  EXPECT_EQ((*chunks->list())[1], DbObject{});
  // Of two fields with the same name, the first wins. Names are case-sensitive, and a lookup in a
  // list or a string gives null, not an error.
  EXPECT_EQ(*lookup_field(*v, "dup")->string(), "first");
  EXPECT_EQ(lookup_field(*v, "Dup"), nullptr);
  EXPECT_EQ(lookup_field(*chunks, "chunks"), nullptr);
  EXPECT_EQ(lookup_field(*lookup_field(*v, "dup"), "x"), nullptr);
}

TEST(DbObject, EdgeCases) {
  // A List whose terminator comes early still ends at its declared end.
  auto list = read_db_object(raw({0x81, 6, 0x88, 1, 0, 0, 0, 0, 0xEE}), 1, 0x81, 0);
  ASSERT_TRUE(list);
  // The size byte sits at offset 1, so the contents start at 2 and end at 2 + 6 = 8, leaving the
  // 0xEE unread.
  EXPECT_EQ(list->second, 8u);
  EXPECT_EQ(list->first.list()->size(), 1u);
  // Strings: only the last byte is dropped when it is 0.
  EXPECT_EQ(*read_db_buffer(raw({0x87, 3, 'a', 'b', 0}))->string(), "ab");
  // Two zeros: the last is dropped as the terminator and the other stays as text.
  EXPECT_EQ(*read_db_buffer(raw({0x87, 2, 0, 0}))->string(), std::string(1, '\0'));
  // C3 28 is not valid UTF-8; the bad byte becomes U+FFFD and the "(" survives.
  EXPECT_EQ(*read_db_buffer(raw({0x87, 2, 0xC3, 0x28}))->string(), "\xEF\xBF\xBD(");

  // Nine FF bytes and 01 form the varint 2^64 - 1, which overflows once the position is added; ten
  // bytes that all have the continuation bit set give no number at all, so the size counts as
  // missing. An end past the buffer is reported with both numbers: for 81 09 00 the contents start
  // at 2, giving 11 > 3. In the cases with 'a', 'b' the name has no terminating zero before the
  // end of the data.
  struct Case {
    std::string bytes;
    std::string want;
  } cases[] = {
      {raw({0}), "lỗi phân tích dữ liệu Frostbite (DbObject): kiểu DbObject không rõ: 0 tại offset 1"},
      {raw({0x83, 0}), "lỗi phân tích dữ liệu Frostbite (DbObject): kiểu DbObject không rõ: 3 tại offset 1"},
      {raw({0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0}),
       "lỗi phân tích dữ liệu Frostbite (DbObject::List): thiếu kích thước list"},
      {raw({0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       "lỗi phân tích dữ liệu Frostbite (DbObject::List): tràn kích thước list"},
      {raw({0x81, 9, 0}), "lỗi phân tích dữ liệu Frostbite (DbObject::List): list vượt cuối file (11 > 3)"},
      {raw({0x81, 3, 0x08, 'a', 'b'}), "lỗi phân tích dữ liệu Frostbite (DbObject::List): lỗi đọc tên phần tử list"},
      {raw({0x82}), "lỗi phân tích dữ liệu Frostbite (DbObject::Object): thiếu kích thước object"},
      {raw({0x82, 5, 0}), "lỗi phân tích dữ liệu Frostbite (DbObject::Object): object vượt cuối file (7 > 3)"},
      {raw({0x82, 3, 0x08, 'a', 'b'}), "lỗi phân tích dữ liệu Frostbite (DbObject::Object): lỗi đọc tên trường"},
      {raw({0x87}), "lỗi phân tích dữ liệu Frostbite (DbObject::String): thiếu độ dài chuỗi"},
      {raw({0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       "lỗi phân tích dữ liệu Frostbite (DbObject::String): tràn độ dài chuỗi"},
      {raw({0x87, 4, 'a'}), "lỗi phân tích dữ liệu Frostbite (DbObject::String): chuỗi vượt cuối file"},
      {raw({0x88, 1, 2, 3}), "lỗi phân tích dữ liệu Frostbite (DbObject::Int32): thiếu 4 byte i32"},
      {raw({0x86}), "lỗi phân tích dữ liệu Frostbite (DbObject::Bool): thiếu byte bool"},
      {raw({0x89, 1}), "lỗi phân tích dữ liệu Frostbite (DbObject::8B): thiếu 8 byte"},
      {raw({0x8C, 1}), "lỗi phân tích dữ liệu Frostbite (DbObject::8B): thiếu 8 byte"},
      {raw({0x8B, 1}), "lỗi phân tích dữ liệu Frostbite (DbObject::Float32): thiếu 4 byte"},
      {raw({0x8F, 1}), "lỗi phân tích dữ liệu Frostbite (DbObject::Guid): thiếu 16 byte guid"},
      {raw({0x90, 1}), "lỗi phân tích dữ liệu Frostbite (DbObject::Sha1): thiếu 20 byte sha1"},
      {raw({0x93}), "lỗi phân tích dữ liệu Frostbite (DbObject::ByteArray): thiếu độ dài bytearray"},
      {raw({0x93, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       "lỗi phân tích dữ liệu Frostbite (DbObject::ByteArray): tràn độ dài bytearray"},
      {raw({0x93, 2, 1}), "lỗi phân tích dữ liệu Frostbite (DbObject::ByteArray): bytearray vượt cuối file"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.bytes), c.want);
}

TEST(DbObject, NestingDepthAndOverlappingValues) {
  // Wraps one integer in `levels` lists, so the depth reached is levels + 1.
  auto nested = [](int levels) {
    std::string v = t::db_int32("", 1);
    for (int i = 0; i < levels; ++i) v = t::db_list("", {v});
    return v;
  };
  EXPECT_EQ(error_of(nested(32)), "");  // 33 levels with the integer
  EXPECT_EQ(error_of(nested(33)), "lỗi phân tích dữ liệu Frostbite (DbObject): lồng nhau vượt quá độ sâu cho phép");

  // Each level holds two children that both read the level below: one through a list whose
  // declared end stops short of what its child reads, one through a skipped byte array. The
  // reads double per level; a buffer of 125 bytes would make 2^10 copies of the innermost value.
  std::string v = t::db_int32("", 5);
  // The level below starts at offset 12 of each new prefix. The outer list holds a list at 2 that
  // declares its end at 8, but its child at 4 skips a 4-byte array from 8 to 12 and reads the
  // level below. Reading then resumes at the declared end, 8, where a second list passes an empty
  // array and reaches 12 again. Ten prefixes of 12 bytes and the 5-byte integer make the 125
  // bytes.
  for (int level = 0; level < 10; ++level)
    v = raw({0x81, 0x0B, 0x81, 0x04, 0x81, 0x07, 0x93, 0x04, 0x81, 0x03, 0x93, 0x00}) + v;
  // The depth stays within its limit here, so it is the count of values, held against the length
  // of the data, that stops the doubling.
  EXPECT_EQ(error_of(v), "lỗi phân tích dữ liệu Frostbite (DbObject): số giá trị vượt quá độ dài dữ liệu");
}

TEST(DbObject, SignedHeaderAndTexts) {
  std::string body = "BODY";
  EXPECT_EQ(skip_signed_header(t::signed_file(body)), body);
  // The signed magic with just 296 bytes after it leaves an empty body, not an error.
  EXPECT_EQ(skip_signed_header(std::string("\x00\xD1\xCE\x01", 4) + std::string(296, 'x')), "");
  std::string plain = std::string("\x00\xD1\xCE\x00", 4) + "rest";
  // A fourth byte of 0 is not taken as a signed file, so the input comes back whole, magic
  // included; so does one too short to hold a magic.
  EXPECT_EQ(skip_signed_header(plain), plain);
  EXPECT_EQ(skip_signed_header("ab"), "ab");

  std::string d = std::string("ab\0\0cd", 6);
  // The second number is the offset just past the terminator, where the next read starts: 0 gives
  // "ab" and 3, and 3 gives an empty string and 4. From 4 there is "cd" without a terminator, and
  // 6 is the end of the data; both give nothing.
  EXPECT_EQ(read_cstring(d, 0), std::make_optional(std::pair<std::string, std::uint64_t>{"ab", 3}));
  EXPECT_EQ(read_cstring(d, 3), std::make_optional(std::pair<std::string, std::uint64_t>{"", 4}));
  EXPECT_EQ(read_cstring(d, 4), std::nullopt);
  EXPECT_EQ(read_cstring(d, 6), std::nullopt);
}
