// The loopback host under load: open event streams, idle and half-sent requests, clients that
// do not read their answers and large bodies leave commands answered.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "../src/event_streams.hpp"
#include "../src/loopback_server.hpp"
#include "running_host.hpp"
#include "vnk/shell/ui_assets.hpp"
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

std::string page_request(int port, std::string_view path) {
  return fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", path, port);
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

// 64 open event streams, 200 idle connections without a token, 20 half-sent heads and 200
// clients that ask for the page's script and never read it: a command is still answered, the
// script still reaches a client that reads, and an event still reaches every stream.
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
  std::vector<RawHttp> stalled;
  for (int i = 0; i < 200; ++i) {
    stalled.emplace_back(h.port, 10, 2048);
    ASSERT_TRUE(stalled.back().send(page_request(h.port, "/app.js")));
  }

  auto c = h.client();
  c.set_read_timeout(10, 0);
  auto r = c.Post("/ipc/echo", h.auth(), R"({"x":1})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"x":1})");
  auto page = c.Get("/app.js");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, find_ui_asset("/app.js").value_or("?"));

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

// A loopback server of the host's kind with few workers, short waits and one big page (larger
// than a connection's system buffers take), a command and an event stream.
struct SmallServer {
  LoopbackServer server;
  std::string big = std::string(8 * 1024 * 1024, 'x');
  int port = 0;
  std::thread listener;

  explicit SmallServer(LoopbackLimits limits) : server(limits) {
    server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(big.size(), "text/plain",
                               [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(big.data() + offset, std::min(length, big.size() - offset));
                               });
    });
    server.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("small", "text/plain"); });
    server.Post("/ipc/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body, "application/json");
    });
    server.Get("/events", [](const httplib::Request&, httplib::Response& res) {
      auto sent = std::make_shared<int>(0);
      res.set_chunked_content_provider("text/event-stream", [sent](std::size_t, httplib::DataSink& sink) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string frame = fmt::format("data: {}\n\n", (*sent)++);
        if (*sent > 20) sink.done();
        return sink.write(frame.data(), frame.size());
      });
    });
    port = server.bind_to_any_port("127.0.0.1");
    server.widen_backlog();
    listener = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SmallServer() {
    server.stop();
    listener.join();
    server.shut_down();
  }
};

std::size_t body_size(const std::string& answer) {
  const auto head_end = answer.find("\r\n\r\n");
  return head_end == std::string::npos ? 0 : answer.size() - head_end - 4;
}

// Clients that ask for a page with a small receive buffer and never read the answer: a
// command is still answered, and a page still reaches a client that reads. Two command
// workers, each answer waited for two seconds: had the stalled clients held the workers, the
// command would have waited half a minute.
TEST(LoopbackServer, PageClientsThatDoNotReadHoldNoWorker) {
  LoopbackLimits limits;
  limits.command_workers = 2;
  limits.write_wait = std::chrono::seconds(2);
  SmallServer s(limits);
  ASSERT_GT(s.port, 0);
  std::vector<RawHttp> stalled;
  for (int i = 0; i < 24; ++i) {
    stalled.emplace_back(s.port, 10, 2048);
    ASSERT_TRUE(stalled.back().send(page_request(s.port, "/big")));
  }

  httplib::Client c("127.0.0.1", s.port);
  c.set_read_timeout(10, 0);
  for (int i = 0; i < 3; ++i) {
    const std::string args = fmt::format(R"({{"n":{}}})", i);
    auto r = c.Post("/ipc/echo", args, "application/json");
    ASSERT_TRUE(r) << i;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, args);
  }
  auto page = c.Get("/small");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "small");
}

// An answer its client stops taking is given up after the allowed wait and its connection
// closed; a client with a small receive buffer that reads at a modest pace gets a big answer
// whole although it takes longer than that wait, and an event stream whose client reads stays
// open well past it.
TEST(LoopbackServer, AnAnswerThatMakesNoProgressIsGivenUp) {
  LoopbackLimits limits;
  limits.write_wait = std::chrono::seconds(1);
  SmallServer s(limits);
  ASSERT_GT(s.port, 0);

  RawHttp stalled(s.port, 10, 2048);
  ASSERT_TRUE(stalled.send(page_request(s.port, "/big")));
  const auto stalled_since = std::chrono::steady_clock::now();
  RawHttp slow(s.port, 10, 2048);
  ASSERT_TRUE(slow.send(page_request(s.port, "/big")));
  RawHttp events(s.port);
  ASSERT_TRUE(events.send(page_request(s.port, "/events")));

  std::thread slow_reader([&] {
    std::size_t from = 0;
    while (body_size(slow.received()) < s.big.size() && slow.read_until("x", from).size() > from) {
      from = slow.received().size();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  EXPECT_NE(events.read_until("data: 20\n").find("data: 20\n"), std::string::npos);
  slow_reader.join();
  EXPECT_EQ(body_size(slow.received()), s.big.size());

  // Long given up: what was sent before comes, then the end.
  std::this_thread::sleep_until(stalled_since + 3 * limits.write_wait);
  EXPECT_TRUE(stalled.wait_closed());
  EXPECT_LT(body_size(stalled.received()), s.big.size());
}
