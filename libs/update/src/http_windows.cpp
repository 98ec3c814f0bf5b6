// The HTTP client on Windows: WinHTTP, with TLS verified by the system. Redirects are followed
// here, not by WinHTTP, so that every new address is checked before it is asked.
#ifdef _WIN32

#include <windows.h>
#include <winhttp.h>

#include <array>
#include <charconv>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "address_check.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/update/http.hpp"

namespace vnk::update {
namespace {

// The same limit as CURLOPT_MAXREDIRS in the Linux client.
constexpr int kMaxRedirects = 10;
// Caps what header() will allocate for one value, counted in bytes and not in characters.
constexpr DWORD kMaxHeaderBytes = 64 * 1024;

// Owns one WinHTTP handle. A move leaves null behind, so each handle is closed once; null also
// stands for a failed open and is not closed.
struct Handle {
  HINTERNET h = nullptr;
  explicit Handle(HINTERNET handle) : h(handle) {}
  Handle(Handle&& o) noexcept : h(std::exchange(o.h, nullptr)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h) ::WinHttpCloseHandle(h);
  }
};

std::string error_text(DWORD code) {
  // WinHTTP's own codes, from 12000 on, have their texts in winhttp.dll and not in the system's
  // message table, so they need a lookup of their own.
  if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_BASE + 200) {
    wchar_t* buffer = nullptr;
    DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
        ::GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // If no message was found, the buffer is null and n is 0; the text is then empty and the bare
    // code is reported.
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    if (text.empty()) return fmt::format("WinHTTP error (os error {})", code);
    return fmt::format("{} (os error {})", core::wide_to_utf8(text), code);
  }
  return core::windows_error_text(code);
}
std::string last_error_text() { return error_text(::GetLastError()); }

struct UrlParts {
  std::string scheme;  // lower case
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring target;  // path and query
};

std::expected<UrlParts, std::string> crack(std::string_view url) {
  const std::wstring w = core::utf8_to_wide(url);
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into `w` instead of copying.
  // The parts must therefore be copied into `p` before `w` goes away.
  c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (w.empty() || !::WinHttpCrackUrl(w.c_str(), static_cast<DWORD>(w.size()), 0, &c)) return std::unexpected(last_error_text());
  UrlParts p;
  // Lower case lets send and follow compare the scheme with "https" directly.
  p.scheme = core::ascii_lower(core::wide_to_utf8(std::wstring_view(c.lpszScheme, c.dwSchemeLength)));
  p.host.assign(c.lpszHostName, c.dwHostNameLength);
  p.port = c.nPort;
  p.target.assign(c.lpszUrlPath, c.dwUrlPathLength);
  std::wstring_view extra(c.lpszExtraInfo ? c.lpszExtraInfo : L"", c.dwExtraInfoLength);
  // The extra part holds the query and the fragment, and a fragment is not sent to a server:
  // "?a=1#top" leaves "?a=1". Without a '#', find gives npos and the whole part is kept.
  p.target += extra.substr(0, extra.find(L'#'));
  if (p.target.empty()) p.target = L"/";
  return p;
}

// A header's value; none when absent or unreasonably long.
std::optional<std::wstring> header(HINTERNET request, DWORD which) {
  // The first query has no buffer and is meant to fail: ERROR_INSUFFICIENT_BUFFER is the good case
  // and brings the size in bytes, while any other error means there is no value to read.
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > kMaxHeaderBytes) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  // On success the size no longer counts the terminator. For "42" the first query reports 6 bytes,
  // the string gets 4 characters, the second query reports 4 bytes, and 2 characters remain.
  value.resize(size / sizeof(wchar_t));
  return value;
}

// The whole value must be one number that fits 64 bits; "12, 12" or an overflow counts as no
// length. read_body then goes without its checks against the announced length.
std::optional<std::uint64_t> announced_length(HINTERNET request) {
  auto text = header(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::string digits = core::wide_to_utf8(*text);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// Where a redirect leads, made absolute against the address that answered it.
std::string resolve_location(const std::string& base, const std::string& location) {
  const auto colon = location.find(':');
  if (colon != std::string::npos && location.find_first_of("/?#") > colon) return location;
  const auto scheme_end = base.find("://");
  // "//h2/x" names a new host but keeps the scheme, so only the part up to the base's colon is put
  // before it.
  if (location.starts_with("//")) return base.substr(0, base.find(':')) + ":" + location;
  // The search starts behind "://", or its slashes would be taken for the start of the path.
  const auto path_start = base.find_first_of("/?#", scheme_end == std::string::npos ? 0 : scheme_end + 3);
  const std::string origin = base.substr(0, path_start);
  if (location.starts_with('/')) return origin + location;
  std::string path = path_start == std::string::npos ? "/" : base.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// Members are destroyed in reverse order, so the request closes before the connection it was
// opened on. Keep them in this order.
struct Exchange {
  Handle connection{nullptr};
  Handle request{nullptr};
  long status = 0;
};

// Sends one GET and reads the answer's status line and headers.
std::expected<Exchange, HttpFailure> send(HINTERNET session, const std::string& url, const HttpRequest& r) {
  auto parts = crack(url);
  if (!parts) return std::unexpected(HttpFailure{HttpFailureKind::Refused, parts.error()});
  Exchange x;
  x.connection.h = ::WinHttpConnect(session, parts->host.c_str(), parts->port, 0);
  if (!x.connection.h) return std::unexpected(HttpFailure{HttpFailureKind::Unsent, last_error_text()});
  // Plain http can get here only with the first address, which address_allowed has passed; follow
  // lets nothing but https through after that.
  const DWORD flags = parts->scheme == "https" ? WINHTTP_FLAG_SECURE : 0;
  x.request.h = ::WinHttpOpenRequest(x.connection.h, L"GET", parts->target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!x.request.h) return std::unexpected(HttpFailure{HttpFailureKind::Setup, last_error_text()});
  // WinHTTP follows redirects by itself unless told otherwise, and then follow would not see the
  // addresses in between. It has to be set before the request is sent.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!::WinHttpSetOption(x.request.h, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
    return std::unexpected(HttpFailure{HttpFailureKind::Setup, last_error_text()});
  // WinHTTP takes all further headers as one string with a line end after each; the length passed
  // below counts characters, not bytes.
  std::wstring headers;
  for (const std::string& h : r.headers) headers += core::utf8_to_wide(h) + L"\r\n";
  if (!::WinHttpSendRequest(x.request.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !::WinHttpReceiveResponse(x.request.h, nullptr))
    return std::unexpected(HttpFailure{HttpFailureKind::Unsent, last_error_text()});
  // The number flag makes WinHTTP store a DWORD here instead of text.
  DWORD status = 0, size = sizeof status;
  if (!::WinHttpQueryHeaders(x.request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return std::unexpected(HttpFailure{HttpFailureKind::Unsent, last_error_text()});
  x.status = static_cast<long>(status);
  return x;
}

// Follows redirects (to https only) up to the answer that is not one.
std::expected<Exchange, HttpFailure> follow(HINTERNET session, const HttpRequest& r) {
  std::string url = r.url;
  for (int redirects = 0;; ++redirects) {
    auto x = send(session, url, r);
    if (!x || !is_redirect(x->status)) return x;
    auto location = header(x->request.h, WINHTTP_QUERY_LOCATION);
    // A redirect status without a location leads nowhere, so it counts as the final answer and
    // http_get judges its status.
    if (!location) return x;
    // `redirects` counts those already followed: ten are followed, and an eleventh redirect answer
    // ends here, after eleven requests.
    if (redirects == kMaxRedirects)
      return std::unexpected(HttpFailure{HttpFailureKind::Body, "too many redirects", x->status});
    url = resolve_location(url, core::wide_to_utf8(*location));
    // Checked before the loop sends again, so a refused address is never contacted. Plain http is
    // refused here even for loopback.
    auto next = parse_address(url);
    if (!next || next->scheme != "https")
      return std::unexpected(HttpFailure{HttpFailureKind::Refused, insecure_address_text(url), x->status});
  }
}

std::expected<HttpReply, HttpFailure> read_body(HINTERNET request, long status, const HttpRequest& r,
                                                std::chrono::steady_clock::time_point deadline) {
  HttpReply reply{status, announced_length(request), {}};
  // An announced length over the limit is refused before a single byte is read; the test in the
  // loop covers answers that announce none or send more.
  if (reply.content_length && *reply.content_length > r.max_body)
    return std::unexpected(HttpFailure{HttpFailureKind::TooLarge,
                                       fmt::format("the answer is longer than {} bytes", r.max_body), status, 0});
  std::array<char, 64 * 1024> piece;
  std::uint64_t received = 0;
  for (;;) {
    DWORD n = 0;
    if (!::WinHttpReadData(request, piece.data(), static_cast<DWORD>(piece.size()), &n))
      return std::unexpected(HttpFailure{HttpFailureKind::Body, last_error_text(), status, received});
    if (n == 0) break;
    // `received` stays at or below max_body, so this difference cannot wrap, whereas adding n
    // first could.
    if (n > r.max_body - received)
      return std::unexpected(HttpFailure{HttpFailureKind::TooLarge,
                                         fmt::format("the answer is longer than {} bytes", r.max_body), status,
                                         received});
    if (r.on_data) {
      if (auto kept = r.on_data(std::string_view(piece.data(), n)); !kept)
        return std::unexpected(HttpFailure{HttpFailureKind::Sink, kept.error(), status, received});
    } else {
      reply.body.append(piece.data(), n);
    }
    received += n;
    if (r.on_piece) r.on_piece(n, reply.content_length);
    // The session's timeouts bound each single step; this bounds the sum of them. Without a
    // timeout the deadline is meaningless, hence the first test.
    if (r.timeout.count() > 0 && std::chrono::steady_clock::now() > deadline)
      return std::unexpected(HttpFailure{HttpFailureKind::Body,
                                         fmt::format("no whole answer within {} ms", r.timeout.count()), status,
                                         received});
  }
  // A read of zero bytes ends the loop but does not prove the body whole, so the count is held
  // against the announced length where there is one.
  if (reply.content_length && received != *reply.content_length)
    return std::unexpected(HttpFailure{HttpFailureKind::Body,
                                       fmt::format("the answer broke off after {} of {} bytes", received,
                                                   *reply.content_length),
                                       status, received});
  return reply;
}

}  // namespace

std::expected<Address, std::string> parse_address(std::string_view url) {
  auto parts = crack(url);
  if (!parts) return std::unexpected(parts.error());
  return Address{parts->scheme, core::wide_to_utf8(parts->host)};
}

std::expected<HttpReply, HttpFailure> http_get(const HttpRequest& r) {
  if (auto ok = address_allowed(r); !ok) return std::unexpected(HttpFailure{HttpFailureKind::Refused, ok.error()});
  // Only the system's trust store serves here.
  if (r.ca_file)
    return std::unexpected(HttpFailure{HttpFailureKind::Setup, "a further trust anchor cannot be given on Windows"});
  // Taken before the first request, so connecting and following redirects use up the same time as
  // the body.
  const auto deadline = std::chrono::steady_clock::now() + r.timeout;
  const std::wstring agent = core::utf8_to_wide(r.user_agent);
  // Declared before the exchange below, so it is destroyed after the request and connection that
  // were opened from it.
  Handle session(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) return std::unexpected(HttpFailure{HttpFailureKind::Setup, "the HTTP client could not be made"});
  if (r.timeout.count() > 0) {
    // WinHttpSetTimeouts takes int milliseconds; a longer timeout is cut to the largest int, where
    // a plain cast could turn it negative.
    const int ms = static_cast<int>(std::min<long long>(r.timeout.count(), 0x7fffffff));
    ::WinHttpSetTimeouts(session.h, ms, ms, ms, ms);
  }
  auto x = follow(session.h, r);
  if (!x) return std::unexpected(x.error());
  // Judged before the body is read, so a sink sees nothing of an answer whose status is refused.
  if (r.accept_status && !r.accept_status(x->status))
    return std::unexpected(HttpFailure{HttpFailureKind::Status, fmt::format("HTTP status {}", x->status), x->status, 0});
  return read_body(x->request.h, x->status, r, deadline);
}

}  // namespace vnk::update

#endif
