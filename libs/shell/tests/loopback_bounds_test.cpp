// The loopback host under load: open event streams, idle and half-sent requests and large
// bodies leave commands answered.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../src/event_streams.hpp"
#include "running_host.hpp"
#include "support/raw_http.hpp"

using namespace vnk;
using namespace vnk::shell;
using vnk::shell::test::RunningHost;
using vnk::test::RawHttp;

namespace {

std::string events_request(const RunningHost& h, const std::string& window) {
  return fmt::format("GET /events?window={} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Vantora-Token: {}\r\n\r\n", window,
                     h.port, h.token);
}

std::string command_head(const RunningHost& h, std::string_view extra) {
  return fmt::format("POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Vantora-Token: {}\r\n{}\r\n", h.port, h.token,
                     extra);
}

// Frames queued for a stream, or nothing once it is closed.
std::optional<std::vector<std::string>> take(EventStream& s) { return s.next(std::chrono::milliseconds(0)); }

}  // namespace

TEST(EventStreams, PerWindowAndTotalBoundsCloseTheOldest) {
  EventStreams streams(EventStreamLimits{.total = 4, .per_window = 2, .max_queued = 3});
  auto a1 = streams.open("a");
  auto a2 = streams.open("a");
  auto b1 = streams.open("b");
  auto a3 = streams.open("a");  // a's third: its oldest goes
  EXPECT_FALSE(take(*a1));
  EXPECT_EQ(*take(*a2), std::vector<std::string>{": connected\n\n"});
  auto c1 = streams.open("c");
  auto d1 = streams.open("d");  // the fifth: the oldest of all goes
  EXPECT_FALSE(take(*a2));
  EXPECT_EQ(streams.open_count(), 4u);

  std::string main = "b";
  streams.deliver(nullptr, "all");
  streams.deliver(&main, "b only");
  EXPECT_EQ(*take(*b1), (std::vector<std::string>{": connected\n\n", "all", "b only"}));
  EXPECT_EQ(*take(*c1), (std::vector<std::string>{": connected\n\n", "all"}));
  EXPECT_EQ(*take(*a3), (std::vector<std::string>{": connected\n\n", "all"}));

  // A reader three frames behind is closed instead of queueing more.
  streams.deliver(nullptr, "1");
  streams.deliver(nullptr, "2");
  streams.deliver(nullptr, "3");
  EXPECT_FALSE(take(*d1));
  EXPECT_EQ(*take(*b1), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(streams.open_count(), 3u);

  streams.close_all();
  EXPECT_FALSE(take(*b1));
  EXPECT_FALSE(take(*streams.open("e")));
}

// 64 open event streams, 200 idle connections without a token and 20 half-sent heads: a
// command is still answered and an event still reaches every stream.
TEST(LoopbackHost, CommandsAreAnsweredUnderABoundedFlood) {
  RunningHost h;
  std::vector<RawHttp> streams, idle, half;
  for (int i = 0; i < 64; ++i) {
    streams.emplace_back(h.port);
    ASSERT_TRUE(streams.back().send(events_request(h, fmt::format("w{}", i % 8))));
  }
  for (auto& s : streams) ASSERT_NE(s.read_until(": connected\n\n").find(": connected"), std::string::npos);
  for (int i = 0; i < 200; ++i) idle.emplace_back(h.port);
  for (int i = 0; i < 20; ++i) {
    half.emplace_back(h.port);
    ASSERT_TRUE(half.back().send(fmt::format("POST /ipc/echo HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Le", h.port)));
  }

  auto c = h.client();
  c.set_read_timeout(10, 0);
  auto r = c.Post("/ipc/echo", h.auth(), R"({"x":1})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"x":1})");

  ASSERT_TRUE(h.host->emit("flood-check", "{}"));
  for (auto& s : streams) EXPECT_NE(s.read_until("event: flood-check").find("event: flood-check"), std::string::npos);
}

// A body over the bound, or one whose size is not declared plainly, is refused from the head
// alone: the answer comes although the body is never sent, and the connection closes.
TEST(LoopbackHost, BodiesAreBoundedAndRefusedUnread) {
  RunningHost h;
  struct Case {
    const char* name;
    std::string extra;
    const char* status;
    bool body_left = true;  // the connection closes
  } cases[] = {
      {"1.5 GB declared", "Content-Length: 1610612736\r\n", "HTTP/1.1 413 "},
      {"one byte over 4 MiB", "Content-Length: 4194305\r\n", "HTTP/1.1 413 "},
      {"asks to continue", "Expect: 100-continue\r\nContent-Length: 1610612736\r\n", "HTTP/1.1 413 "},
      {"chunked", "Transfer-Encoding: chunked\r\n", "HTTP/1.1 411 "},
      {"no length", "", "HTTP/1.1 411 ", false},
      {"compressed", "Content-Encoding: gzip\r\nContent-Length: 20\r\n", "HTTP/1.1 415 "},
      {"length not a number", "Content-Length: 12abc\r\n", "HTTP/1.1 400 "},
  };
  for (const auto& cs : cases) {
    RawHttp raw(h.port);
    ASSERT_TRUE(raw.send(command_head(h, cs.extra))) << cs.name;
    const std::string& got = raw.read_until("\r\n\r\n");
    EXPECT_TRUE(got.starts_with(cs.status)) << cs.name << ": " << got;
    if (!cs.body_left) continue;
    EXPECT_NE(got.find("Connection: close"), std::string::npos) << cs.name;
    EXPECT_TRUE(raw.wait_closed()) << cs.name;
  }
  // At the bound the body is read whole.
  std::string body = R"({"a":")" + std::string(4 * 1024 * 1024 - 8, 'x') + R"("})";
  ASSERT_EQ(body.size(), 4u * 1024 * 1024);
  auto c = h.client();
  c.set_read_timeout(60, 0);
  auto r = c.Post("/ipc/echo", h.auth(), body, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body.size(), body.size());
}
