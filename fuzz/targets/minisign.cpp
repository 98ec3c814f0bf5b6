// A minisign signature of an update installer as the install checks it. The input is four
// lines and the rest: the public key (base64), the signature (base64), the version the
// trusted comment must name, the signed bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vnk/update/minisign.hpp"

namespace {

// The text up to the next line feed (all of it when there is none); `rest` moves past it.
std::string_view next_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view key = next_line(rest);
  const std::string_view signature = next_line(rest);
  const std::string_view version = next_line(rest);
  (void)vnk::update::verify_minisign(key, signature, rest, version);
  return 0;
}
