/*
 * Builds Windows command lines and, off Windows, starts programs detached. The quoting routines
 * are compiled on each platform, the starter below them is not. There a request for explorer.exe
 * goes to xdg-open and any other to the command in VNK_EXE_RUNNER; both end in one double-fork
 * routine that learns of a failed exec through a pipe.
 */
#include "vnk/platform/command_starter.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/platform/program_starter.hpp"

namespace vnk::platform {

// Backslashes are special to the Windows argument rules just before a quote, so a run is counted
// and held back until the next character decides: before a quote, n become 2n + 1, otherwise they
// stay n. An empty argument must be quoted or it would vanish from the line.
std::string quote_windows_arg(std::string_view arg) {
  bool needs = arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
  if (!needs) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string windows_arguments(const StartRequest& r) {
  if (r.raw_arguments) return *r.raw_arguments;
  std::string out;
  for (const auto& a : r.args) {
    if (!out.empty()) out.push_back(' ');
    out += quote_windows_arg(a);
  }
  return out;
}

#ifndef _WIN32
namespace {

// Starts argv detached (double fork, so no child is left to reap). Reports exec failures.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv,
                                                const std::optional<std::filesystem::path>& cwd) {
  int pipefd[2];
  // Close-on-exec makes a successful exec shut the write end, which ends the parent's read without
  // data.
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return std::unexpected(core::os_error_text(errno));
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return std::unexpected(core::os_error_text(e));
  }
  if (pid == 0) {
    ::setsid();
    // The middle process exits at once, so the parent's waitpid is short and the grandchild is
    // reaped by the system.
    if (::fork() != 0) ::_exit(0);
    if (cwd && ::chdir(cwd->c_str()) != 0) {
      int e = errno;
      (void)!::write(pipefd[1], &e, sizeof e);
      ::_exit(127);
    }
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      ::dup2(devnull, 0);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
    }
    ::execvp(cargv[0], cargv.data());
    int e = errno;
    (void)!::write(pipefd[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  int child_errno = 0;
  ssize_t n = ::read(pipefd[0], &child_errno, sizeof child_errno);
  ::close(pipefd[0]);
  // A full int is the errno of a failed chdir or exec.
  if (n == static_cast<ssize_t>(sizeof child_errno)) return std::unexpected(core::os_error_text(child_errno));
  return {};
}

class LinuxCommandStarter final : public CommandStarter {
 public:
  std::expected<void, std::string> start(const StartRequest& r) override {
    if (core::ascii_iequals(r.program, "explorer.exe")) return open_with_desktop(r);
    const char* runner = std::getenv("VNK_EXE_RUNNER");
    if (!runner || !*runner)
      return std::unexpected(windows_program_refused_text(r.program));
    std::vector<std::string> argv = {runner, r.program};
    for (const auto& a : r.args) argv.push_back(a);
    return spawn_detached(argv, r.working_dir);
  }

 private:
  // explorer.exe stands for the desktop's file manager and browser.
  static std::expected<void, std::string> open_with_desktop(const StartRequest& r) {
    std::string target = r.raw_arguments ? *r.raw_arguments : (r.args.empty() ? std::string() : r.args.front());
    constexpr std::string_view kSelect = "/select,";
    if (target.starts_with(kSelect)) {
      target = target.substr(kSelect.size());
      // A file cannot be selected through xdg-open, so its folder is opened: /select,"/a b/f.txt"
      // opens /a b.
      if (target.size() >= 2 && target.front() == '"' && target.back() == '"') target = target.substr(1, target.size() - 2);
      std::filesystem::path p(target);
      target = std::filesystem::is_directory(p) ? p.string() : p.parent_path().string();
    }
    return spawn_detached({"xdg-open", target}, std::nullopt);
  }
};

}  // namespace

CommandStarter& system_command_starter() {
  static LinuxCommandStarter s;
  return s;
}
#endif

}  // namespace vnk::platform
