// Runs the built program with the loopback host and calls its commands over HTTP.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

namespace vnk::test {

class LoopbackProgram {
 public:
  // Starts `exe` with VNK_SHELL=http, LOCALAPPDATA and the given variables (an empty value
  // unsets it), and reads the address line the host prints.
  LoopbackProgram(const std::filesystem::path& exe, const std::filesystem::path& local_app_data,
                  const std::map<std::string, std::string>& env = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::setenv("VNK_SHELL", "http", 1);
      ::setenv("LOCALAPPDATA", local_app_data.c_str(), 1);
      for (const auto& [k, v] : env) {
        if (v.empty())
          ::unsetenv(k.c_str());
        else
          ::setenv(k.c_str(), v.c_str(), 1);
      }
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
    char line[512];
    if (out_ && std::fgets(line, sizeof line, out_)) address_ = line;
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
    if (started()) {
      client_ = std::make_unique<httplib::Client>("127.0.0.1", port());
      client_->set_read_timeout(60, 0);
    }
  }
  ~LoopbackProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  LoopbackProgram(const LoopbackProgram&) = delete;
  LoopbackProgram& operator=(const LoopbackProgram&) = delete;

  bool started() const { return address_.starts_with("http://127.0.0.1:"); }
  const std::string& address() const { return address_; }
  int port() const { return std::stoi(address_.substr(address_.rfind(':') + 1)); }
  std::string token() const { return address_.substr(address_.find("token=") + 6); }

  struct Reply {
    int status = 0;
    std::string body;
  };
  // POST /ipc/<name> with the session cookie; status 0 when the request failed.
  Reply call(const std::string& name, const std::string& json_body = "{}") {
    if (!client_) return {};
    httplib::Headers auth = {{"Cookie", "vnk_token=" + token()}};
    auto r = client_->Post("/ipc/" + name, auth, json_body, "application/json");
    if (!r) return {};
    return {r->status, r->body};
  }
  // Waits for the process to end; its exit code, or -1 when it did not exit normally.
  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string address_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace vnk::test
