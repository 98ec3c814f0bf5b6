// Answers of the loopback host whose peer has not yet taken them. A worker writes an answer
// only as far as the socket takes it at once; the rest is handed here, and one thread sends it
// as the peer reads, so a client that does not read holds no worker. An answer that makes no
// progress for `stall` is given up and its connection closed; past `max_answers` answers or
// `max_bytes` bytes still to send, the answers that progressed least recently go first.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

#include "connection.hpp"
#include "sockets.hpp"
#include "vnk/core/thread.hpp"

namespace vnk::shell {

// What becomes of a connection once its answer is sent.
enum class AfterAnswer {
  Park,    // waits in the gate for its next request
  Linger,  // a body was left unread: its sending side shuts, what comes is dropped a while
  Close,
};

// The bytes of one answer still to send, in order: what the server wrote that the socket did
// not take, then the body, held as a text or as the provider that makes it a piece at a time.
class PendingAnswer {
 public:
  PendingAnswer() = default;
  PendingAnswer(PendingAnswer&& o) noexcept { *this = std::move(o); }
  PendingAnswer& operator=(PendingAnswer&& o) noexcept;
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  // The provider's releaser learns whether the whole body went out.
  ~PendingAnswer();

  // Bytes the server wrote: sent at once while nothing is waiting before them, else kept.
  // False when the socket failed.
  bool write(SocketHandle fd, const char* data, std::size_t size);
  // The body that follows what was written, taken from the server's answer.
  void set_body(std::string body);
  void set_body(httplib::ContentProvider provider, std::size_t length,
                httplib::ContentProviderResourceReleaser releaser);

  enum class Sent { All, WouldWait, Failed };
  // Sends what the socket takes now; `progressed` is set when any byte went out.
  Sent pump(SocketHandle fd, bool& progressed);
  // Bytes still to send (a provider's counted as held).
  std::size_t left() const;

 private:
  void release(bool success);

  std::string written_;
  std::size_t written_at_ = 0;
  std::string body_;
  std::size_t body_at_ = 0;
  httplib::ContentProvider provider_;
  std::size_t provider_at_ = 0;
  std::size_t provider_end_ = 0;
  httplib::ContentProviderResourceReleaser releaser_;
};

struct SenderLimits {
  std::chrono::milliseconds stall{5000};
  std::size_t max_answers = 512;
  std::size_t max_bytes = 64 * 1024 * 1024;
};

class AnswerSender {
 public:
  // Called on the sender's thread with a connection whose answer is sent whole.
  using Finish = std::function<void(Connection, AfterAnswer)>;
  AnswerSender(SenderLimits limits, Finish finish);
  ~AnswerSender();
  AnswerSender(const AnswerSender&) = delete;
  AnswerSender& operator=(const AnswerSender&) = delete;

  void add(Connection c, PendingAnswer answer, AfterAnswer after);
  // Ends the thread; answers not yet sent are dropped and their connections closed.
  void stop();

 private:
  struct Entry {
    Connection connection;
    PendingAnswer answer;
    AfterAnswer after;
    SteadyClock::time_point progressed_at;
  };
  void run();
  void enforce_bounds(std::vector<Entry>& sending) const;
  int wait_ms(const std::vector<Entry>& sending) const;

  SenderLimits limits_;
  Finish finish_;
  Inbox<Entry> incoming_;
  std::optional<core::Thread> thread_;
};

}  // namespace vnk::shell
