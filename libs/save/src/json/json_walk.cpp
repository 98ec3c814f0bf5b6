#include "json/json_walk.hpp"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vnk::save {

namespace {

using Json = nlohmann::json;

class Walker {
 public:
  explicit Walker(const JsonWalk& walk) : walk_(walk) {}

  bool null() { return other(); }
  bool boolean(bool) { return other(); }
  bool number_integer(Json::number_integer_t v) { return scalar(JsonLeaf(std::int64_t{v})); }
  bool number_unsigned(Json::number_unsigned_t v) {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return other();
    return scalar(JsonLeaf(static_cast<std::int64_t>(v)));
  }
  bool number_float(Json::number_float_t, const Json::string_t&) { return other(); }
  bool string(Json::string_t& s) { return scalar(JsonLeaf(std::string_view(s))); }
  bool binary(Json::binary_t&) { return false; }

  bool start_object(std::size_t) {
    if (enter_skipped()) return true;
    if (nesting_ > 0) keys_.push_back(std::move(pending_));
    ++nesting_;
    return !walk_.open || walk_.open(keys_);
  }
  bool key(Json::string_t& k) {
    if (skipped_ > 0) return true;
    skip_next_ = walk_.skip && walk_.skip(nesting_, k);
    pending_ = std::move(k);
    return true;
  }
  bool end_object() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    if (--nesting_ > 0) keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return enter_skipped(); }
  bool end_array() {
    --skipped_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // Inside a skipped value, or the start of one: one level deeper.
  bool enter_skipped() {
    if (skipped_ > 0) {
      ++skipped_;
      return true;
    }
    if (!std::exchange(skip_next_, false)) return false;
    skipped_ = 1;
    return true;
  }
  // A value the walk does not read: fine only when skipped.
  bool other() { return skipped_ > 0 || std::exchange(skip_next_, false); }
  bool scalar(JsonLeaf v) {
    if (skipped_ > 0 || std::exchange(skip_next_, false)) return true;
    if (nesting_ == 0 || !walk_.leaf) return false;
    keys_.push_back(std::move(pending_));
    const bool ok = walk_.leaf(keys_, v);
    keys_.pop_back();
    return ok;
  }

  const JsonWalk& walk_;
  std::vector<std::string> keys_;  // the keys leading to the open object
  std::string pending_;            // the key of the next value
  std::size_t nesting_ = 0;        // objects open, not counting skipped ones
  std::size_t skipped_ = 0;        // containers open inside a skipped value
  bool skip_next_ = false;         // the next value is skipped
};

}  // namespace

bool walk_json(std::string_view text, const JsonWalk& walk) {
  Walker walker(walk);
  try {
    return Json::sax_parse(text.begin(), text.end(), &walker, nlohmann::detail::input_format_t::json, true);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vnk::save
