// A process of another program on the machine: a copy of `sleep` named as the test asks,
// started outside the test's own tree of processes (its parent exits at once, so it is
// handed to the system), killed when the value goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vnk::test {

class StrayProcess {
 public:
  // Runs a copy of /bin/sleep as `exe` for at most ten minutes.
  explicit StrayProcess(const std::filesystem::path& exe) {
    std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);
    int fds[2];
    if (::pipe(fds) != 0) return;
    const pid_t middle = ::fork();
    if (middle == 0) {
      ::close(fds[0]);
      const pid_t stray = ::fork();
      if (stray == 0) {
        ::close(fds[1]);
        ::execl(exe.c_str(), exe.c_str(), "600", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      (void)!::write(fds[1], &stray, sizeof stray);
      ::_exit(0);
    }
    ::close(fds[1]);
    if (middle > 0) {
      if (::read(fds[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
      ::waitpid(middle, nullptr, 0);
    }
    ::close(fds[0]);
  }
  ~StrayProcess() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  StrayProcess(const StrayProcess&) = delete;
  StrayProcess& operator=(const StrayProcess&) = delete;

  bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace vnk::test
