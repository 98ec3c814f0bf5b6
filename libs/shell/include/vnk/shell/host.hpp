// Hosts run the application: they own the windows and the event loop.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vnk/shell/shell.hpp"

namespace vnk::shell {

// What the start asks of the hosts. The shell reads no environment of its own: the program
// fills these once when it starts.
struct HostSwitches {
  // The host: "http" or "gtk"; empty: gtk when a display is present.
  std::string shell;
  bool display = false;  // a display is present (Linux)
  // The desktop host appends one line per page load and per answered command to this file;
  // empty: no log.
  std::string command_log;
  // The desktop host copies the pages' console messages to the standard output.
  bool web_console = false;
  // The loopback host has no desktop: each dialog answers the first entry of the JSON array in
  // this file (UTF-8), which it then removes; empty: dialogs answer null.
  std::string dialog_answers;
};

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
  HostSwitches switches;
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
// On Linux it comes from the program's desktop host module (below).
std::unique_ptr<Host> make_gtk_host();

// The host the switches pick: "http" or "gtk"; none named means gtk when a display is present.
// Windows: the loopback host for "http", else the system browser's.
std::unique_ptr<Host> make_default_host(const HostSwitches& switches);

// Linux: the desktop host is a module of its own, vantora-desktop.so, the only part of the
// program that links the desktop toolkit; it is loaded only when a window is wanted.

// Where the program looks for its module, in this order: beside the executable, then in
// lib/vantora of the tree whose bin folder holds the executable (an installed program).
std::vector<std::filesystem::path> desktop_module_places(const std::filesystem::path& program_dir);

// The desktop host of the module at `module`, a full path (nothing is searched); nullptr when
// the toolkit finds no display. Fails when the module is missing, cannot be loaded or belongs
// to another build of the program.
std::expected<std::unique_ptr<Host>, std::string> load_desktop_host(const std::filesystem::path& module);

struct HostChoice {
  std::unique_ptr<Host> host;
  std::string problem;  // why the desktop host, though wanted, is not used; empty otherwise
};
// The host make_default_host() gives: without a display, or when the desktop host module
// is missing or broken, the loopback host serves; in the last case `problem` says why.
HostChoice choose_host(const HostSwitches& switches);

}  // namespace vnk::shell
