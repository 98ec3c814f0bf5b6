// An X server of a test's own: Xvfb on a free display number, named by DISPLAY while it runs.
// When Xvfb cannot be started, `running()` is false and `reason()` says why.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vnk::test {

// The constructor forks the server and blocks until it reports a display number or fails, so
// `running()` is settled once construction ends. The object owns the child process and, through
// `stop()`, ends and reaps it.
class XvfbServer {
 public:
  explicit XvfbServer(const char* screen = "1920x1080x24") {
    if (const char* d = std::getenv("DISPLAY")) saved_ = d;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      reason_ = "no pipe for Xvfb";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Digits arrive byte by byte up to a newline, so "99\n" gives ":99". The parent closed its
    // write end above, so a child that dies ends the loop by end of file rather than by the
    // 10-second poll timeout.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&p, 1, 10000) > 0) {
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    // Covers a failed fork, a failed exec and a timeout alike; DISPLAY is still untouched here.
    if (number.empty()) {
      reason_ = "Xvfb could not be started";
      stop();
      return;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~XvfbServer() {
    stop();
    if (saved_) ::setenv("DISPLAY", saved_->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& reason() const { return reason_; }
  const std::string& display() const { return display_; }

 private:
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    // Makes a second call harmless, as when the destructor follows a failed start.
    pid_ = -1;
    display_.clear();
  }
  pid_t pid_ = -1;
  std::string display_;
  std::string reason_;
  std::optional<std::string> saved_;
};

}  // namespace vnk::test
