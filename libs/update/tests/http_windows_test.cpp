// The HTTP client on Windows against a plain-HTTP site on 127.0.0.1 that the test runs itself:
// statuses, bodies with and without a length, the size ceiling, redirects and refused
// addresses.
#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "sink_cases.hpp"
#include "vnk/update/http.hpp"

using namespace vnk;
using update::HttpFailureKind;

namespace {

// Tests fill this by position, so reordering the fields would change the meaning of their braces:
// {200, "half", true, 0, "", 10} sets `announced` to 10.
struct Answer {
  int status = 200;
  std::string body;
  bool with_length = true;   // false: chunked
  std::size_t piece = 0;     // > 0: chunks of this size
  std::string location;      // the Location header when set
  std::size_t announced = 0;  // > 0: this length announced, whatever the body
};

// One request at a time, each connection closed after its answer.
class LoopbackSite {
 public:
  LoopbackSite() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Zeroed, so the port is 0 and the system picks a free one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof a;
    // getsockname overwrites `a` with the bound address, which is how the chosen port becomes
    // known. It has to follow bind.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      throw std::runtime_error("the test site cannot listen");
    port_ = ntohs(a.sin_port);
    // Started last, because serve uses the listening socket at once.
    thread_ = std::thread([this] { serve(); });
  }
  // Closing the listener makes the blocked accept fail, which ends the loop in serve. Joining
  // first would wait forever.
  ~LoopbackSite() {
    ::closesocket(listener_);
    // The thread must be finished before Winsock is shut down and before the maps it uses are
    // destroyed.
    thread_.join();
    ::WSACleanup();
  }
  std::string origin() const { return fmt::format("http://127.0.0.1:{}", port_); }
  // Takes the lock because the serving thread may be looking up answers at the same time. A second
  // put at a path replaces the first.
  void put(const std::string& path, Answer a) {
    std::lock_guard lock(m_);
    answers_[path] = std::move(a);
  }
  // Counts requests, including those for paths without an answer; a path that was not asked for
  // gives 0.
  int hits(const std::string& path) const {
    std::lock_guard lock(m_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
  }
  // The last request's head at the path.
  std::string head(const std::string& path) const {
    std::lock_guard lock(m_);
    auto it = heads_.find(path);
    return it == heads_.end() ? "" : it->second;
  }

 private:
  void serve() {
    // The loop's last clause closes each connection once its answer is done, and an invalid socket
    // from accept ends the loop.
    for (SOCKET c; (c = ::accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; ::closesocket(c)) answer(c);
  }
  // send may take only part of the bytes, so the rest is offered again. An error ends it quietly,
  // as a client that stops at its size ceiling may close the connection early.
  static void send_all(SOCKET c, std::string_view bytes) {
    while (!bytes.empty()) {
      const int n = ::send(c, bytes.data(), static_cast<int>(bytes.size()), 0);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  void answer(SOCKET c) {
    std::string head;
    char buf[4096];
    // One recv may bring only part of the head, so reading goes on until the blank line, and stops
    // growing once 65536 bytes are held.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      const int n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<std::size_t>(n));
    }
    // Takes what lies between the first two spaces: in `GET /a HTTP/1.1` the path starts at index
    // 4 and is `/a`.
    const auto start = head.find(' ') + 1;
    const std::string path = head.substr(start, head.find(' ', start) - start);
    // Stays in force for a path that has no registered answer.
    Answer a{404, ""};
    {
      // The answer is copied under the lock and sent after it is released, so a slow client does
      // not hold up put or hits. The hit is counted before anything is sent, so a client that has
      // its reply finds it already counted.
      std::lock_guard lock(m_);
      ++hits_[path];
      heads_[path] = head;
      if (auto it = answers_.find(path); it != answers_.end()) a = it->second;
    }
    std::string out = fmt::format("HTTP/1.1 {} X\r\nConnection: close\r\n", a.status);
    if (!a.location.empty()) out += "Location: " + a.location + "\r\n";
    out += a.with_length ? fmt::format("Content-Length: {}\r\n\r\n", a.announced ? a.announced : a.body.size())
                         : "Transfer-Encoding: chunked\r\n\r\n";
    send_all(c, out);
    // Without a set size the whole body is one piece. The minimum of 1 keeps the loop's step from
    // being zero.
    const std::size_t piece = a.piece ? a.piece : std::max<std::size_t>(a.body.size(), 1);
    for (std::size_t at = 0; at < a.body.size(); at += piece) {
      const std::string_view part = std::string_view(a.body).substr(at, piece);
      // Each chunk is its length in hex, a line break, the bytes and another line break: 300 bytes
      // go out after `12c`.
      send_all(c, a.with_length ? std::string(part) : fmt::format("{:x}\r\n{}\r\n", part.size(), part));
      std::this_thread::yield();
    }
    // A chunk of length zero marks the end of a chunked body; without it the client would see the
    // body as cut off.
    if (!a.with_length) send_all(c, "0\r\n\r\n");
    ::shutdown(c, SD_SEND);
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::thread thread_;
  // Mutable so that the const methods hits and head can lock it. It guards the three maps below,
  // which the test and the serving thread share.
  mutable std::mutex m_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> heads_;
};

// Unlike the default of a caller that wants https alone, loopback http is allowed here, since the
// site speaks only plain HTTP.
update::HttpRequest get(const std::string& url) {
  update::HttpRequest r;
  r.url = url;
  r.user_agent = "Vantora-App";
  r.headers = {"Accept: application/json"};
  r.max_body = 1000;
  r.allow_loopback_http = true;
  r.accept_status = [](long status) { return status < 400; };
  return r;
}

TEST(HttpWindows, StatusesBodiesCeilingsAndRedirects) {
  LoopbackSite site;
  const std::string o = site.origin();
  site.put("/a", {200, "plain"});
  site.put("/big", {200, std::string(1001, 'b')});
  // The total passes the 1000-byte ceiling with the third chunk of 500, and no length warns of it
  // beforehand.
  site.put("/big-chunked", {200, std::string(1500, 'b'), false, 500});
  site.put("/gone", {503, "maintenance"});
  // Announces 10 bytes but sends 4 and closes, so the client must notice that the body is
  // incomplete.
  site.put("/short", {200, "half", true, 0, "", 10});
  site.put("/to-http", {302, "", true, 0, o + "/a"});
  site.put("/to-relative", {301, "", true, 0, "/a"});
  // Nobody is expected to listen on port 1, so following this redirect shows up as a failed
  // connection, not as a refusal.
  site.put("/to-https", {307, "", true, 0, "https://127.0.0.1:1/a"});

  auto ok = update::http_get(get(o + "/a"));
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "plain");
  EXPECT_EQ(ok->content_length, 5u);
  EXPECT_NE(site.head("/a").find("User-Agent: Vantora-App\r\n"), std::string::npos) << site.head("/a");
  EXPECT_NE(site.head("/a").find("Accept: application/json\r\n"), std::string::npos) << site.head("/a");

  auto not_allowed = get(o + "/a");
  not_allowed.allow_loopback_http = false;
  auto localhost = get("http://localhost:" + o.substr(o.rfind(':') + 1) + "/a");
  auto with_anchor = get(o + "/a");
  // The test creates no such file: naming a trust anchor at all is expected to fail as Setup, with
  // no status.
  with_anchor.ca_file = "ca.pem";
  struct Case {
    const char* what;
    update::HttpRequest request;
    HttpFailureKind kind;
    // Zero means no answer counts towards the failure. For the redirect to https it is 0 and not
    // 307, because the last address asked gave no answer.
    long status = 0;
  } cases[] = {
      {"plain http not allowed", not_allowed, HttpFailureKind::Refused},
      {"plain http to localhost", localhost, HttpFailureKind::Refused},
      {"not an address", get("garbage"), HttpFailureKind::Refused},
      {"ftp", get("ftp://127.0.0.1/a"), HttpFailureKind::Refused},
      {"a trust anchor of the caller's", with_anchor, HttpFailureKind::Setup},
      {"503", get(o + "/gone"), HttpFailureKind::Status, 503},
      {"announced over the ceiling", get(o + "/big"), HttpFailureKind::TooLarge, 200},
      {"chunked over the ceiling", get(o + "/big-chunked"), HttpFailureKind::TooLarge, 200},
      {"shorter than announced", get(o + "/short"), HttpFailureKind::Body, 200},
      {"nobody listening", get("http://127.0.0.1:1/a"), HttpFailureKind::Unsent},
      {"a redirect to http", get(o + "/to-http"), HttpFailureKind::Refused, 302},
      {"a relative redirect on http", get(o + "/to-relative"), HttpFailureKind::Refused, 301},
      // Followed: the https address is asked, where nobody listens.
      {"a redirect to https", get(o + "/to-https"), HttpFailureKind::Unsent},
  };
  for (const Case& c : cases) {
    auto r = update::http_get(c.request);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what << ": " << r.error().text;
    // The status is kept even when the failure lies elsewhere: a body over the ceiling still
    // reports 200, and a refused redirect its 302 or 301.
    EXPECT_EQ(r.error().status, c.status) << c.what;
    EXPECT_FALSE(r.error().text.empty()) << c.what;
  }
  EXPECT_EQ(site.hits("/big"), 1);
  // The single hit comes from the first request in this test. The two redirects to `/a`, the
  // disallowed request and the localhost one would each have raised the count.
  EXPECT_EQ(site.hits("/a"), 1) << "a redirect to http is never followed";
}

TEST(HttpWindows, PiecesWithAndWithoutLength) {
  LoopbackSite site;
  site.put("/pieces", {200, std::string(900, 'p'), true, 100});
  site.put("/chunked", {200, std::string(900, 'c'), false, 300});
  for (const char* path : {"/pieces", "/chunked"}) {
    auto r = get(site.origin() + path);
    std::size_t total = 0;
    std::optional<std::uint64_t> seen_length;
    r.on_piece = [&](std::size_t n, std::optional<std::uint64_t> length) {
      total += n;
      seen_length = length;
    };
    auto reply = update::http_get(r);
    ASSERT_TRUE(reply) << path << ": " << reply.error().text;
    // With no sink set, the reply still holds the whole body while on_piece reports progress
    // beside it.
    EXPECT_EQ(reply->body.size(), 900u) << path;
    EXPECT_EQ(total, 900u) << path;
    // The length reaches the callback only when the site announces one: 900 for `/pieces`, nothing
    // for `/chunked`.
    EXPECT_EQ(seen_length, std::string_view(path) == "/pieces" ? std::optional<std::uint64_t>(900) : std::nullopt)
        << path;
  }
}

// A body handed to a sink piece by piece: the reply keeps none of it, the ceiling still holds
// (the sink never gets more than it), and a sink that refuses a piece ends the transfer.
TEST(HttpWindows, BodiesHandedToASink) {
  LoopbackSite site;
  // Three chunks of 300 stay under the ceiling of 1000, while the other path's 1500 bytes go past
  // it.
  site.put("/chunked", {200, std::string(900, 'c'), false, 300});
  site.put("/big-chunked", {200, std::string(1500, 'b'), false, 500});
  update::testing::check_bodies_handed_to_a_sink([&](const std::string& path) { return get(site.origin() + path); });
}

TEST(HttpWindows, Addresses) {
  // The scheme comes back in lower case, and the part before the @ is user information, so the
  // host is evil.test and not 127.0.0.1.
  auto a = update::parse_address("HTTPS://127.0.0.1@evil.test:8080/app/latest.json");
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->scheme, "https");
  EXPECT_EQ(a->host, "evil.test");
  EXPECT_FALSE(update::parse_address("not an address"));
  EXPECT_FALSE(update::parse_address("/app/latest.json"));
}

}  // namespace

#endif
