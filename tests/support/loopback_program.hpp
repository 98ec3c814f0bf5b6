// Runs the built program with the loopback host and calls its commands over HTTP.
#pragma once

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "page_client.hpp"

namespace vnk::test {

// The header that carries the run's token with a command or an event-stream request.
inline httplib::Headers token_header(const std::string& token) { return {{"X-Vantora-Token", token}}; }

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
    if (started()) client_ = std::make_unique<PageClient>(port());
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
  // The address is http://127.0.0.1:<port>/#token=<token>.
  std::string token() const { return address_.substr(address_.find("#token=") + 7); }
  httplib::Headers auth() const { return token_header(token()); }
  pid_t pid() const { return pid_; }

  struct Reply {
    int status = 0;
    std::string body;
  };
  // POST /ipc/<name> with the token and `headers`, as the page calls; status 0 when the
  // request failed.
  Reply call(const std::string& name, const std::string& json_body = "{}", const httplib::Headers& headers = {}) {
    if (!client_) return {};
    std::string lines;
    for (const auto& [k, v] : auth()) lines += k + ": " + v + "\r\n";
    for (const auto& [k, v] : headers) lines += k + ": " + v + "\r\n";
    auto r = client_->post("/ipc/" + name, lines, json_body);
    return {r.status, std::move(r.body)};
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
  std::unique_ptr<PageClient> client_;
};

// The event stream of one window of a program started by LoopbackProgram, read on a thread
// of its own.
class EventStream {
 public:
  struct Event {
    std::string name;
    std::string data;
  };

  EventStream(const LoopbackProgram& program, std::string window = "main")
      : client_("127.0.0.1", program.port()) {
    client_.set_read_timeout(60, 0);
    httplib::Headers auth = program.auth();
    thread_ = std::thread([this, auth, window] {
      client_.Get("/events?window=" + window, auth, [this](const char* data, std::size_t size) {
        take(std::string_view(data, size));
        return true;
      });
      std::lock_guard l(m_);
      ended_ = true;
      cv_.notify_all();
    });
  }
  ~EventStream() {
    client_.stop();
    thread_.join();
  }
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  // Waits until the host has opened the stream; false when it did not.
  bool wait_connected() {
    return wait_for([](const std::vector<Event>&) { return true; });
  }
  // Waits until `pred` holds for the events received so far (checked under the stream's
  // lock), the stream ends or a minute passes.
  template <typename P>
  bool wait_for(P pred) {
    std::unique_lock l(m_);
    cv_.wait_for(l, std::chrono::seconds(60), [&] { return ended_ || (connected_ && pred(events_)); });
    return connected_ && pred(events_);
  }
  std::vector<Event> events() {
    std::lock_guard l(m_);
    return events_;
  }

 private:
  // Frames are separated by a blank line; a comment frame (": …") marks the opened stream.
  void take(std::string_view bytes) {
    std::lock_guard l(m_);
    pending_ += bytes;
    for (auto end = pending_.find("\n\n"); end != std::string::npos; end = pending_.find("\n\n")) {
      const std::string frame = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      if (frame.starts_with(":")) {
        connected_ = true;
        continue;
      }
      Event e;
      std::size_t pos = 0;
      while (pos <= frame.size()) {
        auto eol = frame.find('\n', pos);
        if (eol == std::string::npos) eol = frame.size();
        const std::string_view line(frame.data() + pos, eol - pos);
        if (line.starts_with("event: ")) e.name = line.substr(7);
        if (line.starts_with("data: ")) e.data = line.substr(6);
        pos = eol + 1;
      }
      events_.push_back(std::move(e));
    }
    cv_.notify_all();
  }

  httplib::Client client_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  std::string pending_;
  std::vector<Event> events_;
  bool connected_ = false;
  bool ended_ = false;
};

}  // namespace vnk::test
