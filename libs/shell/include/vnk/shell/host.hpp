// Hosts run the application: they own the windows and the event loop.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

struct HostConfig {
  std::string product_name;
  std::string app_version;
  std::vector<WindowSpec> windows;  // created when the loop starts
  std::string csp;                  // the configured policy; script-src is added per page
  CommandHandler on_command;
  SchemeHandler on_scheme;                  // the `vnk` image scheme
  WindowEventHandler on_window_event;       // every window, also those created later
  std::function<void(Shell&)> setup;        // once, on the main thread, after the windows exist
  // The program's own folder: a host that starts a browser keeps the browser's profile below
  // it; empty: the host keeps none.
  std::filesystem::path data_dir;
};

class Host : public Shell {
 public:
  // Builds the application and runs the event loop on the calling thread, which becomes the
  // main thread, until an exit is requested or the last window is gone. Returns the code.
  virtual int run(HostConfig config) = 0;
};

struct HttpHostOptions {
  std::string bind_address = "127.0.0.1";
  int port = 0;       // 0: a free port
  std::string token;  // empty: a fresh random token
  // Receives the start address, http://<address>:<port>/#token=<token>; default prints it
  // on stdout.
  std::function<void(const std::string&)> announce;
};

// The loopback HTTP host: pages, commands (POST /ipc/<name>), events (GET /events, SSE),
// images (/vnk/...). Every request must name this host (Host, Origin); commands and events
// also need the per-run token in the X-Vantora-Token header. Bodies, open event streams and
// idle or slow connections are bounded.
std::unique_ptr<Host> make_http_host(HttpHostOptions options = {});

// The desktop host (GTK windows with WebKitGTK); nullptr when this build or machine has none.
std::unique_ptr<Host> make_gtk_host();

// `VNK_SHELL` picks the host: "http" or "gtk"; unset means gtk when a display is present.
std::unique_ptr<Host> make_default_host();

}  // namespace vnk::shell
