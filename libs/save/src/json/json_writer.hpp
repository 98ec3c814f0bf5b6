// The direct writer of the analysis answer's JSON: compact text, objects with their members
// in ascending byte order of their keys (as a key-sorted JSON value prints them), reals that
// are not finite written null. A record lists its fields in declared order, each with its
// key and writer; `by_key` orders the list once.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "career/row_pieces.hpp"
#include "vnk/core/json.hpp"
#include "vnk/save/analysis_json.hpp"

namespace vnk::save::json_out {

inline void put(std::string& out, std::int64_t v) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, static_cast<std::size_t>(end - buf));
}
inline void put(std::string& out, bool v) { out += v ? "true" : "false"; }
inline void put(std::string& out, std::string_view v) { core::append_json_string(out, v); }
inline void put(std::string& out, const std::string& v) { core::append_json_string(out, v); }
// A finite real in the JSON library's own shortest form (the digits and layout a JSON value
// prints), without building a value.
inline void put_real(std::string& out, double v) {
  if (std::isfinite(v)) {
    char buf[64];
    const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(end - buf));
  } else {
    out += "null";
  }
}

template <class T, class F>
void put_array(std::string& out, const std::vector<T>& rows, F one) {
  out.push_back('[');
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) out.push_back(',');
    one(out, rows[i]);
    TextHandOver::hand_over(out, TextHandOver::kPieceBytes);
  }
  out.push_back(']');
}

// A record key needs no escaping: it is one of this writer's own plain names.
inline void put_plain_key(std::string& out, std::string_view key, bool first) {
  if (!first) out.push_back(',');
  out.push_back('"');
  out.append(key);
  out.append("\":", 2);
}

// Whether a key is written as it is (no character JSON would escape).
constexpr bool is_plain_key(std::string_view key) {
  return std::all_of(key.begin(), key.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
  });
}

template <class T>
struct Field {
  std::string_view key;
  void (*write)(std::string&, const T&);
};

template <class T, std::size_t N>
std::array<Field<T>, N> by_key(std::array<Field<T>, N> fields) {
  for (const Field<T>& f : fields) {
    if (!is_plain_key(f.key)) throw std::logic_error("a record key that JSON escapes");
  }
  std::sort(fields.begin(), fields.end(), [](const Field<T>& a, const Field<T>& b) { return a.key < b.key; });
  return fields;
}

inline void put_key(std::string& out, std::string_view key, bool first) {
  if (!first) out.push_back(',');
  core::append_json_string(out, key);
  out.push_back(':');
}

// The object of record `a`'s fields and record `b`'s, both lists sorted by key.
template <class A, class B>
void put_record(std::string& out, const A& a, std::span<const Field<A>> fa, const B& b, std::span<const Field<B>> fb) {
  out.push_back('{');
  std::size_t i = 0, k = 0;
  while (i < fa.size() || k < fb.size()) {
    const bool from_a = k == fb.size() || (i < fa.size() && fa[i].key < fb[k].key);
    put_plain_key(out, from_a ? fa[i].key : fb[k].key, i + k == 0);
    if (from_a) {
      fa[i++].write(out, a);
    } else {
      fb[k++].write(out, b);
    }
  }
  out.push_back('}');
}

template <class A>
void put_record(std::string& out, const A& a, std::span<const Field<A>> fa) {
  put_record<A, A>(out, a, fa, a, {});
}

template <class T, std::size_t N>
void put_rows(std::string& out, const std::vector<T>& rows, const std::array<Field<T>, N>& fields) {
  put_array(out, rows, [&fields](std::string& o, const T& r) { put_record<T>(o, r, fields); });
}

// The same text as put_array. A long list is written in pieces on several threads joined in
// order. Without a hand-over, a run of rows at a time, so that at most one run's pieces are
// held beside the text: the first piece of a run is written on this thread straight into
// `out`, the others are given room for their rows at the length of the rows written before
// them. With one, the rows at once (nothing else is held: the text is all kept in its
// pieces), each thread cutting its text at about the hand-over's piece size, and all the
// pieces handed over in order.
inline constexpr std::size_t kRowsPerPiece = 2048;
inline constexpr std::size_t kRowsPerRun = kRowsPerPiece * kMostRowPieces;
// `row_bytes` guesses a row's length: without a hand-over, `out` is given room for the list
// at once.
template <class T, class F>
void put_many(std::string& out, const std::vector<T>& rows, F one, std::size_t row_bytes = 0) {
  out.push_back('[');
  if (TextHandOver::active()) {
    std::vector<std::vector<std::string>> cuts = in_row_pieces(
        rows.size(), kRowsPerPiece,
        [&](std::size_t begin, std::size_t end) {
          std::vector<std::string> cut;
          std::string text;
          for (std::size_t i = begin; i < end; ++i) {
            if (text.empty()) text.reserve(TextHandOver::kPieceBytes + TextHandOver::kPieceBytes / 16);
            if (i > 0) text.push_back(',');
            one(text, rows[i]);
            if (text.size() >= TextHandOver::kPieceBytes) {
              cut.push_back(std::move(text));
              text = std::string();
            }
          }
          if (!text.empty()) {
            // The last piece of a run is given back the room it left unused: the answer holds
            // every piece until it is sent.
            if (text.size() < text.capacity() / 2) text.shrink_to_fit();
            cut.push_back(std::move(text));
          }
          return cut;
        });
    TextHandOver::hand_over(out);
    for (std::vector<std::string>& cut : cuts) {
      for (std::string& piece : cut) TextHandOver::hand_over(piece);
    }
    out.push_back(']');
    return;
  }
  if (row_bytes != 0) out.reserve(out.size() + rows.size() * row_bytes);
  const std::size_t list_start = out.size();
  for (std::size_t run = 0; run < rows.size(); run += kRowsPerRun) {
    const std::size_t run_end = std::min(rows.size(), run + kRowsPerRun);
    const std::size_t row_bytes = run == 0 ? 0 : (out.size() - list_start) / run * 9 / 8 + 1;
    const std::vector<std::string> texts = in_row_pieces(run_end - run, kRowsPerPiece, [&](std::size_t begin, std::size_t end) {
      std::string own;
      std::string& text = begin == 0 ? out : own;
      if (begin != 0) text.reserve((end - begin) * row_bytes);
      for (std::size_t i = run + begin; i < run + end; ++i) {
        if (i > 0) text.push_back(',');
        one(text, rows[i]);
      }
      return own;
    });
    for (std::size_t piece = 1; piece < texts.size(); ++piece) out += texts[piece];
  }
  out.push_back(']');
}

// The same text as put_rows, written as put_many writes.
template <class T, std::size_t N>
void put_many_rows(std::string& out, const std::vector<T>& rows, const std::array<Field<T>, N>& fields,
                   std::size_t row_bytes = 0) {
  put_many(out, rows, [&fields](std::string& o, const T& r) { put_record<T>(o, r, fields); }, row_bytes);
}

// An optional value: null when absent.
inline void put(std::string& out, const std::optional<std::int64_t>& v) {
  if (v) {
    put(out, *v);
  } else {
    out += "null";
  }
}
inline void put(std::string& out, const std::optional<std::string>& v) {
  if (v) {
    put(out, std::string_view(*v));
  } else {
    out += "null";
  }
}

// An optional real: null when absent or not finite.
inline void put_real(std::string& out, const std::optional<double>& v) {
  if (v) {
    put_real(out, *v);
  } else {
    out += "null";
  }
}

}  // namespace vnk::save::json_out
