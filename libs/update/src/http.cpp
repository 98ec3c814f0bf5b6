// The HTTP client on Linux: libcurl.
#ifndef _WIN32

#include "vnk/update/http.hpp"

#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "address_check.hpp"

namespace vnk::update {
namespace {

// What http_get and on_write share during one request. libcurl holds only a pointer to it, so it
// must outlive curl_easy_perform.
struct Transfer {
  const HttpRequest* request = nullptr;
  CURL* curl = nullptr;
  std::string body;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> length;
  std::optional<HttpFailureKind> stopped;  // why the write callback ended the transfer
  std::string sink_error;
  long status = 0;
};

// libcurl reports -1 when the length is unknown; 0 is a real length and is passed on.
std::optional<std::uint64_t> announced_length(CURL* curl) {
  curl_off_t len = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) != CURLE_OK || len < 0) return std::nullopt;
  return static_cast<std::uint64_t>(len);
}

// Returning anything but n makes libcurl end the transfer with a general write error. The real
// reason is therefore left in `stopped`, which http_get looks at before the result code.
std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // No bytes yet means this is the first piece: the headers are in, so the status can be judged
  // before anything reaches the sink.
  if (t->received == 0) {
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
    if (t->request->accept_status && !t->request->accept_status(t->status)) {
      t->stopped = HttpFailureKind::Status;
      return 0;
    }
    t->length = announced_length(t->curl);
  }
  // `received` never passes max_body, so the subtraction cannot wrap, while a sum of received and
  // n might. With a limit of 100 and 90 received, a piece of 11 is refused whole, as 11 > 10.
  if ((t->length && *t->length > t->request->max_body) || n > t->request->max_body - t->received) {
    t->stopped = HttpFailureKind::TooLarge;
    return 0;
  }
  // With a sink the pieces go there only, and the reply's body stays empty.
  if (t->request->on_data) {
    if (auto kept = t->request->on_data(std::string_view(data, n)); !kept) {
      t->stopped = HttpFailureKind::Sink;
      t->sink_error = kept.error();
      return 0;
    }
  } else {
    t->body.append(data, n);
  }
  t->received += n;
  if (t->request->on_piece) t->request->on_piece(n, t->length);
  return n;
}

struct CurlHandle {
  CURL* p = curl_easy_init();
  ~CurlHandle() {
    if (p) curl_easy_cleanup(p);
  }
};

struct UrlHandle {
  CURLU* p = curl_url();
  ~UrlHandle() {
    if (p) curl_url_cleanup(p);
  }
};

// Both public functions call this first; call_once keeps threads that start together from
// initializing libcurl twice.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl copies the string options but keeps bare pointers to `headers`, `t` and `error_buffer`,
// so these three must stay alive until the transfer ends.
void configure(CURL* c, const HttpRequest& r, Transfer& t, curl_slist* headers, char* error_buffer) {
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, r.allow_loopback_http ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Stricter than the first address: even where loopback http is allowed, a redirect may lead to
  // https only.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (r.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, r.ca_file->c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, r.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  // A timeout of zero sets no limit on the whole transfer.
  if (r.timeout.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout.count()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
}

}  // namespace

std::expected<Address, std::string> parse_address(std::string_view url) {
  global_init();
  UrlHandle u;
  if (!u.p) return std::unexpected(std::string("out of memory"));
  // libcurl wants a terminated string, which a string_view does not promise.
  const std::string text(url);
  if (CURLUcode rc = curl_url_set(u.p, CURLUPART_URL, text.c_str(), 0); rc != CURLUE_OK)
    return std::unexpected(std::string(curl_url_strerror(rc)));
  Address a;
  for (auto [part, out] : {std::pair{CURLUPART_SCHEME, &a.scheme}, std::pair{CURLUPART_HOST, &a.host}}) {
    char* value = nullptr;
    if (CURLUcode rc = curl_url_get(u.p, part, &value, 0); rc != CURLUE_OK)
      return std::unexpected(std::string(curl_url_strerror(rc)));
    *out = value;
    curl_free(value);
  }
  return a;
}

std::expected<HttpReply, HttpFailure> http_get(const HttpRequest& r) {
  global_init();
  if (auto ok = address_allowed(r); !ok) return std::unexpected(HttpFailure{HttpFailureKind::Refused, ok.error()});
  CurlHandle c;
  if (!c.p) return std::unexpected(HttpFailure{HttpFailureKind::Setup, "the HTTP client could not be made"});
  curl_slist* headers = nullptr;
  for (const auto& h : r.headers) headers = curl_slist_append(headers, h.c_str());
  Transfer t;
  t.request = &r;
  t.curl = c.p;
  // Starts zeroed, so its first byte tells later whether libcurl wrote any detail into it.
  char error_buffer[CURL_ERROR_SIZE] = {};
  configure(c.p, r, t, headers, error_buffer);
  const CURLcode rc = curl_easy_perform(c.p);
  curl_slist_free_all(headers);
  curl_easy_getinfo(c.p, CURLINFO_RESPONSE_CODE, &t.status);
  // on_write does not run for an answer without a body, so the length is fetched here in that
  // case.
  if (!t.length) t.length = announced_length(c.p);
  const std::string text =
      error_buffer[0] ? fmt::format("{}: {}", curl_easy_strerror(rc), error_buffer) : std::string(curl_easy_strerror(rc));
  // The stop reasons come before `rc`, which after a stop by on_write says no more than that
  // writing failed.
  if (t.stopped == HttpFailureKind::TooLarge)
    return std::unexpected(HttpFailure{HttpFailureKind::TooLarge,
                                       fmt::format("the answer is longer than {} bytes", r.max_body), t.status,
                                       t.received});
  if (t.stopped == HttpFailureKind::Sink)
    return std::unexpected(HttpFailure{HttpFailureKind::Sink, t.sink_error, t.status, t.received});
  // The second half covers an answer without a body, whose status on_write never got to judge.
  if (t.stopped == HttpFailureKind::Status || (rc == CURLE_OK && r.accept_status && !r.accept_status(t.status)))
    return std::unexpected(HttpFailure{HttpFailureKind::Status, fmt::format("HTTP status {}", t.status), t.status, 0});
  if (rc != CURLE_OK && t.received == 0 && is_redirect(t.status)) {
    // The answer was a redirect that led nowhere: to an address this client may not ask (as
    // the Windows client reports it), or to one that did not answer.
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
      // This string belongs to the curl handle and must not be freed.
      char* next = nullptr;
      curl_easy_getinfo(c.p, CURLINFO_REDIRECT_URL, &next);
      return std::unexpected(
          HttpFailure{HttpFailureKind::Refused, insecure_address_text(next ? next : "of the redirect"), t.status});
    }
    return std::unexpected(HttpFailure{HttpFailureKind::Unsent, text, t.status});
  }
  if (rc != CURLE_OK) {
    // Status 0 means no answer line arrived at all; with a status, the answer began and then broke
    // off.
    const auto kind = t.status == 0 ? HttpFailureKind::Unsent : HttpFailureKind::Body;
    return std::unexpected(HttpFailure{kind, text, t.status, t.received});
  }
  return HttpReply{t.status, t.length, std::move(t.body)};
}

}  // namespace vnk::update

#endif
