// The desktop host: GTK windows with WebKitGTK web views, built as the program's desktop host
// module (desktop_module.hpp). Pages load from the app origin (the custom scheme `vnkapp`),
// images from the custom scheme `vnk`; commands come through a script message handler with
// reply, events go in by script evaluation on the GTK main loop, files dropped on a window
// become `drag-*` events with their paths.
//
// Invariant: every GTK and WebKit object is touched on the main thread only; calls from
// other threads are posted to the main loop (and waited for when they answer something).
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include "desktop_module.hpp"
#include "host_common.hpp"
#include "shell_script.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/shell/app_icon.hpp"
#include "vnk/shell/drop_paths.hpp"
#include "vnk/shell/host.hpp"
#include "vnk/shell/ui_assets.hpp"

namespace vnk::shell {
namespace {

constexpr const char* kAppScheme = "vnkapp";
constexpr const char* kImageScheme = "vnk";
// Must stay in step with kAppScheme: page addresses are built from this origin, and WebKit picks
// serve_app by their scheme.
constexpr std::string_view kAppOrigin = "vnkapp://localhost";
// Handed to the page script as the base for image addresses. Its scheme must match kImageScheme,
// or the requests would not reach serve_image.
constexpr std::string_view kImageBase = "vnk://localhost";

std::string app_uri(std::string_view url) {
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return fmt::format("{}/{}", kAppOrigin, url);
}

bool on_app_origin(std::string_view uri) {
  return uri == kAppOrigin || uri.starts_with(std::string(kAppOrigin) + "/");
}

// "text/html; charset=utf-8" -> "text/html"
std::string mime_of(std::string_view content_type) {
  // Without a semicolon find returns npos, and substr then keeps the whole string.
  return std::string(content_type.substr(0, content_type.find(';')));
}

// Sends one answer of a custom scheme with its headers as given.
void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& r) {
  // g_bytes_new copies the body, so WebKit can go on reading the stream after r is gone.
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  std::string content_type = split_content_type(r.headers).content_type;
  // WebKit takes the bare MIME type here; the full value, with its charset, still goes out among
  // the headers below.
  if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response, mime_of(content_type).c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (auto& [name, value] : r.headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response holds the stream and the stream holds the bytes, so these calls give up just this
  // function's own references.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Decodes the program's icon; the caller owns the returned reference. Null when there is no icon
// data or it cannot be decoded, and the users of icon_ test for that.
GdkPixbuf* app_icon_pixbuf() {
  std::string_view png = app_icon_png();
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf it returns, so without this extra reference the picture would be
    // freed together with the loader.
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

class GtkHost;

// G_CALLBACK for lambdas: a function, so commas inside the lambda need no guarding.
template <class F>
GCallback as_callback(F* fn) {
  // GObject calls the function with the signal's own signature, which the compiler cannot check
  // after this cast. The lambda's parameters must therefore match the signal exactly, and it must
  // capture nothing; the unary plus at the call sites turns it into a plain function.
  return reinterpret_cast<GCallback>(fn);
}

// One open window. The records live on the heap, owned by GtkHost::windows_, because their address
// is the user data of the signal handlers and must stay the same for as long as the widgets can
// emit. The widget pointers are not owned here; the record is dropped when the top-level widget is
// destroyed.
struct Window {
  GtkHost* host = nullptr;
  std::string label;
  WindowSpec spec;
  GtkWidget* widget = nullptr;
  WebKitWebView* view = nullptr;
  // A drag over the window: its paths are read once when it enters.
  bool drag_inside = false;
  // Set between the drop and the arrival of its data. It tells the data handler whether it is
  // answering a drop or the first motion, and it makes the posted leave stand back.
  bool drag_drop_pending = false;
  // The paths read on entry, repeated in each drag-over event so that the data need not be fetched
  // again for every motion.
  std::vector<std::string> drag_paths;
};

// Windows are named by label, and a label is looked up again in each piece of work that reaches
// the main loop, because the window may have gone in the meantime. Calls that need an answer go
// through on_main, mostly by way of with_window or with_native_window; events and command replies
// are posted with post_to_main and not waited for. run() must be called on the thread that owns
// GTK; it builds the windows, calls the setup hook, runs the loop and then closes the door to
// later posts.
class GtkHost final : public Host {
 public:
  GtkHost() : main_id_(std::this_thread::get_id()) {}

  // ---- events ----
  std::expected<void, std::string> emit(std::string_view event, std::string_view payload) override {
    if (!valid_event_name(event)) return std::unexpected(std::string(texts::kInvalidEventName));
    // The statement is built now, as a string of its own, since event and payload are views that
    // may be gone when the posted work runs.
    std::string js = dispatch_statement(event, payload);
    post_to_main([this, js] {
      for (auto& [label, w] : windows_) evaluate(*w, js);
    });
    // The host's own listeners are served from the calling thread, without waiting for the pages,
    // so a listener may see the event before a page does.
    listeners_.deliver(event, payload);
    return {};
  }
  std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                           std::string_view payload) override {
    if (!valid_event_name(event)) return std::unexpected(std::string(texts::kInvalidEventName));
    std::string js = dispatch_statement(event, payload);
    post_to_main([this, js, label = std::string(window)] {
      // An unknown label is not an error for the caller: the lookup happens later on the main
      // loop, and the event is then dropped. Unlike emit, this does not reach the listeners added
      // with listen().
      if (auto* w = find(label)) evaluate(*w, js);
    });
    return {};
  }
  std::uint64_t listen(std::string event, EventListener listener) override {
    return listeners_.add(std::move(event), std::move(listener));
  }
  void unlisten(std::uint64_t id) override { listeners_.remove(id); }

  // ---- windows ----
  bool window_exists(std::string_view label) override {
    return on_main(false, [&] { return find(label) != nullptr; });
  }
  std::vector<std::string> window_labels() override {
    return on_main(std::vector<std::string>{}, [&] {
      std::vector<std::string> out;
      for (auto& [k, v] : windows_) out.push_back(k);
      return out;
    });
  }
  std::expected<void, std::string> create_window(const WindowSpec& spec) override {
    return on_main(closed(), [&]() -> std::expected<void, std::string> { return make_window(spec); });
  }
  std::expected<void, std::string> show_window(std::string_view label) override {
    return with_window(label, [](Window& w) {
      gtk_widget_show_all(w.widget);
      gtk_window_present(GTK_WINDOW(w.widget));
    });
  }
  std::expected<void, std::string> hide_window(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_widget_hide(w.widget); });
  }
  std::expected<void, std::string> unminimize_window(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_deiconify(GTK_WINDOW(w.widget)); });
  }
  std::expected<void, std::string> focus_window(std::string_view label) override {
    return with_window(label, [](Window& w) {
      gtk_window_present(GTK_WINDOW(w.widget));
      gtk_widget_grab_focus(GTK_WIDGET(w.view));
    });
  }
  std::expected<void, std::string> close_window(std::string_view label) override {
    // This acts like the user's close button: it leads to the delete-event handler, which may keep
    // the window open. destroy_window skips that question.
    return with_window(label, [](Window& w) { gtk_window_close(GTK_WINDOW(w.widget)); });
  }
  std::expected<void, std::string> destroy_window(std::string_view label) override {
    // The destroy signal fires inside this call and removes the record, so w is dangling
    // afterwards and must not be used again.
    return with_window(label, [](Window& w) { gtk_widget_destroy(w.widget); });
  }
  std::expected<WindowGeometry, std::string> window_geometry(std::string_view label) override {
    return on_main(std::expected<WindowGeometry, std::string>(std::unexpected(closed_error())),
                   [&]() -> std::expected<WindowGeometry, std::string> {
                     Window* w = find(label);
                     if (!w) return std::unexpected(std::string(texts::kWindowNotFound));
                     int x = 0, y = 0, width = 0, height = 0;
                     gtk_window_get_position(GTK_WINDOW(w->widget), &x, &y);
                     gtk_window_get_size(GTK_WINDOW(w->widget), &width, &height);
                     // GTK reports logical pixels and the caller gets physical ones: at scale 2 a
                     // window of 800 x 600 at (100, 50) is returned as 1600 x 1200 at (200, 100).
                     int s = gtk_widget_get_scale_factor(w->widget);
                     return WindowGeometry{x * s, y * s, width * s, height * s};
                   });
  }
  std::expected<void, std::string> set_window_size(std::string_view label, int width, int height) override {
    // Width and height are logical pixels here, unlike in set_window_physical_size, which divides
    // by the scale factor first.
    return with_window(label, [&](Window& w) { gtk_window_resize(GTK_WINDOW(w.widget), width, height); });
  }
  std::expected<void, std::string> center_window(std::string_view label) override {
    return with_window(label, [&](Window& w) {
      GdkMonitor* m = monitor_of(w);
      if (!m) return;
      GdkRectangle area;
      gdk_monitor_get_geometry(m, &area);
      int width = 0, height = 0;
      gtk_window_get_size(GTK_WINDOW(w.widget), &width, &height);
      // Monitor and window are both measured in logical pixels, so no scaling is needed. A window
      // 800 wide on a monitor 1920 wide at x = 0 is placed at (1920 - 800) / 2 = 560.
      gtk_window_move(GTK_WINDOW(w.widget), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    });
  }
  std::optional<Monitor> window_monitor(std::string_view label) override {
    return on_main(std::optional<Monitor>{}, [&]() -> std::optional<Monitor> {
      Window* w = find(label);
      if (!w) return std::nullopt;
      GdkMonitor* m = monitor_of(*w);
      if (!m) return std::nullopt;
      GdkRectangle area;
      gdk_monitor_get_geometry(m, &area);
      int s = gdk_monitor_get_scale_factor(m);
      return Monitor{area.x * s, area.y * s, area.width * s, area.height * s, static_cast<double>(s)};
    });
  }
  bool window_visible(std::string_view label) override {
    return on_main(false, [&] {
      Window* w = find(label);
      return w && gtk_widget_get_visible(w->widget);
    });
  }

  // ---- overlay windows (physical pixels; GTK places in logical ones) ----
  std::optional<std::uint64_t> native_window(std::string_view label) override {
    return on_main(std::optional<std::uint64_t>{}, [&]() -> std::optional<std::uint64_t> {
      Window* w = find(label);
      if (!w) return std::nullopt;
      // Realizing creates the native window without showing it, so a hidden window has an id too.
      gtk_widget_realize(w->widget);
      GdkWindow* gw = gtk_widget_get_window(w->widget);
      // Only X11 has such ids. Under Wayland the caller gets an empty result and has to manage
      // without one.
      if (!gw || !GDK_IS_X11_WINDOW(gw)) return std::nullopt;
      return static_cast<std::uint64_t>(gdk_x11_window_get_xid(gw));
    });
  }
  std::expected<double, std::string> window_scale_factor(std::string_view label) override {
    return on_main(std::expected<double, std::string>(std::unexpected(closed_error())),
                   [&]() -> std::expected<double, std::string> {
                     Window* w = find(label);
                     if (!w) return std::unexpected(std::string(texts::kWindowNotFound));
                     return static_cast<double>(gtk_widget_get_scale_factor(w->widget));
                   });
  }
  std::expected<std::vector<Monitor>, std::string> monitors() override {
    return on_main(std::expected<std::vector<Monitor>, std::string>(std::unexpected(closed_error())), [&] {
      std::vector<Monitor> out;
      GdkDisplay* display = gdk_display_get_default();
      // Without a display the count is 0, and the result is an empty list, not an error.
      for (int i = 0, n = display ? gdk_display_get_n_monitors(display) : 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        GdkRectangle a;
        gdk_monitor_get_geometry(m, &a);
        int f = gdk_monitor_get_scale_factor(m);
        out.push_back(Monitor{a.x * f, a.y * f, a.width * f, a.height * f, static_cast<double>(f)});
      }
      return std::expected<std::vector<Monitor>, std::string>(std::move(out));
    });
  }
  // An empty input shape: the pointer reaches the windows below.
  std::expected<void, std::string> set_ignore_cursor_events(std::string_view label, bool ignore) override {
    return with_window(label, [&](Window& w) {
      cairo_region_t* empty = ignore ? cairo_region_create() : nullptr;
      // A null region removes the shape again, so the whole window takes the pointer once more.
      // GTK keeps its own copy of the region, which is why it can be destroyed straight after.
      gtk_widget_input_shape_combine_region(w.widget, empty);
      if (empty) cairo_region_destroy(empty);
    });
  }
  std::expected<void, std::string> set_window_position(std::string_view label, int x, int y) override {
    return with_window(label, [&](Window& w) {
      int f = gtk_widget_get_scale_factor(w.widget);
      // Integer division drops the remainder: at scale 2, x = 101 becomes logical 50, which is
      // physical 100.
      gtk_window_move(GTK_WINDOW(w.widget), x / f, y / f);
    });
  }
  std::expected<void, std::string> set_window_physical_size(std::string_view label, int width, int height) override {
    return with_window(label, [&](Window& w) { resize_physical(w, width, height); });
  }
  std::expected<void, std::string> place_topmost(std::string_view label, const WindowGeometry& g) override {
    return with_native_window(label, [&](Window& w) {
      gtk_window_set_keep_above(GTK_WINDOW(w.widget), TRUE);
      int f = gtk_widget_get_scale_factor(w.widget);
      gtk_window_move(GTK_WINDOW(w.widget), g.x / f, g.y / f);
      resize_physical(w, g.width, g.height);
    });
  }
  std::expected<void, std::string> show_inactive(std::string_view label) override {
    return with_native_window(label, [](Window& w) {
      // The hint is read when the window is mapped, so it has to be set before the window is
      // shown.
      gtk_window_set_focus_on_map(GTK_WINDOW(w.widget), FALSE);
      gtk_widget_show_all(w.widget);
    });
  }
  std::expected<void, std::string> activate_window(std::string_view label) override {
    return with_native_window(label, [](Window& w) {
      gtk_window_present(GTK_WINDOW(w.widget));
      // Presenting mainly raises the window; the native focus request is added so that keyboard
      // input moves there as well.
      if (GdkWindow* gw = gtk_widget_get_window(w.widget)) gdk_window_focus(gw, GDK_CURRENT_TIME);
    });
  }
  std::expected<void, std::string> make_tool_window(std::string_view label) override {
    return with_native_window(label, [](Window& w) {
      GtkWindow* gw = GTK_WINDOW(w.widget);
      gtk_window_set_skip_taskbar_hint(gw, TRUE);
      gtk_window_set_skip_pager_hint(gw, TRUE);
      // A window that accepts no focus leaves the keyboard with the window the user is working in.
      gtk_window_set_accept_focus(gw, FALSE);
    });
  }

  // ---- loop ----
  bool post_to_main(std::function<void()> fn) override {
    // The lock covers both the test and the attaching. Without it run() could mark the loop as
    // ended in between, and the work would be queued with nobody left to run it.
    std::lock_guard l(loop_m_);
    if (loop_ended_) return false;
    GSource* source = g_idle_source_new();
    // Idle sources normally rank below GTK's redraws, so a busy page could hold them back. At
    // default priority they take their turn with ordinary events, and sources of equal priority
    // run in the order they were posted.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
          // GLib is C code, and an exception must not unwind through its frames, so a fault is
          // reported here and the loop goes on.
          try {
            (*static_cast<std::function<void()>*>(data))();
          } catch (...) {
            core::report_fault(std::current_exception());
          }
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    // A null context means the default one, which is also the one run() iterates. Work posted
    // before the loop starts waits there until it does.
    g_source_attach(source, nullptr);
    // The context now holds the source. Once the callback has run and asked for removal, GLib
    // calls the destroy function, which deletes the std::function.
    g_source_unref(source);
    return true;
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_id_; }
  void request_exit(int code) override {
    std::lock_guard l(loop_m_);
    note_exit_request(loop_ended_, exit_code_, code);
    // Before run() has made the loop there is nothing to quit; run() looks at exit_code_ and does
    // not enter the loop when it holds a value.
    if (loop_) g_main_loop_quit(loop_);
  }
  void restart() override { restart_process(); }

  // ---- dialogs ----
  std::optional<std::string> pick_file(std::string_view title, const std::vector<FileFilter>& filters) override {
    return on_main(std::optional<std::string>{}, [&] {
      return run_chooser(GTK_FILE_CHOOSER_ACTION_OPEN, title, filters);
    });
  }
  std::optional<std::string> pick_folder(std::string_view title) override {
    return on_main(std::optional<std::string>{}, [&] {
      return run_chooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, {});
    });
  }
  int message_box(std::string_view text, unsigned flags) override {
    // The low four bits of flags choose the button set, while the icon and foreground options are
    // separate bits above them.
    bool yes_no = (flags & 0xF) == kMbYesNo;
    // When the loop has already ended the question counts as answered with no, or with OK for a
    // plain notice, so a caller does not take a lost question for consent.
    return on_main(yes_no ? kIdNo : kIdOk, [&] {
      // The text is passed through "%s" because this function takes a printf format, and a percent
      // sign in the message would otherwise be read as a directive.
      GtkWidget* dialog = gtk_message_dialog_new(parent_window(), GTK_DIALOG_MODAL,
                                                 (flags & kMbIconError) ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                                 yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                                 std::string(text).c_str());
      gtk_window_set_title(GTK_WINDOW(dialog), config_.product_name.c_str());
      if (flags & kMbSetForeground) gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
      // gtk_dialog_run spins a nested main loop, so posted work and other events keep running
      // while the dialog is open. State read before this call may have changed after it.
      int response = gtk_dialog_run(GTK_DIALOG(dialog));
      gtk_widget_destroy(dialog);
      if (!yes_no) return kIdOk;
      // Closing the dialog without a button gives another response code and therefore counts as
      // no.
      return response == GTK_RESPONSE_YES ? kIdYes : kIdNo;
    });
  }

  std::expected<void, std::string> create_tray(TraySpec spec) override {
    return on_main(closed(), [&]() -> std::expected<void, std::string> { return make_tray(std::move(spec)); });
  }

  std::expected<std::string, std::string> web_engine_version() override {
    // These calls return the version of the library loaded at run time and touch no GTK object, so
    // the main thread is not needed.
    return fmt::format("WebKitGTK {}.{}.{}", webkit_get_major_version(), webkit_get_minor_version(),
                       webkit_get_micro_version());
  }

  int run(HostConfig config) override {
    // The order matters from here on: windows read the configuration, the icon and the registered
    // schemes while they are built, and the setup hook finds the configured windows already in the
    // table.
    config_ = std::move(config);
    main_id_ = std::this_thread::get_id();
    icon_ = app_icon_pixbuf();
    if (icon_) gtk_window_set_default_icon(icon_);
    register_schemes();
    // A window that cannot be made, for instance one with a repeated label, does not stop the
    // start of the others.
    for (auto& spec : config_.windows) (void)make_window(spec);
    if (config_.setup) config_.setup(*this);
    {
      std::lock_guard l(loop_m_);
      loop_ = g_main_loop_new(nullptr, FALSE);
    }
    // The windows or the setup hook may already have asked for an exit. No loop was running then
    // to be quit, so it is not started at all.
    if (!exit_code_) g_main_loop_run(loop_);
    std::lock_guard l(loop_m_);
    // From this point post_to_main refuses work, and on_main called from other threads returns its
    // fallback.
    loop_ended_ = true;
    return exit_code_.value_or(0);
  }

 private:
  static std::string closed_error() { return std::string(texts::kClosing); }
  static std::expected<void, std::string> closed() { return std::unexpected(closed_error()); }

  // Runs `fn` on the main thread and returns its value; `fallback` when the loop has ended.
  template <class R, class F>
  R on_main(R fallback, F&& fn) {
    // On the main thread the work must run directly: posting it and then waiting would block the
    // very loop that has to run it.
    if (on_main_thread()) return fn();
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    // The posted work owns the promise: work dropped unrun breaks it instead of hanging.
    if (!post_to_main([promise = std::move(promise), &fn] { promise->set_value(fn()); })) return fallback;
    try {
      // The caller waits here, which is why fn can be captured by reference. If fn throws,
      // post_to_main reports the fault and drops the work; the promise breaks and the caller gets
      // the fallback. On the main thread the exception reaches the caller instead.
      return future.get();
    } catch (const std::future_error&) {
      return fallback;
    }
  }

  // Runs fn on the named window on the main thread. There are two separate errors: the window is
  // not found, or the program is closing. fn must not keep the reference, since the record can go
  // as soon as the loop continues.
  std::expected<void, std::string> with_window(std::string_view label, const std::function<void(Window&)>& fn) {
    return on_main(closed(), [&]() -> std::expected<void, std::string> {
      Window* w = find(label);
      if (!w) return std::unexpected(std::string(texts::kWindowNotFound));
      fn(*w);
      return {};
    });
  }

  std::expected<void, std::string> with_native_window(std::string_view label, const std::function<void(Window&)>& fn) {
    return on_main(closed(), [&]() -> std::expected<void, std::string> {
      Window* w = find(label);
      if (!w) return std::unexpected(std::string(texts::kWindowNotFound));
      // For windows that have not been shown yet: the native window has to exist before it can be
      // tested or changed. On a display that is not X11 the call fails and fn is not run.
      gtk_widget_realize(w->widget);
      GdkWindow* gw = gtk_widget_get_window(w->widget);
      if (!gw || !GDK_IS_X11_WINDOW(gw)) return std::unexpected(std::string(texts::kNoNativeWindow));
      fn(*w);
      return {};
    });
  }

  // A window that is not resizable keeps its size request, so both are set.
  static void resize_physical(Window& w, int width, int height) {
    int f = gtk_widget_get_scale_factor(w.widget);
    // Small sizes are kept at 1 or more because GTK wants positive values: a height of 1 at scale
    // 2 would otherwise become 0.
    int lw = std::max(width / f, 1), lh = std::max(height / f, 1);
    if (!w.spec.resizable) gtk_widget_set_size_request(w.widget, lw, lh);
    gtk_window_resize(GTK_WINDOW(w.widget), lw, lh);
  }

  Window* find(std::string_view label) {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  GtkWindow* parent_window() {
    Window* w = find(kMainWindow);
    // A hidden main window is no use as a parent, so the dialog then stands on its own.
    return w && gtk_widget_get_visible(w->widget) ? GTK_WINDOW(w->widget) : nullptr;
  }

  static GdkMonitor* monitor_of(Window& w) {
    GdkDisplay* display = gtk_widget_get_display(w.widget);
    GdkMonitor* m = nullptr;
    // A window that is not realized has no native window and so no monitor of its own. The primary
    // monitor stands in for it, then the first one listed; null remains only when the display has
    // no monitor.
    if (GdkWindow* gw = gtk_widget_get_window(w.widget)) m = gdk_display_get_monitor_at_window(display, gw);
    if (!m) m = gdk_display_get_primary_monitor(display);
    if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
    return m;
  }

  void evaluate(Window& w, const std::string& js) {
    // The script is started and not waited for: with no callback given, neither its result nor a
    // script error comes back to the host.
    webkit_web_view_evaluate_javascript(w.view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  void log_command(std::string_view label, std::string_view what, std::string_view detail) {
    // An empty path means that logging is off.
    if (config_.switches.command_log.empty()) return;
    std::lock_guard l(log_m_);
    if (FILE* f = std::fopen(config_.switches.command_log.c_str(), "a")) {
      // The fields are views that need not end in a zero byte, so each is printed with its length.
      // One line holds label, subject and detail, separated by tabs.
      std::fprintf(f, "%.*s\t%.*s\t%.*s\n", static_cast<int>(label.size()), label.data(),
                   static_cast<int>(what.size()), what.data(), static_cast<int>(detail.size()), detail.data());
      std::fclose(f);
    }
  }

  // ---- schemes ----
  void register_schemes() {
    // A set context_ also marks the schemes as registered: make_window tests it and calls this
    // function only when it is null. WebKit accepts a scheme just once per context.
    context_ = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(
        context_, kAppScheme,
        [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkHost*>(self)->serve_app(request); }, this,
        nullptr);
    webkit_web_context_register_uri_scheme(
        context_, kImageScheme,
        [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkHost*>(self)->serve_image(request); },
        this, nullptr);
    // Registering the schemes as secure keeps the pages' requests to them from being treated as
    // mixed content, and CORS support lets pages of one scheme read answers of the other.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const char* scheme : {kAppScheme, kImageScheme}) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
  }

  void serve_app(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The resolver decides which asset answers a path; the status sent is 200 in each case. A
    // missing path is treated as the root.
    ResolvedAsset asset = resolve_ui_request(path ? path : "/");
    SchemeResponse r{200,
                     {{"Content-Type", asset.content_type},
                      {"Cache-Control", "no-store"},
                      {"X-Content-Type-Options", "nosniff"}},
                     std::move(asset.bytes)};
    // The policy belongs to documents, so only pages carry it. asset.path is still usable here,
    // because just the bytes were moved out above.
    if (asset.is_page) r.headers.emplace_back("Content-Security-Policy", complete_csp(config_.csp, asset.path));
    finish_scheme_request(request, r);
  }

  void serve_image(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // The handler gets the address as written and the path decoded, so "%20" in the address is a
    // space in the path.
    SchemeRequest sreq{uri ? uri : "", path ? percent_decode(path) : "", method ? method : "GET"};
    // The answer may come later and from another thread, after WebKit's callback has returned.
    // This reference keeps the request alive until the posted work has finished it and gives the
    // reference back.
    g_object_ref(request);
    dispatch_scheme(config_.on_scheme, std::move(sreq), [this, request](SchemeResponse r) {
      // The answer is moved into the posted work because WebKit may be used on the main thread
      // only, whichever thread the handler answers from.
      bool posted = post_to_main([request, r = std::move(r)] {
        finish_scheme_request(request, r);
        g_object_unref(request);
      });
      (void)posted;  // after the loop has ended nobody waits for the image
    });
  }

  // ---- windows ----
  std::expected<void, std::string> make_window(const WindowSpec& spec) {
    // Labels are the key of the table. A second window with the same label would replace the first
    // record while its widgets still point to it.
    if (find(spec.label)) return std::unexpected(texts::window_exists(spec.label));
    if (!context_) register_schemes();
    // The record is made before the widgets because its address goes into their signal handlers.
    // Moving the unique_ptr into the table later leaves that address unchanged.
    auto w = std::make_unique<Window>();
    w->host = this;
    w->label = spec.label;
    w->spec = spec;
    w->widget = new_toplevel(spec);
    w->view = new_web_view(*w);
    connect_drag(*w);
    // The container takes over the floating reference of the view, which then lives as long as the
    // top-level window.
    gtk_container_add(GTK_CONTAINER(w->widget), GTK_WIDGET(w->view));
    connect_lifecycle(*w);
    webkit_web_view_load_uri(w->view, app_uri(spec.url).c_str());
    Window* raw = w.get();
    windows_[spec.label] = std::move(w);
    // For a window that starts hidden, the view is still marked as shown, so it appears as soon as
    // the window itself is.
    if (spec.visible)
      gtk_widget_show_all(raw->widget);
    else
      gtk_widget_show(GTK_WIDGET(raw->view));
    return {};
  }

  // The top-level window as the spec describes it, not yet shown.
  GtkWidget* new_toplevel(const WindowSpec& spec) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gw = GTK_WINDOW(widget);
    gtk_window_set_title(gw, spec.title.c_str());
    gtk_window_set_default_size(gw, spec.width, spec.height);
    // One positive value is enough to set the hint; a minimum of 0 in the other direction sets no
    // useful bound there.
    if (spec.min_width > 0 || spec.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = spec.min_width;
      hints.min_height = spec.min_height;
      gtk_window_set_geometry_hints(gw, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (spec.center) gtk_window_set_position(gw, GTK_WIN_POS_CENTER);
    gtk_window_set_decorated(gw, spec.decorations);
    gtk_window_set_resizable(gw, spec.resizable);
    gtk_window_set_keep_above(gw, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(gw, spec.skip_taskbar);
    gtk_window_set_focus_on_map(gw, spec.focus);
    if (icon_) gtk_window_set_icon(gw, icon_);
    // The visual must be chosen before the window is realized. App-paintable stops the theme from
    // filling the background; without a visual with alpha, the window keeps its normal one.
    if (spec.transparent) {
      if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
        gtk_widget_set_visual(widget, visual);
      gtk_widget_set_app_paintable(widget, TRUE);
    }
    return widget;
  }

  // The window's page script and command channel: the shell's script runs first in every
  // page, and its messages reach on_script_message.
  WebKitUserContentManager* new_content_manager(Window& w) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string script = shell_script(ScriptTransport::WebKit, w.label, config_.app_version, kImageBase);
    // Injected at document start, so the channel exists before any script of the page runs, and in
    // the top frame only, so embedded frames do not get it.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler(content, std::string(kWebKitMessageHandler).c_str());
    // The signal detail after "::" must equal the registered handler name, or messages would
    // arrive at no handler.
    g_signal_connect(content, ("script-message-received::" + std::string(kWebKitMessageHandler)).c_str(),
                     as_callback(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                       auto* win = static_cast<Window*>(data);
                       win->host->on_script_message(*win, webkit_javascript_result_get_js_value(result));
                     }),
                     &w);
    return content;
  }

  // The web view of a window: scripts on, no windows of its own, navigation kept on the app
  // origin, page loads logged.
  WebKitWebView* new_web_view(Window& w) {
    WebKitUserContentManager* content = new_content_manager(w);
    // The content manager can be set only while the view is constructed, hence g_object_new with
    // properties. The view takes its own reference, so ours is dropped right after.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
    g_object_unref(content);
    // The web view paints its own background over the window's, so the transparent visual alone
    // would not show through.
    if (w.spec.transparent) {
      GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(view, &clear);
    }
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (config_.switches.web_console) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

    g_signal_connect(view, "decide-policy", as_callback(on_decide_policy), &w);
    g_signal_connect(view, "create", as_callback(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                       return nullptr;  // pages open no windows of their own
                     }),
                     nullptr);
    g_signal_connect(view, "load-changed", as_callback(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
                       // The signal also fires when a load starts, is redirected or is committed;
                       // just the finished load is logged.
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       auto* win = static_cast<Window*>(data);
                       const char* uri = webkit_web_view_get_uri(v);
                       win->host->log_command(win->label, "loaded", uri ? uri : "");
                     }),
                     &w);
    return view;
  }

  // A close request goes to the window-event handler, which may keep the window; a destroyed
  // window leaves the table.
  static void connect_lifecycle(Window& w) {
    g_signal_connect(w.widget, "delete-event", as_callback(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       auto* win = static_cast<Window*>(data);
                       WindowEvent ev{win->label, WindowEventKind::CloseRequested};
                       // The handler runs within the signal, and its decision is read back from
                       // ev. TRUE stops GTK's default action, which would destroy the window.
                       if (win->host->config_.on_window_event) win->host->config_.on_window_event(ev);
                       return ev.prevent_close ? TRUE : FALSE;
                     }),
                     &w);
    g_signal_connect(w.widget, "destroy", as_callback(+[](GtkWidget*, gpointer data) {
                       auto* win = static_cast<Window*>(data);
                       win->host->window_destroyed(win->label);
                     }),
                     &w);
  }

  // label refers to the string inside the record that is being removed. It stays valid to the end
  // of this function because gone holds the record until then.
  void window_destroyed(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // The record dies after the handlers, which may still look the window up by label.
    std::unique_ptr<Window> gone = std::move(it->second);
    // Removed before the handler is told, so a handler that asks for this label finds no window
    // and can make a new one under it.
    windows_.erase(it);
    WindowEvent ev{label, WindowEventKind::Destroyed};
    if (config_.on_window_event) config_.on_window_event(ev);
    // Hidden windows are still in the table and keep the program running. The test comes after the
    // handler, so a window made there counts too.
    if (windows_.empty()) request_exit(0);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && on_app_origin(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    // TRUE tells WebKit that the decision has been made, so its default handler does not decide
    // again.
    return TRUE;
  }

  // ---- commands ----
  void on_script_message(Window& w, JSCValue* value) {
    // Copied because the answer may come after the window and its record are gone.
    std::string label = w.label;
    std::string name;
    std::uint64_t id = 0;
    core::Json args = core::Json::object();
    {
      char* text = jsc_value_to_string(value);
      auto parsed = core::parse_json_strict(text ? text : "");
      g_free(text);
      // A call looks like {"id": 7, "cmd": "name", "args": {}}. An id of -1 or 1.5, a missing id
      // or a cmd that is not a string leaves name empty, and the message is dropped without a
      // reply. Missing args become an empty object.
      if (parsed && parsed->is_object() && parsed->contains("id") && (*parsed)["id"].is_number_unsigned() &&
          parsed->contains("cmd") && (*parsed)["cmd"].is_string()) {
        id = (*parsed)["id"].get<std::uint64_t>();
        name = (*parsed)["cmd"].get<std::string>();
        if (parsed->contains("args")) args = (*parsed)["args"];
      }
    }
    if (name.empty()) return;  // not a call of this page's shell script
    // The answer goes to the page of the calling window, if it is still there.
    dispatch_command(config_.on_command, name, std::move(args), label,
                     [this, label, name, id](std::optional<CommandAnswer> answer) {
                       // An empty answer means that no handler knows the command, which the page
                       // sees as an error reply, not as silence.
                       CommandAnswer a = answer ? std::move(*answer) : std::unexpected(texts::command_not_found(name));
                       std::string js = reply_statement(id, reply_json(a));
                       // The answer may arrive on another thread and after the window has closed,
                       // so the label is looked up again on the main loop. The log line is written
                       // even when there is no page left to answer.
                       post_to_main([this, js, label, name, ok = a.has_value()] {
                         if (Window* w = find(label)) evaluate(*w, js);
                         log_command(label, name, ok ? "ok" : "error");
                       });
                     });
  }

  // ---- drag and drop ----
  static GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

  static bool offers_uri_list(GdkDragContext* context) {
    // The list belongs to the drag context and must not be freed. Atoms are interned, so comparing
    // their values compares the names.
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
      if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
    return false;
  }

  // Events go to the window under the pointer alone, and through emit_to they are posted, so they
  // reach the page after the GTK handler has returned.
  void emit_drag(Window& w, std::string_view event, const std::vector<std::string>& paths) {
    (void)emit_to(w.label, event, drop_payload(paths));
  }

  // One drag runs through the handlers like this: the first motion sets drag_inside and asks for
  // the data, which arrives in drag-data-received and becomes drag-enter; later motions give
  // drag-over. On a drop GTK sends drag-leave and then drag-drop, which sets drag_drop_pending and
  // asks for the data again; its arrival gives the drag-drop event and clears both flags. The
  // leave posted in between then finds one of the flags changed and does nothing.
  void connect_drag(Window& w) {
    // Handlers run before the web view's own, and stop them: the page never sees a drop as
    // a navigation to a file.
    g_signal_connect(w.view, "drag-motion",
                     as_callback(+[](GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                                    gpointer data) -> gboolean {
                       auto* win = static_cast<Window*>(data);
                       if (!offers_uri_list(context)) {
                         // Action 0 refuses a drag without files, such as selected text. Returning
                         // TRUE keeps the web view's own handler from accepting it.
                         gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
                         return TRUE;
                       }
                       if (!win->drag_inside) {
                         win->drag_inside = true;
                         win->drag_paths.clear();
                         // The data does not come back from this call; it arrives later in the
                         // drag-data-received handler.
                         gtk_drag_get_data(widget, context, uri_list_atom(), time);
                       } else {
                         win->host->emit_drag(*win, "drag-over", win->drag_paths);
                       }
                       gdk_drag_status(context, GDK_ACTION_COPY, time);
                       return TRUE;
                     }),
                     &w);
    g_signal_connect(w.view, "drag-leave", as_callback(+[](GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
                       // This signal has no return value that could end it, so the emission is
                       // stopped by name. The same holds for drag-data-received, while motion and
                       // drop are stopped by returning TRUE.
                       g_signal_stop_emission_by_name(widget, "drag-leave");
                       auto* win = static_cast<Window*>(data);
                       // A drop is announced by a leave first; the leave counts only when no
                       // drop follows it in this turn of the loop.
                       std::string label = win->label;
                       GtkHost* host = win->host;
                       host->post_to_main([host, label] {
                         // The work runs in a later turn, when the window may have been destroyed,
                         // so it captures the label and not the record.
                         Window* w = host->find(label);
                         if (!w || !w->drag_inside || w->drag_drop_pending) return;
                         w->drag_inside = false;
                         host->emit_drag(*w, "drag-leave", {});
                       });
                     }),
                     &w);
    g_signal_connect(w.view, "drag-drop",
                     as_callback(+[](GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                                    gpointer data) -> gboolean {
                       auto* win = static_cast<Window*>(data);
                       if (!offers_uri_list(context)) {
                         // Each drop has to be finished, refused ones too, or the source would go
                         // on waiting for the outcome.
                         gtk_drag_finish(context, FALSE, FALSE, time);
                         return TRUE;
                       }
                       win->drag_drop_pending = true;
                       gtk_drag_get_data(widget, context, uri_list_atom(), time);
                       return TRUE;
                     }),
                     &w);
    g_signal_connect(w.view, "drag-data-received",
                     as_callback(+[](GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection,
                                    guint, guint time, gpointer data) {
                       g_signal_stop_emission_by_name(widget, "drag-data-received");
                       auto* win = static_cast<Window*>(data);
                       const guchar* raw = gtk_selection_data_get_data(selection);
                       gint length = gtk_selection_data_get_length(selection);
                       std::vector<std::string> paths =
                           raw && length > 0
                               ? paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(raw), length))
                               : std::vector<std::string>{};
                       if (win->drag_drop_pending) {
                         win->drag_drop_pending = false;
                         win->drag_inside = false;
                         win->host->emit_drag(*win, "drag-drop", paths);
                         // Success is reported only when there was at least one path. The second
                         // flag stays FALSE so that the source does not delete its files as it
                         // would after a move.
                         gtk_drag_finish(context, !paths.empty(), FALSE, time);
                       } else {
                         win->drag_paths = paths;
                         win->host->emit_drag(*win, "drag-enter", paths);
                       }
                     }),
                     &w);
  }

  // ---- dialogs and tray ----
  std::optional<std::string> run_chooser(GtkFileChooserAction action, std::string_view title,
                                         const std::vector<FileFilter>& filters) {
    // Blocks in a nested loop until the user answers. The result is empty on cancel and also when
    // the choice has no local file name.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(std::string(title).c_str(), parent_window(), action,
                                                    std::string(texts::kChooserCancel).c_str(), GTK_RESPONSE_CANCEL,
                                                    std::string(texts::kChooserAccept).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    for (const auto& f : filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, case_blind_pattern(ext).c_str());
      // The chooser takes over the filter's floating reference, so the filter is not released
      // here.
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    }
    std::optional<std::string> out;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        // The name is copied into out before it is freed, since the chooser hands over a string
        // that the caller must release.
        out = name;
        g_free(name);
      }
    }
    gtk_widget_destroy(dialog);
    return out;
  }

  // "rar" -> "*.[rR][aA][rR]"
  static std::string case_blind_pattern(std::string_view ext) {
    std::string out = "*.";
    for (char c : ext) {
      char lo = static_cast<char>(g_ascii_tolower(c)), up = static_cast<char>(g_ascii_toupper(c));
      // Characters without upper and lower case go in unchanged: "7z" becomes "*.7[zZ]".
      if (lo == up) {
        out += c;
      } else {
        out += '[';
        out += lo;
        out += up;
        out += ']';
      }
    }
    return out;
  }

  std::expected<void, std::string> make_tray(TraySpec spec) {
    // One tray icon per host: the handlers below read the single tray_, which a second spec would
    // replace under the first menu.
    if (indicator_) return std::unexpected(std::string(texts::kTrayExists));
    // The indicator lives on the session bus; without one it cannot be shown (and the
    // library's fallback path is not safe to enter).
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
      std::string text = error ? error->message : std::string(texts::kNoSessionBus);
      if (error) g_error_free(error);
      return std::unexpected(text);
    }
    // This call only tested whether the bus can be reached, so its reference is given back.
    g_object_unref(bus);
    // Stored in the host because the menu handlers read it long after this function has returned.
    tray_ = std::make_unique<TraySpec>(std::move(spec));
    // The indicator takes its picture from a theme folder: the program's icon is written to
    // a folder of this user's runtime directory.
    std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / "vantora-tray";
    std::string icon_name = "vantora-tray";
    if (!app_icon_png().empty()) {
      (void)core::create_dirs(dir);
      // The file name must be icon_name plus ".png", because the indicator gets just the name and
      // looks for the picture in the folder passed with it.
      if (auto r = core::write_file_atomic(dir / (icon_name + ".png"), app_icon_png()); !r)
        return std::unexpected(r.error());
    }
    indicator_ = app_indicator_new_with_path("vantora", icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             dir.c_str());
    // The errors up to here leave indicator_ null, so create_tray can be called again after a
    // failure.
    if (!indicator_) return std::unexpected(std::string(texts::kNoIndicator));
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : tray_->items) {
      GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
      // The id is copied and attached to the menu entry, which frees it when the entry goes. All
      // entries can then share one handler that reads the id back.
      g_object_set_data_full(G_OBJECT(entry), "vnk-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(entry, "activate", as_callback(+[](GtkMenuItem* entry, gpointer self) {
                         auto* host = static_cast<GtkHost*>(self);
                         const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entry), "vnk-id"));
                         if (host->tray_ && host->tray_->on_menu && id) host->tray_->on_menu(id);
                       }),
                       this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    }
    gtk_widget_show_all(menu);
    app_indicator_set_menu(indicator_, GTK_MENU(menu));
    app_indicator_set_title(indicator_, tray_->tooltip.c_str());
    // Status indicators keep the primary click for their menu; the secondary (middle) click
    // is the one that can show the window.
    if (tray_->on_left_click) {
      GtkWidget* show = gtk_menu_item_new();
      g_signal_connect(show, "activate", as_callback(+[](GtkMenuItem*, gpointer self) {
                         auto* host = static_cast<GtkHost*>(self);
                         if (host->tray_ && host->tray_->on_left_click) host->tray_->on_left_click();
                       }),
                       this);
      g_object_ref_sink(show);
      app_indicator_set_secondary_activate_target(indicator_, show);
    }
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

  std::thread::id main_id_;
  HostConfig config_;
  WebKitWebContext* context_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows_;  // main thread only
  ListenerTable listeners_;

  // Held for posting, for exit requests and for the start and end of the loop, which come from
  // different threads. It is not held while posted work runs, so that work may post more or ask
  // for an exit.
  std::mutex loop_m_;
  GMainLoop* loop_ = nullptr;
  // Empty until an exit is requested; run() returns 0 if the loop ends without a code.
  std::optional<int> exit_code_;
  bool loop_ended_ = false;

  AppIndicator* indicator_ = nullptr;
  std::unique_ptr<TraySpec> tray_;

  std::mutex log_m_;  // the command log's lines
};

std::unique_ptr<Host> make_desktop_host() {
  // gtk_init_check reports a missing display where gtk_init would end the process, so the caller
  // gets null and can react.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  return std::make_unique<GtkHost>();
}

// Static storage, so the pointer handed out below stays valid for as long as the module is loaded.
constexpr DesktopModuleEntry kEntry{kDesktopModuleInterface, VNK_VERSION, &make_desktop_host};

}  // namespace
}  // namespace vnk::shell

// C linkage keeps the name unmangled so that it can be looked up as text, and default visibility
// exports it even when the module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const vnk::shell::DesktopModuleEntry* vnk_desktop_module() {
  return &vnk::shell::kEntry;
}
