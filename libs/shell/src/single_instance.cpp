// Linux; Windows: single_instance_windows.cpp.
#ifndef _WIN32

#include "vnk/shell/single_instance.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <xxhash.h>

#include "vnk/core/files.hpp"
#include "vnk/core/thread.hpp"
#include "second_start.hpp"

namespace vnk::shell {
namespace {

// The socket lives in the folder when its path fits; otherwise in the abstract namespace
// under a name derived from the folder.
sockaddr_un socket_address(const std::filesystem::path& dir, socklen_t& len) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (dir / "instance.sock").string();
  // Strictly less, so that the terminating zero fits too: with the 108 bytes Linux gives sun_path,
  // a path of 107 bytes is used and one of 108 goes to the abstract name.
  if (path.size() < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  } else {
    std::string name = "vantora-" + std::to_string(XXH3_64bits(path.data(), path.size()));
    // A leading zero byte marks the abstract namespace. There every byte counted in len is part of
    // the name, so len covers this byte and the name and no terminator.
    addr.sun_path[0] = '\0';
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  }
  return addr;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // A peer that closed early gives an error here instead of a SIGPIPE, which would end the
    // process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

struct SingleInstanceGuard::Impl {
  int lock_fd = -1;
  int listen_fd = -1;
  std::filesystem::path dir;
  std::atomic<bool> stop{false};
  std::optional<core::Thread> thread;
};

SingleInstanceGuard::~SingleInstanceGuard() {
  if (!impl_) return;
  impl_->stop = true;
  // Shutting the listener down wakes a thread blocked in accept4. The descriptors are closed only
  // after the join, so the thread never works on a closed one.
  if (impl_->listen_fd >= 0) ::shutdown(impl_->listen_fd, SHUT_RDWR);
  if (impl_->thread) impl_->thread->join();
  if (impl_->listen_fd >= 0) ::close(impl_->listen_fd);
  if (impl_->lock_fd >= 0) ::close(impl_->lock_fd);
}

std::expected<std::pair<SingleInstanceGuard::Outcome, std::unique_ptr<SingleInstanceGuard>>, std::string>
SingleInstanceGuard::acquire(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const std::string& cwd) {
  if (auto r = core::create_dirs(dir); !r) return std::unexpected(r.error());
  int fd = ::open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(core::os_error_text(errno));
  socklen_t len = 0;
  sockaddr_un addr = socket_address(dir, len);
  // The kernel drops the lock when the process ends, even after a crash, so a lock file left on
  // disk does not block the next start.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    // Another instance runs: hand it this start. It may still be setting up its socket.
    const std::string text = second_start_message(args, cwd);
    // Up to 50 tries with 100 ms between them, about five seconds, each on a new socket.
    for (int attempt = 0; attempt < 50; ++attempt) {
      int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
        send_all(s, text);
        ::close(s);
        break;
      }
      if (s >= 0) ::close(s);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::pair{Outcome::HandedOver, std::unique_ptr<SingleInstanceGuard>()};
  }
  auto guard = std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard());
  guard->impl_ = std::make_unique<Impl>();
  guard->impl_->lock_fd = fd;
  guard->impl_->dir = dir;
  // With the lock held, a socket file found here is left over from an earlier run, and bind would
  // fail on it. An abstract name has no file to remove.
  if (addr.sun_path[0] != '\0') ::unlink(addr.sun_path);
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Listening begins before serve, so an early second start waits in the queue. If this fails, the
  // guard still holds the lock as First and serve does nothing.
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(s, 8) == 0) {
    guard->impl_->listen_fd = s;
  } else if (s >= 0) {
    ::close(s);
  }
  return std::pair{Outcome::First, std::move(guard)};
}

void SingleInstanceGuard::serve(SecondStartHandler on_second) {
  if (!impl_ || impl_->listen_fd < 0 || impl_->thread) return;
  Impl* impl = impl_.get();
  // The thread uses the Impl by pointer, which stays valid because the destructor joins first.
  // on_second runs on this thread, one start at a time.
  auto t = core::spawn_thread(std::string("single-instance"), core::kDefaultThreadStack, [impl, on_second] {
    while (!impl->stop) {
      int c = ::accept4(impl->listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR) continue;
        return;
      }
      std::string text;
      char buf[4096];
      for (;;) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        // The message has no length field: it ends when the sender closes. text can pass the limit
        // by at most one buffer, 4096 bytes, before reading stops.
        if (n <= 0 || text.size() > kSecondStartLimit) break;
        text.append(buf, static_cast<std::size_t>(n));
      }
      ::close(c);
      SecondStart start = parse_second_start(text);
      on_second(std::move(start.args), std::move(start.cwd));
    }
  });
  if (t) impl_->thread = std::move(*t);
}

}  // namespace vnk::shell

#endif
