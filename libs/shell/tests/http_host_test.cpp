/*
 * Runs the loopback HTTP host on a real port and talks to it as a page would. Commands are POSTed
 * to /ipc/ with the token in a header, events arrive over a long-lived GET, and pages, the shell
 * script and images are fetched without the token. Most tests use RunningHost, which supplies the
 * address, port, token and client; the exit test builds its own host because it needs the code
 * that run returns. The last test and the one on joined pieces call library functions without a
 * server.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <httplib.h>

#include "running_host.hpp"
#include "vnk/core/json.hpp"
#include "vnk/shell/host.hpp"
#include "vnk/shell/ui_assets.hpp"

using namespace vnk;
using namespace vnk::shell;
using vnk::shell::test::RunningHost;

// The token stands after the #, in the fragment, which a browser does not send to the server with
// its requests.
TEST(LoopbackHost, AnnouncesItsAddress) {
  RunningHost h;
  EXPECT_TRUE(h.address.starts_with("http://127.0.0.1:" + std::to_string(h.port) + "/#token=")) << h.address;
  EXPECT_EQ(h.token.size(), 48u);
}

// Commands take the token from its header only; a cookie or the address does not count.
TEST(LoopbackHost, RefusesStrangers) {
  RunningHost h;
  auto c = h.client();
  struct Case {
    const char* name;
    httplib::Headers headers;
    std::string path = "/ipc/echo";
  } cases[] = {
      {"no token", {}},
      {"wrong token", {{"X-Vantora-Token", std::string(48, 'a')}}},
      {"token in a cookie", {{"Cookie", "vnk_token=" + h.token}}},
      {"token in the address", {}, "/ipc/echo?token=" + h.token},
      {"foreign origin", {{"X-Vantora-Token", h.token}, {"Origin", "http://evil.example"}}},
      {"foreign host", {{"X-Vantora-Token", h.token}, {"Host", "evil.example:" + std::to_string(h.port)}}},
      {"other local port", {{"X-Vantora-Token", h.token}, {"Origin", "http://127.0.0.1:1"}}},
  };
  for (auto& cs : cases) {
    auto r = c.Post(cs.path.c_str(), cs.headers, "{}", "application/json");
    ASSERT_TRUE(r) << cs.name;
    EXPECT_EQ(r->status, 403) << cs.name;
  }
  auto events = c.Get("/events?window=main", {{"Cookie", "vnk_token=" + h.token}});
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 403);
}

TEST(LoopbackHost, CommandsAnswerValuesAndErrors) {
  RunningHost h;
  auto c = h.client();
  auto headers = h.auth();
  // The host's own origin is accepted along with the token; the calls below send no Origin at all
  // and get past the check as well.
  headers.emplace("Origin", "http://127.0.0.1:" + std::to_string(h.port));
  auto ok = c.Post("/ipc/echo", headers, R"({"a":[1,"Đ"]})", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"a":[1,"Đ"]})");
  auto fail = c.Post("/ipc/fail", h.auth(), "{}", "application/json");
  EXPECT_EQ(fail->status, 400);
  EXPECT_EQ(fail->body, R"({"error":"Lỗi rồi"})");
  auto missing = c.Post("/ipc/nope", h.auth(), "{}", "application/json");
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, R"({"error":"Command nope not found"})");
  // Arguments are parsed strictly: a repeated key is refused with 400 instead of one of the two
  // values being picked.
  auto dup = c.Post("/ipc/echo", h.auth(), R"({"a":1,"a":2})", "application/json");
  EXPECT_EQ(dup->status, 400);
}

// A command that ends the host answers first: the page sees its answer, whole, and the host's
// run then ends with the code asked for.
TEST(LoopbackHost, TheCommandThatEndsTheHostIsAnswered) {
  // Port 0 lets the system choose a free port, so the test learns the port and token from the
  // announced address. The promise carries that address over from the host's thread, and waiting
  // on it also ensures the client does not connect too early.
  std::promise<std::string> announced;
  auto host = make_http_host(HttpHostOptions{"127.0.0.1", 0, "", [&](const std::string& a) { announced.set_value(a); }});
  HostConfig config;
  config.windows = {WindowSpec{.label = "main"}};
  // The handler needs the host while run is still going, so it holds a plain pointer. The host is
  // declared before the future of run and so outlives it.
  Host* ending = host.get();
  config.on_command = [ending](CommandCall&& call) {
    if (call.name != "bye") return false;
    // Exit is requested before the answer is given, the harder order: the 40000 bytes must still
    // arrive whole, and run must then return 3.
    ending->request_exit(3);
    call.respond(std::string(40000, 'x'));
    return true;
  };
  auto run = std::async(std::launch::async, [&] { return host->run(std::move(config)); });
  const std::string address = announced.get_future().get();
  // The port is the text after the last colon, and stoi stops at the slash that follows it. The
  // token starts 6 characters after the start of "token=".
  httplib::Client c("127.0.0.1", std::stoi(address.substr(address.rfind(':') + 1)));
  auto bye = c.Post("/ipc/bye", {{"X-Vantora-Token", address.substr(address.find("token=") + 6)}}, "{}",
                    "application/json");
  ASSERT_TRUE(bye);
  EXPECT_EQ(bye->status, 200);
  EXPECT_EQ(bye->body, std::string(40000, 'x'));
  EXPECT_EQ(run.get(), 3);
}

// A browser accepts compressed answers; the host sends every answer as it is, which over the
// loopback is far cheaper than compressing megabytes.
TEST(LoopbackHost, AnswersGoOutUncompressed) {
  RunningHost h;
  auto c = h.client();
  // With decompression on, the client could unpack a body itself, and its size would no longer
  // match the Content-Length checked below.
  c.set_decompress(false);
  const std::string big = R"({"a":")" + std::string(64 * 1024, 'x') + R"("})";
  struct Case {
    const char* name;
    const char* path;
    std::string body;  // POSTed when not empty
  } cases[] = {
      {"command answer", "/ipc/echo", big},
      {"command answer in pieces", "/ipc/pieces", big},
      {"command error", "/ipc/fail", "{}"},
      {"page", "/", ""},
      {"shell script", "/__vnk/shell.js", ""},
  };
  for (const Case& cs : cases) {
    httplib::Headers headers = h.auth();
    headers.emplace("Accept-Encoding", "gzip, deflate, br, zstd");
    auto r = cs.body.empty() ? c.Get(cs.path, headers) : c.Post(cs.path, headers, cs.body, "application/json");
    ASSERT_TRUE(r) << cs.name;
    EXPECT_FALSE(r->has_header("Content-Encoding")) << cs.name;
    EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size())) << cs.name;
    // Compared as a plain bool so that a failure does not print two bodies of 64 KiB.
    if (cs.body == big) EXPECT_TRUE(r->body == big) << "the answer's body differs";
  }
}

// The first text and the pieces in more are joined in order. The empty piece adds nothing and does
// not end the answer, and the joined result has no pieces left. An error passes through unchanged.
TEST(CommandAnswers, PiecesJoinedWhole) {
  AnswerText pieces("{\"a\":");
  pieces.more = {"", "[1,", "2]", "}"};
  const CommandAnswer whole = whole_answer(pieces);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, "{\"a\":[1,2]}");
  EXPECT_TRUE(whole->more.empty());
  EXPECT_EQ(whole_answer(std::unexpected(std::string("Lỗi"))).error(), "Lỗi");
}

// Pages and images need no token, and no answer ever sets a cookie.
TEST(LoopbackHost, PagesNeedNoTokenAndCarryThePolicy) {
  RunningHost h;
  auto c = h.client();
  for (const std::string& path : {std::string("/"), std::string("/index.html"), "/?token=" + h.token,
                                  std::string("/__vnk/shell.js"), std::string("/vnk/face/1")}) {
    auto r = c.Get(path.c_str());
    ASSERT_TRUE(r) << path;
    // Only a refusal is ruled out here; whether a given path exists is not this loop's concern.
    EXPECT_NE(r->status, 403) << path;
    EXPECT_FALSE(r->has_header("Set-Cookie")) << path;
  }
  auto r = c.Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The page and the script are served without a token, so neither may contain it.
  EXPECT_EQ(r->body.find(h.token), std::string::npos);
  std::string csp = r->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("connect-src ipc: http://ipc.localhost http://127.0.0.1:" + std::to_string(h.port)), std::string::npos) << csp;
  EXPECT_NE(csp.find("; script-src 'self'"), std::string::npos) << csp;
  EXPECT_NE(r->body.find("<script src=\"/__vnk/shell.js?window=main\"></script>"), std::string::npos);
  auto js = c.Get("/__vnk/shell.js");
  EXPECT_NE(js->body.find("window.__VNK_SHELL__"), std::string::npos);
  EXPECT_EQ(js->body.find(h.token), std::string::npos);
}

// The reader runs in its own thread because the GET blocks while the stream is open. It hands over
// what it has received through the promise and returns false to end the request.
TEST(LoopbackHost, EventsStreamToPages) {
  RunningHost h;
  std::promise<std::string> got;
  std::thread reader([&] {
    auto c = h.client();
    std::string buffer;
    bool done = false;
    c.Get("/events?window=main", h.auth(), [&](const char* data, size_t n) {
      buffer.append(data, n);
      // Waits for a data line and the blank line after it, so the buffer holds a complete frame. A
      // blank line before the first data line does not count.
      if (!done && buffer.find("data: ") != std::string::npos && buffer.find("\n\n", buffer.find("data: ")) != std::string::npos) {
        done = true;
        got.set_value(buffer);
        return false;
      }
      return true;
    });
    // If the stream ends early, the promise is still filled so that the main thread stops waiting.
    // The done flag keeps it from being set twice, which would throw.
    if (!done) got.set_value(buffer);
  });
  // Emit until the stream has connected and delivered one event.
  auto f = got.get_future();
  // An event sent before the stream is open would not reach it, so the same event is repeated
  // every 50 ms until the reader reports.
  while (f.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    ASSERT_TRUE(h.host->emit("import-progress", R"({"done_bytes":1})"));
  reader.join();
  EXPECT_NE(f.get().find("event: import-progress\ndata: {\"done_bytes\":1}\n\n"), std::string::npos);
  EXPECT_FALSE(h.host->emit("bad name!", "{}"));
}

// Image answers go out with the image service's own headers, and a not-found answer with none.
TEST(LoopbackHost, ImageAnswersCarryTheirOwnHeaders) {
  // The handler sees the path without its /vnk prefix: /vnk/face/7 arrives as /face/7.
  RunningHost h([](SchemeRequest req, SchemeResponder respond) {
    if (req.path == "/face/7")
      respond(SchemeResponse{200,
                             {{"Content-Type", "image/png"},
                              {"Cache-Control", "max-age=86400"},
                              {"Access-Control-Allow-Origin", "*"}},
                             "\x89PNG"});
    else
      respond(SchemeResponse{.status = 404});
  });
  auto c = h.client();
  auto png = c.Get("/vnk/face/7");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->body, "\x89PNG");
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(png->get_header_value("Cache-Control"), "max-age=86400");
  EXPECT_EQ(png->get_header_value("Access-Control-Allow-Origin"), "*");
  auto missing = c.Get("/vnk/face/8");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "");
  EXPECT_FALSE(missing->has_header("Cache-Control"));
  EXPECT_FALSE(missing->has_header("Content-Type"));
}

// Lookup is exact: the leading slash is required and case matters. Resolving a request is lenient:
// the query is dropped, and an empty or unknown path gives /index.html.
TEST(UiAssets, LookupAndServingRules) {
  ASSERT_TRUE(find_ui_asset("/index.html"));
  EXPECT_FALSE(find_ui_asset("index.html"));
  EXPECT_FALSE(find_ui_asset("/INDEX.HTML"));
  EXPECT_FALSE(find_ui_asset("/no-such-file.js"));
  auto page = resolve_ui_request("/index.html?embed=ingame&tab=career&theme=dark");
  EXPECT_EQ(page.path, "/index.html");
  EXPECT_TRUE(page.is_page);
  EXPECT_EQ(page.bytes, *find_ui_asset("/index.html"));
  EXPECT_EQ(resolve_ui_request("/index").path, "/index.html");
  EXPECT_EQ(resolve_ui_request("/anything/else").path, "/index.html");
  EXPECT_EQ(resolve_ui_request("").path, "/index.html");
  // %20 becomes a space, while %zz is not a valid escape and stays as written.
  EXPECT_EQ(percent_decode("/a%20b%zz"), "/a b%zz");
  // rfind with position 0 can match only at the start, so this checks that the script rule
  // directly follows the given policy.
  EXPECT_EQ(complete_csp("default-src 'self'", "/index.html").rfind("default-src 'self'; script-src 'self'", 0), 0u);
}
