// A loopback host running on its own thread for one test, with an echo command.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "vnk/core/json.hpp"
#include "vnk/shell/host.hpp"

namespace vnk::shell::test {

// The callbacks given to the host capture this object's address, so it must stay in place while
// the loop runs.
struct RunningHost {
  std::unique_ptr<Host> host;
  std::thread loop;
  std::string address;
  int port = 0;
  std::string token;
  std::promise<void> ready;

  explicit RunningHost(SchemeHandler on_scheme = {}) {
    // Port 0 lets the system pick a free one. The callback stores the address before setting the
    // promise, so the constructor reads it complete after its wait.
    host = make_http_host(HttpHostOptions{"127.0.0.1", 0, "", [this](const std::string& a) {
                                            address = a;
                                            ready.set_value();
                                          }});
    HostConfig config;
    config.app_version = "0.1.24";
    config.csp = "default-src 'self'; connect-src ipc: http://ipc.localhost";
    config.windows = {WindowSpec{.label = "main"}};
    config.on_command = [](CommandCall&& call) {
      if (call.name == "echo") {
        call.respond(core::json_compact(call.args));
        return true;
      }
      if (call.name == "pieces") {
        // The echo in pieces of uneven sizes, one of them empty.
        const std::string text = core::json_compact(call.args);
        AnswerText answer(text.substr(0, 1));
        // The step is added before it grows: a text of 7 bytes goes out in sizes 1, 1, 4, 0, 1.
        for (std::size_t at = 1, step = 1; at < text.size(); at += step, step = step * 3 + 1) {
          answer.more.push_back(text.substr(at, step));
          if (answer.more.size() == 2) answer.more.emplace_back();
        }
        call.respond(std::move(answer));
        return true;
      }
      if (call.name == "fail") {
        call.respond(std::unexpected(std::string("Lỗi rồi")));
        return true;
      }
      return false;
    };
    config.on_scheme = std::move(on_scheme);
    auto f = ready.get_future();
    // The lambda is mutable so that the captured config can be moved on into run.
    loop = std::thread([this, c = std::move(config)]() mutable { host->run(std::move(c)); });
    f.wait();
    // The port is read after the last colon, and stoi stops at the first non-digit; the token is
    // everything after "token=".
    port = std::stoi(address.substr(address.rfind(':') + 1));
    token = address.substr(address.find("token=") + 6);
  }
  ~RunningHost() {
    // The exit request comes first because join waits for run to return; destroying a thread still
    // joinable would end the program.
    host->request_exit(0);
    loop.join();
  }
  httplib::Client client() const { return httplib::Client("127.0.0.1", port); }
  httplib::Headers auth() const { return {{"X-Vantora-Token", token}}; }
};

}  // namespace vnk::shell::test
