// Calls a loopback host the way the page's browser engine does: one connection kept open from
// call to call, each request written whole, and each answer read in large pieces straight into
// a body sized by its Content-Length. A connection the host closed while it was idle is opened
// again once, as a browser does, when nothing of the answer arrived on it.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "raw_http.hpp"

namespace vnk::test {

class PageClient {
 public:
  struct Answer {
    int status = 0;  // 0: no answer (the host could not be reached or the answer was cut short)
    std::string body;
  };

  explicit PageClient(int port, int timeout_s = 60) : port_(port), timeout_s_(timeout_s) {}
  ~PageClient() { close(); }
  PageClient(const PageClient&) = delete;
  PageClient& operator=(const PageClient&) = delete;

  // POST `path` with a JSON body; `headers` are whole header lines, each ending in "\r\n".
  Answer post(std::string_view path, std::string_view headers, std::string_view body) {
    std::lock_guard l(m_);
    std::string request = "POST ";
    request.append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1:").append(std::to_string(port_)).append("\r\n");
    request.append(headers);
    request.append("Content-Type: application/json\r\nContent-Length: ").append(std::to_string(body.size()));
    request.append("\r\n\r\n").append(body);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool reused = fd_ >= 0;
      if (!reused && !open()) return {};
      bool heard = false;
      Answer a = exchange(request, heard);
      if (a.status != 0 || heard || !reused) return a;
      close();
    }
    return {};
  }

 private:
  bool open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{timeout_s_, 0};
    int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0 ||
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close();
      return false;
    }
    return true;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffered_.clear();
  }

  // One request and its answer; `heard` tells whether any byte of an answer arrived.
  Answer exchange(std::string_view request, bool& heard) {
    buffered_.clear();
    if (!send_all(fd_, request)) return {};
    std::size_t head_end = std::string::npos;
    while ((head_end = buffered_.find("\r\n\r\n")) == std::string::npos) {
      if (!receive_more()) return {};
      heard = true;
    }
    const std::string head = buffered_.substr(0, head_end + 2);
    buffered_.erase(0, head_end + 4);
    Answer a;
    if (!head.starts_with("HTTP/1.1 ") || head.size() < 12) return fail();
    a.status = std::atoi(head.c_str() + 9);
    const bool closes = header_is(head, "connection", "close");
    bool whole = false;
    if (auto length = header(head, "content-length")) {
      whole = read_length(a.body, std::strtoull(length->c_str(), nullptr, 10));
    } else if (header_is(head, "transfer-encoding", "chunked")) {
      whole = read_chunked(a.body);
    } else if (closes) {
      while (receive_more()) {
      }
      a.body = std::move(buffered_);
      whole = true;
    } else {
      whole = true;  // no body
    }
    if (!whole) return fail();
    if (closes) close();
    return a;
  }

  Answer fail() {
    close();
    return {};
  }

  // Appends what arrives next to buffered_; false at the end of the stream or on a failure.
  bool receive_more() {
    constexpr std::size_t kPiece = 256 * 1024;
    const std::size_t had = buffered_.size();
    buffered_.resize(had + kPiece);
    for (;;) {
      ssize_t n = ::recv(fd_, buffered_.data() + had, kPiece, 0);
      if (n < 0 && errno == EINTR) continue;
      buffered_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      return n > 0;
    }
  }

  // The body of a known length: what came with the head, then straight from the socket.
  bool read_length(std::string& body, std::size_t length) {
    const std::size_t have = std::min(length, buffered_.size());
    body.resize(length);
    std::copy_n(buffered_.data(), have, body.data());
    buffered_.erase(0, have);
    for (std::size_t at = have; at < length;) {
      ssize_t n = ::recv(fd_, body.data() + at, length - at, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool read_chunked(std::string& body) {
    for (;;) {
      std::size_t eol = std::string::npos;
      while ((eol = buffered_.find("\r\n")) == std::string::npos)
        if (!receive_more()) return false;
      const std::size_t size = std::strtoull(buffered_.c_str(), nullptr, 16);
      buffered_.erase(0, eol + 2);
      while (buffered_.size() < size + 2)
        if (!receive_more()) return false;
      body.append(buffered_, 0, size);
      buffered_.erase(0, size + 2);
      if (size == 0) return true;  // no trailers are sent to the page
    }
  }

  // The value of a header of `head` (names compared without case), if it has one.
  static std::optional<std::string> header(std::string_view head, std::string_view name) {
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
      const std::size_t start = at + 2;
      const std::size_t end = head.find("\r\n", start);
      const std::string_view line = head.substr(start, end - start);
      const std::size_t colon = line.find(':');
      if (colon == name.size() && lower_equal(line.substr(0, colon), name)) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        return std::string(value);
      }
      at = end;
    }
    return std::nullopt;
  }
  static bool header_is(std::string_view head, std::string_view name, std::string_view value) {
    auto v = header(head, name);
    return v && lower_equal(*v, value);
  }
  static bool lower_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }

  int port_;
  int timeout_s_;
  int fd_ = -1;
  std::string buffered_;  // received after the end of what was read so far
  std::mutex m_;
};

}  // namespace vnk::test
