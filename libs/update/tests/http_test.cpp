/*
 * Runs the HTTP client against two local test sites, one with TLS and one plain, and checks both
 * replies and kinds of failure. Tests register answers by path, build a request with get, change
 * the one field under test and then look at the reply or at what the site recorded. Hit counts
 * show whether a refused request reached the site at all.
 */
#include <gtest/gtest.h>

#include <optional>

#include "support/rar_fixtures.hpp"
#include "support/update_site.hpp"
#include "sink_cases.hpp"
#include "vnk/update/http.hpp"

using namespace vnk;
using update::HttpFailureKind;

namespace {

struct Sites {
  test::ScratchDir dir;
  test::TestCertificates certs = test::make_test_certificates(dir / "tls");
  test::TestSite https{certs};
  test::TestSite http{std::nullopt};
};

// The baseline request trusts the test certificates, caps bodies at 1000 bytes and does not allow
// plain http; tests loosen or tighten it from here.
update::HttpRequest get(const std::string& url, const Sites& s) {
  update::HttpRequest r;
  r.url = url;
  r.user_agent = "Vantora-App";
  r.headers = {"Accept: application/json"};
  r.ca_file = s.certs.ca_file.string();
  r.max_body = 1000;
  r.accept_status = [](long status) { return status < 400; };
  return r;
}

TEST(Http, AddressesStatusesAndCeilings) {
  Sites s;
  s.https.put("/a", {200, "hello"});
  // One byte over the ceiling of 1000, so the announced length alone is enough to refuse it.
  s.https.put("/big", {200, std::string(1001, 'b')});
  // Sent without a length in chunks of 500, so the excess shows only when the third chunk takes
  // the total from 1000 to 1500.
  s.https.put("/big-chunked", {200, std::string(1500, 'b'), "text/plain", false, 500});
  s.https.put("/gone", {503, "maintenance"});
  s.http.put("/a", {200, "plain"});
  const std::string https = s.https.origin(), http = s.http.origin();

  auto ok = update::http_get(get(https + "/a", s));
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->body, "hello");
  EXPECT_EQ(ok->content_length, 5u);
  EXPECT_EQ(s.https.last_header("/a", "User-Agent"), "Vantora-App");
  EXPECT_EQ(s.https.last_header("/a", "Accept"), "application/json");

  struct Case {
    const char* what;
    update::HttpRequest request;
    HttpFailureKind kind;
  };
  auto no_ca = get(https + "/a", s);
  // Without the test authority's file the site's certificate cannot be verified, and the request
  // ends as Unsent.
  no_ca.ca_file.reset();
  auto loopback = get(http + "/a", s);
  loopback.allow_loopback_http = true;
  auto localhost = loopback;
  // Takes the port from the end of the origin. The request still allows loopback http, so the
  // refusal shows that the name localhost does not count, unlike the literal 127.0.0.1.
  localhost.url = "http://localhost:" + http.substr(http.rfind(':') + 1) + "/a";
  Case cases[] = {
      {"a certificate of an unknown authority", no_ca, HttpFailureKind::Unsent},
      {"plain http not allowed", get(http + "/a", s), HttpFailureKind::Refused},
      {"plain http to localhost", localhost, HttpFailureKind::Refused},
      {"not an address", get("garbage", s), HttpFailureKind::Refused},
      {"ftp", get("ftp://127.0.0.1/a", s), HttpFailureKind::Refused},
      {"503", get(https + "/gone", s), HttpFailureKind::Status},
      {"announced over the ceiling", get(https + "/big", s), HttpFailureKind::TooLarge},
      {"chunked over the ceiling", get(https + "/big-chunked", s), HttpFailureKind::TooLarge},
      {"nobody listening", get("https://127.0.0.1:1/a", s), HttpFailureKind::Unsent},
  };
  for (const Case& c : cases) {
    auto r = update::http_get(c.request);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what << ": " << r.error().text;
  }
  // The oversized answer was requested once, so the failure was not retried.
  EXPECT_EQ(s.https.hits("/big"), 1);
  EXPECT_EQ(update::http_get(get(https + "/gone", s)).error().status, 503);

  auto plain = update::http_get(loopback);
  ASSERT_TRUE(plain) << plain.error().text;
  EXPECT_EQ(plain->body, "plain");

  // A redirect may only lead to https.
  test::SiteAnswer to_http{302, ""};
  to_http.location = http + "/a";
  s.https.put("/to-http", to_http);
  test::SiteAnswer to_https{302, ""};
  to_https.location = https + "/a";
  s.https.put("/to-https", to_https);
  auto redirect = get(https + "/to-http", s);
  // Loopback http is allowed here so that the refusal must come from the redirect rule, not from
  // the general ban on plain http.
  redirect.allow_loopback_http = true;
  auto refused = update::http_get(redirect);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, HttpFailureKind::Refused) << refused.error().text;
  // The one hit is the direct `loopback` request above; neither the refused requests nor the
  // refused redirect reached the plain site.
  EXPECT_EQ(s.http.hits("/a"), 1);
  auto followed = update::http_get(get(https + "/to-https", s));
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->body, "hello");
}

TEST(Http, PiecesWithAndWithoutLength) {
  Sites s;
  s.https.put("/pieces", {200, std::string(900, 'p'), "application/octet-stream", true, 100});
  s.https.put("/chunked", {200, std::string(900, 'c'), "application/octet-stream", false, 300});
  for (const char* path : {"/pieces", "/chunked"}) {
    auto r = get(s.https.origin() + path, s);
    std::size_t total = 0;
    // Holds the length from the latest callback; it stays empty for the chunked answer, which
    // announces none.
    std::optional<std::uint64_t> seen_length;
    int pieces = 0;
    r.on_piece = [&](std::size_t n, std::optional<std::uint64_t> length) {
      total += n;
      seen_length = length;
      ++pieces;
    };
    auto reply = update::http_get(r);
    ASSERT_TRUE(reply) << path << ": " << reply.error().text;
    EXPECT_EQ(total, 900u) << path;
    // The client may join or split what the site sends, so only the total is exact and the number
    // of pieces is not.
    EXPECT_GE(pieces, 1) << path;
    if (std::string_view(path) == "/pieces")
      EXPECT_EQ(seen_length, 900u);
    else
      EXPECT_EQ(seen_length, std::nullopt);
  }
}

// A body handed to a sink piece by piece: the reply keeps none of it, the ceiling still holds
// (the sink never gets more than it), and a sink that refuses a piece ends the transfer.
TEST(Http, BodiesHandedToASink) {
  Sites s;
  s.https.put("/chunked", {200, std::string(900, 'c'), "application/octet-stream", false, 300});
  s.https.put("/big-chunked", {200, std::string(1500, 'b'), "application/octet-stream", false, 500});
  // The shared checks ask for paths, and this callback turns each into a request to the site set
  // up here.
  update::testing::check_bodies_handed_to_a_sink([&](const std::string& path) { return get(s.https.origin() + path, s); });
}

TEST(Http, Addresses) {
  // Text before the @ is user information, so the host is evil.test even though the address
  // appears to begin with 127.0.0.1.
  auto a = update::parse_address("http://127.0.0.1@evil.test:8080/app/latest.json");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "http");
  EXPECT_EQ(a->host, "evil.test");
  EXPECT_FALSE(update::parse_address("not an address"));
  EXPECT_FALSE(update::parse_address("/app/latest.json"));
}

}  // namespace
