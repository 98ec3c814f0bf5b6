// Every text the core library answers or logs: the strict JSON reader's errors, state files,
// system errors and faults.
#pragma once

#include "vnk/core/named_text.hpp"

namespace vnk::core::texts {

// ---- The strict JSON reader ----

inline constexpr char kNumberOutOfRange[] = "number out of range";
inline constexpr char kBinaryValue[] = "binary values are not JSON";
inline constexpr Text<"duplicate field `{}`"> duplicate_field;
inline constexpr char kTooDeep[] = "recursion limit exceeded";
inline constexpr char kByteOrderMark[] = "expected value at line 1 column 1";
inline constexpr char kInvalidJson[] = "invalid JSON";
// What a value was: the first half of an invalid type.
inline constexpr char kNullValue[] = "null";
inline constexpr Text<"boolean `{}`"> boolean_value;
inline constexpr Text<"integer `{}`"> integer_value;
inline constexpr Text<"floating point `{}`"> float_value;
inline constexpr char kStringValue[] = "string ";
inline constexpr char kSequenceValue[] = "a sequence";
inline constexpr char kMapValue[] = "a map";
inline constexpr char kOtherValue[] = "a value";
// What a value should have been: the second half.
inline constexpr char kExpectedString[] = "a string";
inline constexpr char kExpectedBoolean[] = "a boolean";
inline constexpr Text<"struct {}"> expected_record;
inline constexpr Text<"invalid type: {}, expected {}"> invalid_type;
inline constexpr Text<"invalid value: integer `{}`, expected u64"> not_u64;
inline constexpr Text<"invalid value: integer `{}`, expected i64"> not_i64;
inline constexpr Text<"invalid length {}, expected fewer elements in array"> too_many_elements;
inline constexpr Text<"invalid value: integer `{}`, expected {}"> integer_not_in;
inline constexpr Text<"missing field `{}`"> missing_field;
inline constexpr char kTrailingCharacters[] = "trailing characters";
// Elements given, the record's name, the elements it has.
inline constexpr Text<"invalid length {}, expected struct {} with {} elements"> too_few_elements;

// ---- State files ----

inline constexpr Text<"lớn hơn {} byte"> larger_than;
inline constexpr char kNotPlainFile[] = "không phải file thường";
// File, reason, the name it was to go to, system error.
inline constexpr Text<"{} không hợp lệ ({}) và không cất được sang {}: {}"> not_set_aside;
// File, reason, the name it went to.
inline constexpr Text<"{} không hợp lệ ({}), đã cất sang {}"> set_aside;

// ---- Digests ----

inline constexpr char kNoSha256[] = "SHA-256 is not available";

// ---- System errors and faults ----

inline constexpr Text<"{} (os error {})"> os_error;
inline constexpr char kPanickedAt[] = "panicked at ";
inline constexpr char kNoThread[] = "failed to spawn thread";

}  // namespace vnk::core::texts
