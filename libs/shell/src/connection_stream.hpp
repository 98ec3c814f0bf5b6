// One request's view of a connection for the HTTP parser: the bytes the gate received
// first, then the socket. Reading stops at the request's deadline and after `max_bytes`.
// Given a pending answer, writes never wait: what the socket does not take at once is kept in
// it, to be sent later. Without one, each write waits at most `write_wait` for the peer to
// take more.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

#include "answer_sender.hpp"
#include "connection.hpp"

namespace vnk::shell {

class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& c, SteadyClock::time_point read_deadline, std::size_t max_bytes,
                   std::chrono::milliseconds write_wait, PendingAnswer* answer = nullptr)
      : c_(c), read_deadline_(read_deadline), max_bytes_(max_bytes), write_wait_(write_wait), answer_(answer) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return c_.fd(); }

  // A read or write failed or ran out of time: the connection is not to be reused.
  bool failed() const { return failed_; }

 private:
  bool wait_for(short events, SteadyClock::time_point deadline) const;

  Connection& c_;
  SteadyClock::time_point read_deadline_;
  std::size_t max_bytes_;
  std::chrono::milliseconds write_wait_;
  PendingAnswer* answer_;
  std::size_t read_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace vnk::shell
