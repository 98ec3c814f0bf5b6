// The web-view application shell: windows by label, events to pages and to the backend,
// the command channel, the `vnk` image scheme, dialogs, message boxes, tray and exit.
// Two hosts implement it: the loopback HTTP host and the desktop (GTK) host.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vnk/core/json.hpp"

namespace vnk::shell {

// The JSON text of a command's value. A long one can come as this string followed by the
// pieces of `more`, sent one after the other: the text then needs no single block of memory
// as large as itself.
struct AnswerText : std::string {
  AnswerText() = default;
  AnswerText(std::string text) : std::string(std::move(text)) {}
  AnswerText(const char* text) : std::string(text) {}
  std::vector<std::string> more;
};
// The answer of one command: the JSON text of the value, or the error text.
using CommandAnswer = std::expected<AnswerText, std::string>;
// The answer with its text in one string.
CommandAnswer whole_answer(CommandAnswer answer);
// One-shot answer channel; may be called from any thread, later calls are ignored.
using Responder = std::function<void(CommandAnswer)>;

struct CommandCall {
  std::string name;
  core::Json args;           // the argument object
  std::string window_label;  // the calling window
  Responder respond;
};

// Called on the main thread for every call. Returns false when the name is unknown; the
// host then answers "Command <name> not found".
using CommandHandler = std::function<bool(CommandCall&&)>;

// A request of the `vnk` image scheme and its one-shot responder.
struct SchemeRequest {
  std::string uri;   // e.g. "vnk://localhost/face/123" or "/vnk/face/123"
  std::string path;  // "/face/123"
  std::string method;
};
// Response headers in the order they are sent (Content-Type among them).
using HeaderList = std::vector<std::pair<std::string, std::string>>;
struct SchemeResponse {
  int status = 404;
  HeaderList headers;
  std::string body;
};
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

struct WindowGeometry {
  int x = 0, y = 0;
  int width = 0, height = 0;  // physical pixels
  bool operator==(const WindowGeometry&) const = default;
};

struct WindowSpec {
  std::string label;
  std::string url = "index.html";
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;  // of an undecorated window
  bool resizable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool transparent = false;
  bool focus = true;
  // Where the window opens (its outer rectangle, physical pixels), when that is known before
  // it exists; the size and centring above apply otherwise.
  std::optional<WindowGeometry> place;
};

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused, Moved, Resized };

// A close request may be refused by the handler (the window then stays).
struct WindowEvent {
  std::string label;
  WindowEventKind kind;
  bool prevent_close = false;
};
using WindowEventHandler = std::function<void(WindowEvent&)>;

struct Monitor {
  int x = 0, y = 0;
  int width = 0, height = 0;  // physical pixels
  double scale = 1.0;
};

// Buttons and icons of message boxes, as the Windows flags.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbSetForeground = 0x10000;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

struct FileFilter {
  std::string name;                     // e.g. "RAR"
  std::vector<std::string> extensions;  // without dots
};

struct TrayItem {
  std::string id;
  std::string label;
};
struct TraySpec {
  std::string tooltip;
  std::vector<TrayItem> items;
  std::function<void(const std::string& id)> on_menu;  // main thread
  std::function<void()> on_left_click;                 // main thread
};

using EventListener = std::function<void(const std::string& payload)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Events. Names may hold letters, digits, '-', '/', ':' and '_' only; others fail.
  // Delivered to the pages of every window (or one), then to the backend's own listeners.
  virtual std::expected<void, std::string> emit(std::string_view event, std::string_view payload_json) = 0;
  virtual std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                                   std::string_view payload_json) = 0;
  // Backend listener of an application event; returns an id for unlisten.
  virtual std::uint64_t listen(std::string event, EventListener listener) = 0;
  virtual void unlisten(std::uint64_t id) = 0;

  // Windows, by label. Every call may come from any thread; the host hands window work to
  // the main thread.
  virtual bool window_exists(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::expected<void, std::string> create_window(const WindowSpec& spec) = 0;
  virtual std::expected<void, std::string> show_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> hide_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> unminimize_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> focus_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> close_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> destroy_window(std::string_view label) = 0;
  // The inner (client-area) size in physical pixels.
  virtual std::expected<WindowGeometry, std::string> window_geometry(std::string_view label) = 0;
  // Sets the inner size in logical pixels.
  virtual std::expected<void, std::string> set_window_size(std::string_view label, int width, int height) = 0;
  virtual std::expected<void, std::string> center_window(std::string_view label) = 0;
  // The window's monitor, else the primary monitor.
  virtual std::optional<Monitor> window_monitor(std::string_view label) = 0;
  virtual bool window_visible(std::string_view label) = 0;

  // Overlay windows, in physical pixels. The native handle is the window system's id of the
  // window (the X11 window in the desktop host); a host without native windows has none, and
  // the native operations below then fail. A host that lacks one of these answers an error.
  virtual std::optional<std::uint64_t> native_window(std::string_view label);
  virtual std::expected<double, std::string> window_scale_factor(std::string_view label);
  virtual std::expected<std::vector<Monitor>, std::string> monitors();
  // Mouse events pass through the window to whatever lies below it.
  virtual std::expected<void, std::string> set_ignore_cursor_events(std::string_view label, bool ignore);
  virtual std::expected<void, std::string> set_window_position(std::string_view label, int x, int y);
  virtual std::expected<void, std::string> set_window_physical_size(std::string_view label, int width, int height);
  // Native: above every other window at this place and size, without activating it.
  virtual std::expected<void, std::string> place_topmost(std::string_view label, const WindowGeometry& g);
  // Native: shows the window without taking the focus from the window that has it.
  virtual std::expected<void, std::string> show_inactive(std::string_view label);
  // Native: raises the window and makes it the foreground window.
  virtual std::expected<void, std::string> activate_window(std::string_view label);
  // Native: a tool window: no taskbar or pager entry, never activated by the pointer.
  virtual std::expected<void, std::string> make_tool_window(std::string_view label);

  // Runs `fn` on the main thread (the event loop's thread). Fails after the loop has ended.
  virtual bool post_to_main(std::function<void()> fn) = 0;
  virtual bool on_main_thread() const = 0;
  // Asks the event loop to end with `code`. When that cannot be delivered the process ends.
  virtual void request_exit(int code) = 0;
  // Ends the program and starts it again.
  virtual void restart() = 0;

  // Dialogs; block the calling thread (never the main thread) until the user answers.
  virtual std::optional<std::string> pick_file(std::string_view title, const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<std::string> pick_folder(std::string_view title) = 0;
  // A modal message box with the product name as caption. Returns kIdOk/kIdYes/kIdNo.
  virtual int message_box(std::string_view text, unsigned flags) = 0;

  virtual std::expected<void, std::string> create_tray(TraySpec spec) = 0;

  // Whether the web engine can be used, with its version text.
  virtual std::expected<std::string, std::string> web_engine_version() = 0;
};

}  // namespace vnk::shell
