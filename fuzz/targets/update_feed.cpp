// The update feed as the update check reads it: the document, the installer entry of each
// target, and its version written back reading as the same version; the same bytes as a
// version text and as a feed date.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "vnk/update/feed.hpp"
#include "vnk/update/semver.hpp"

using namespace vnk::update;

namespace {

void check_version_round_trip(const Version& v) {
  const auto back = parse_version(version_text(v));
  VNK_FUZZ_CHECK(back.has_value() && compare_versions(*back, v) == std::strong_ordering::equal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto feed = parse_update_feed(bytes)) {
    check_version_round_trip(feed->version);
    if (feed->pub_date) VNK_FUZZ_CHECK(is_rfc3339_date_time(*feed->pub_date));
    for (std::string_view target : {"windows-x86_64", ""}) (void)feed_entry_for(*feed, target);
  }
  if (const auto v = parse_version(bytes)) check_version_round_trip(*v);
  (void)is_rfc3339_date_time(bytes);
  return 0;
}
