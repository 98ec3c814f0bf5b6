// The JSON form of the analysis lists in the `analyze_save` answer, written directly as
// compact text: every object lists its members in ascending byte order of their keys (as a
// key-sorted JSON value prints them), lists are arrays and never null, a real that is not
// finite is written null. The answer is large (the directory lists every player), so it is
// never built as a value first.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/core/json.hpp"
#include "vnk/save/analyze.hpp"

namespace vnk::save {

// One member of an object: its key and the writer of its value.
struct JsonMember {
  std::string key;
  std::function<void(std::string& out)> write;
};

// Appends the object of `members`, in ascending byte order of their keys.
void append_json_object(std::string& out, std::vector<JsonMember> members);
// The same object in steps: the members are sorted once, then written a range at a time,
// the range starting at 0 opening the object and the one ending at the last closing it.
void sort_json_members(std::vector<JsonMember>& members);
void append_json_members(std::string& out, const std::vector<JsonMember>& members, std::size_t begin, std::size_t end);
// While one is alive on a thread, the text written on that thread is handed over in pieces of
// about `kPieceBytes` as it grows (between members, array elements and rows), so that a long
// text never needs one block of memory as large as itself: small pieces are made from memory
// the process already holds. Each hand-over takes the whole of `out` and leaves it empty;
// the pieces in order are the text.
class TextHandOver {
 public:
  static constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
  explicit TextHandOver(std::function<void(std::string&& piece)> take);
  ~TextHandOver();
  TextHandOver(const TextHandOver&) = delete;
  TextHandOver& operator=(const TextHandOver&) = delete;
  static bool active();
  // Hands `out` over when a hand-over is alive on this thread and `out` holds at least
  // `at_least` bytes; true when it did.
  static bool hand_over(std::string& out, std::size_t at_least = 0);

 private:
  std::function<void(std::string&&)> take_;
  TextHandOver* outer_;
};

// Appends a value as core::json_compact writes it.
void append_json_value(std::string& out, const core::Json& value);

// The sixteen members `save` to `team_of_week` of the answer; the caller adds `career`,
// `club` and `history`. The members' writers read `analysis`, which must outlive them.
std::vector<JsonMember> analysis_list_members(const CareerAnalysis& analysis);

// The `career` member: the season summary's object, or null without one.
void append_career_json(std::string& out, const std::optional<CareerSummary>& career);
// The `club` member: the club view's object, or null without one.
void append_club_json(std::string& out, const std::optional<ClubView>& club);

// Those sixteen members as one object, as text and as a value.
std::string analysis_lists_text(const CareerAnalysis& analysis);
core::Json analysis_lists_json(const CareerAnalysis& analysis);

}  // namespace vnk::save
