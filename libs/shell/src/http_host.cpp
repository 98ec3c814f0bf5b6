// The loopback HTTP host. Windows are records: a page opened in a browser names its window
// with ?window=<label>; events reach every event stream of that window. The page takes the
// run's token from its start address's fragment and sends it in a header with every command
// and on its event stream; no cookie carries it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <httplib.h>

#include "event_streams.hpp"
#include "host_common.hpp"
#include "loopback_server.hpp"
#include "random_bytes.hpp"
#include "request_guard.hpp"
#include "shell_script.hpp"
#include "texts.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/json.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/shell/host.hpp"
#include "vnk/shell/ui_assets.hpp"

namespace vnk::shell {
namespace {

std::string random_token() {
  unsigned char raw[24];
  if (!fill_random(raw, sizeof raw)) core::panic(std::string(texts::kNoRandomSource));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// Sets an answer's body, sent as it is from its pieces in order. Over the loopback compressing
// an answer costs far more than sending it: a browser accepts br and gzip, and an answer of
// megabytes took seconds to compress; a body given by length is never compressed.
// `held` stays with the body until the server has written it (or given up on it).
void set_plain_body(httplib::Response& res, AnswerText body, const std::string& content_type,
                    std::shared_ptr<void> held_until_sent = nullptr) {
  if (body.empty() && body.more.empty()) {
    res.set_content(std::string(), content_type);
    return;
  }
  struct Pieces {
    std::vector<std::string> list;
    std::size_t at = 0;     // the piece holding the next byte to send
    std::size_t start = 0;  // that piece's offset in the body
  };
  auto held = std::make_shared<Pieces>();
  held->list.reserve(body.more.size() + 1);
  std::vector<std::string> more = std::move(body.more);
  held->list.push_back(std::move(body));
  for (std::string& piece : more) held->list.push_back(std::move(piece));
  std::size_t size = 0;
  for (const std::string& piece : held->list) size += piece.size();
  res.set_content_provider(size, content_type, [held, held_until_sent](std::size_t offset, std::size_t length,
                                                                      httplib::DataSink& sink) {
    // The server asks for the bytes in order, from where the last write ended.
    while (held->at < held->list.size() && offset >= held->start + held->list[held->at].size()) {
      held->start += held->list[held->at].size();
      ++held->at;
    }
    if (held->at == held->list.size() || offset < held->start) return false;
    const std::string& piece = held->list[held->at];
    const std::size_t from = offset - held->start;
    return sink.write(piece.data() + from, std::min(length, piece.size() - from));
  });
}

// The commands that arrived and whose answers are not yet written. The server stops writing
// an answer's body once it is stopped, so the host's end waits for these first, a short while
// at most: the page gets the answer of the command that ended the program.
class UnsentAnswers {
 public:
  // Counted until the last copy is dropped.
  std::shared_ptr<void> hold() {
    {
      std::lock_guard l(m_);
      ++count_;
    }
    return std::shared_ptr<void>(this, [](UnsentAnswers* self) {
      std::lock_guard l(self->m_);
      if (--self->count_ == 0) self->cv_.notify_all();
    });
  }
  void wait_sent(std::chrono::milliseconds bound) {
    std::unique_lock l(m_);
    cv_.wait_for(l, bound, [&] { return count_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int count_ = 0;
};

// How long the host's end waits for the answers already given to be written.
constexpr std::chrono::seconds kUnsentAnswersWait{2};

struct WindowRecord {
  WindowSpec spec;
  bool visible = true;
  bool minimized = false;
  std::optional<std::pair<int, int>> position;  // physical, once set
  bool click_through = false;
};

class HttpHost final : public Host {
 public:
  explicit HttpHost(HttpHostOptions o) : options_(std::move(o)) {
    if (options_.token.empty()) options_.token = random_token();
  }

  // ---- events ----
  std::expected<void, std::string> emit(std::string_view event, std::string_view payload) override {
    return deliver(nullptr, event, payload);
  }
  std::expected<void, std::string> emit_to(std::string_view window, std::string_view event,
                                           std::string_view payload) override {
    std::string w(window);
    return deliver(&w, event, payload);
  }
  std::uint64_t listen(std::string event, EventListener listener) override {
    return listeners_.add(std::move(event), std::move(listener));
  }
  void unlisten(std::uint64_t id) override { listeners_.remove(id); }

  // ---- windows ----
  bool window_exists(std::string_view label) override {
    std::lock_guard l(windows_m_);
    return windows_.count(std::string(label)) > 0;
  }
  std::vector<std::string> window_labels() override {
    std::lock_guard l(windows_m_);
    std::vector<std::string> out;
    for (auto& [k, v] : windows_) out.push_back(k);
    return out;
  }
  std::expected<void, std::string> create_window(const WindowSpec& spec) override {
    std::lock_guard l(windows_m_);
    if (windows_.count(spec.label))
      return std::unexpected(texts::window_exists(spec.label));
    windows_[spec.label] = WindowRecord{spec, spec.visible, false};
    return {};
  }
  std::expected<void, std::string> show_window(std::string_view label) override {
    return with_window(label, [](WindowRecord& w) { w.visible = true; });
  }
  std::expected<void, std::string> hide_window(std::string_view label) override {
    return with_window(label, [](WindowRecord& w) { w.visible = false; });
  }
  std::expected<void, std::string> unminimize_window(std::string_view label) override {
    return with_window(label, [](WindowRecord& w) { w.minimized = false; });
  }
  std::expected<void, std::string> focus_window(std::string_view label) override {
    return with_window(label, [](WindowRecord&) {});
  }
  std::expected<void, std::string> close_window(std::string_view label) override {
    if (!window_exists(label)) return std::unexpected(std::string(texts::kWindowNotFound));
    std::string l(label);
    post_to_main([this, l] {
      WindowEvent ev{l, WindowEventKind::CloseRequested};
      if (config_.on_window_event) config_.on_window_event(ev);
      if (!ev.prevent_close) do_destroy(l);
    });
    return {};
  }
  std::expected<void, std::string> destroy_window(std::string_view label) override {
    if (!window_exists(label)) return std::unexpected(std::string(texts::kWindowNotFound));
    std::string l(label);
    post_to_main([this, l] { do_destroy(l); });
    return {};
  }
  std::expected<WindowGeometry, std::string> window_geometry(std::string_view label) override {
    std::lock_guard l(windows_m_);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return std::unexpected(std::string(texts::kWindowNotFound));
    auto& s = it->second.spec;
    if (auto p = it->second.position) return WindowGeometry{p->first, p->second, s.width, s.height};
    return WindowGeometry{(kMonitor.width - s.width) / 2, (kMonitor.height - s.height) / 2, s.width, s.height};
  }
  std::expected<void, std::string> set_window_size(std::string_view label, int width, int height) override {
    return with_window(label, [&](WindowRecord& w) {
      w.spec.width = width;
      w.spec.height = height;
    });
  }
  std::expected<void, std::string> center_window(std::string_view label) override {
    return with_window(label, [](WindowRecord&) {});
  }
  std::optional<Monitor> window_monitor(std::string_view label) override {
    if (!window_exists(label)) return std::nullopt;
    return kMonitor;
  }
  bool window_visible(std::string_view label) override {
    std::lock_guard l(windows_m_);
    auto it = windows_.find(std::string(label));
    return it != windows_.end() && it->second.visible;
  }

  // ---- overlay windows: recorded; no native windows here, one monitor at scale 1 ----
  std::expected<double, std::string> window_scale_factor(std::string_view label) override {
    if (!window_exists(label)) return std::unexpected(std::string(texts::kWindowNotFound));
    return kMonitor.scale;
  }
  std::expected<std::vector<Monitor>, std::string> monitors() override { return std::vector<Monitor>{kMonitor}; }
  std::expected<void, std::string> set_ignore_cursor_events(std::string_view label, bool ignore) override {
    return with_window(label, [&](WindowRecord& w) { w.click_through = ignore; });
  }
  std::expected<void, std::string> set_window_position(std::string_view label, int x, int y) override {
    return with_window(label, [&](WindowRecord& w) { w.position = std::pair(x, y); });
  }
  std::expected<void, std::string> set_window_physical_size(std::string_view label, int width, int height) override {
    return set_window_size(label, width, height);
  }

  // ---- loop ----
  bool post_to_main(std::function<void()> fn) override {
    std::lock_guard l(loop_m_);
    if (loop_ended_) return false;
    loop_queue_.push_back(std::move(fn));
    loop_cv_.notify_one();
    return true;
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_id_; }
  void request_exit(int code) override {
    std::lock_guard l(loop_m_);
    note_exit_request(loop_ended_, exit_code_, code);
    loop_cv_.notify_one();
  }
  void restart() override {
    server_.stop();
    restart_process();
  }

  // ---- dialogs ----
  // No desktop here: a dialog answers what the switches' dialog_answers file scripts
  // (a JSON array whose first entry is taken per dialog), else null.
  std::optional<std::string> pick_file(std::string_view, const std::vector<FileFilter>&) override {
    return scripted_dialog_answer();
  }
  std::optional<std::string> pick_folder(std::string_view) override { return scripted_dialog_answer(); }
  int message_box(std::string_view text, unsigned flags) override {
    std::fprintf(stderr, "[%s] %.*s\n", config_.product_name.c_str(), static_cast<int>(text.size()), text.data());
    return (flags & 0xF) == kMbYesNo ? kIdNo : kIdOk;
  }
  std::expected<void, std::string> create_tray(TraySpec spec) override {
    std::lock_guard l(windows_m_);
    tray_ = std::move(spec);
    return {};
  }
  std::expected<std::string, std::string> web_engine_version() override { return std::string("loopback"); }

  int run(HostConfig config) override {
    config_ = std::move(config);
    main_id_ = std::this_thread::get_id();
    for (auto& w : config_.windows) (void)create_window(w);
    setup_routes();
    if (options_.port != 0)
      port_ = server_.bind_to_port(options_.bind_address.c_str(), options_.port) ? options_.port : -1;
    else
      port_ = server_.bind_to_any_port(options_.bind_address.c_str());
    if (port_ <= 0) {
      std::fprintf(stderr, "%s\n", texts::cannot_listen(options_.bind_address).c_str());
      return 101;
    }
    server_.widen_backlog();
    auto listener = core::spawn_thread(std::string("http-host"), core::kDefaultThreadStack,
                                       [this] { server_.listen_after_bind(); });
    if (!listener) core::panic(listener.error());
    // stop() only reaches a server that already listens.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string address = fmt::format("http://{}:{}/#token={}", options_.bind_address, port_, options_.token);
    if (options_.announce)
      options_.announce(address);
    else {
      std::printf("%s\n", address.c_str());
      std::fflush(stdout);
    }
    if (config_.setup) config_.setup(*this);
    int code = loop();
    unsent_.wait_sent(kUnsentAnswersWait);
    events_.close_all();
    server_.stop();
    listener->join();
    server_.shut_down();
    return code;
  }

 private:
  static constexpr Monitor kMonitor{0, 0, 1920, 1080, 1.0};

  std::expected<void, std::string> with_window(std::string_view label, const std::function<void(WindowRecord&)>& fn) {
    std::lock_guard l(windows_m_);
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return std::unexpected(std::string(texts::kWindowNotFound));
    fn(it->second);
    return {};
  }

  void do_destroy(const std::string& label) {
    bool last = false;
    {
      std::lock_guard l(windows_m_);
      if (!windows_.erase(label)) return;
      last = windows_.empty();
    }
    WindowEvent ev{label, WindowEventKind::Destroyed};
    if (config_.on_window_event) config_.on_window_event(ev);
    if (last) request_exit(0);
  }

  int loop() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock l(loop_m_);
        loop_cv_.wait(l, [&] { return exit_code_.has_value() || !loop_queue_.empty(); });
        if (exit_code_) {
          loop_ended_ = true;
          loop_queue_.clear();
          return *exit_code_;
        }
        fn = std::move(loop_queue_.front());
        loop_queue_.pop_front();
      }
      try {
        fn();
      } catch (...) {
        core::report_fault(std::current_exception());
      }
    }
  }

  std::expected<void, std::string> deliver(const std::string* window, std::string_view event, std::string_view payload) {
    if (!valid_event_name(event)) return std::unexpected(std::string(texts::kInvalidEventName));
    std::string frame = fmt::format("event: {}\ndata: {}\n\n", event, payload);
    events_.deliver(window, frame);
    if (!window) listeners_.deliver(event, payload);
    return {};
  }

  std::optional<std::string> scripted_dialog_answer() {
    if (config_.switches.dialog_answers.empty()) return std::nullopt;
    std::lock_guard l(dialog_m_);
    const std::filesystem::path answers = core::path_from_utf8(config_.switches.dialog_answers);
    auto text = core::read_file(answers);
    if (!text) return std::nullopt;
    auto v = core::parse_json_strict(*text);
    if (!v || !v->is_array() || v->empty()) return std::nullopt;
    core::Json first = (*v)[0];
    v->erase(v->begin());
    (void)core::write_file(answers, core::json_compact(*v));
    if (first.is_string()) return first.get<std::string>();
    return std::nullopt;
  }

  void setup_routes() {
    // A long answer goes out as several writes: none waits for the peer's acknowledgement.
    server_.set_tcp_nodelay(true);
    server_.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return guard(req, res); });
    // A body announced with 100-continue is asked for only once the request passes.
    server_.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
      return guard(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
    });
    server_.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) { serve_command(req, res); });
    server_.Get("/events", [this](const httplib::Request& req, httplib::Response& res) { serve_events(req, res); });
    server_.Get("/__vnk/shell.js",
                [this](const httplib::Request& req, httplib::Response& res) { serve_shell_script(req, res); });
    server_.Get(R"(/vnk(/.*))", [this](const httplib::Request& req, httplib::Response& res) { serve_image(req, res); });
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve_page(req, res); });
  }

  static std::string window_of(const httplib::Request& req) {
    return label_or_main(req.has_param("window") ? std::optional(req.get_param_value("window")) : std::nullopt);
  }

  // Every request, before its body is read: a refused one is answered here, and its
  // connection closes when it carries a body left unread.
  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res) {
    Refusal refusal = check_request(req, GuardRules{port_, options_.token, server_.limits().max_body});
    if (refusal.status == 0) return httplib::Server::HandlerResponse::Unhandled;
    if (refusal.close) {
      LoopbackServer::close_after_answer();
      res.set_header("Connection", "close");
    }
    reply_error(res, refusal.status, std::string(refusal.status == 403 ? texts::kForbidden : texts::kRefusedBody));
    return httplib::Server::HandlerResponse::Handled;
  }

  // POST /ipc/<name>: the JSON body is the argument object; the handler runs on the main
  // thread and this request waits for its answer.
  void serve_command(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<void> unsent = unsent_.hold();
    std::string name = percent_decode(req.matches[1].str());
    core::Json args = core::Json::object();
    if (!req.body.empty()) {
      auto parsed = core::parse_json_strict(req.body);
      if (!parsed) {
        reply_error(res, 400, texts::invalid_json_body(parsed.error()));
        return;
      }
      args = std::move(*parsed);
    }
    auto answer = std::make_shared<std::promise<std::optional<CommandAnswer>>>();
    auto future = answer->get_future();
    bool posted = post_to_main([this, name, args = std::move(args), label = window_of(req), answer]() mutable {
      dispatch_command(config_.on_command, name, std::move(args), std::move(label),
                       [answer](std::optional<CommandAnswer> a) { answer->set_value(std::move(a)); },
                       AnswerPieces::Sent);
    });
    if (!posted) {
      reply_error(res, 503, std::string(texts::kClosing));
      return;
    }
    auto result = future.get();
    if (!result) {
      reply_error(res, 404, texts::command_not_found(name));
    } else if (*result) {
      res.status = 200;
      // An answer can be megabytes: it is moved, not copied.
      set_plain_body(res, std::move(**result), "application/json", std::move(unsent));
    } else {
      reply_error(res, 400, result->error());
    }
  }

  // GET /events: the window's event stream, open until the client, the host or a newer
  // stream past the bounds ends it; a ping keeps it alive through quiet times.
  void serve_events(const httplib::Request& req, httplib::Response& res) {
    auto stream = events_.open(window_of(req));
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [stream](size_t, httplib::DataSink& sink) {
          auto frames = stream->next(std::chrono::seconds(15));
          if (!frames) {
            sink.done();
            return true;
          }
          if (frames->empty()) {
            constexpr std::string_view kPing = ": ping\n\n";
            return sink.write(kPing.data(), kPing.size());
          }
          for (const auto& frame : *frames)
            if (!sink.write(frame.data(), frame.size())) return false;
          return true;
        },
        [this, stream](bool) { events_.remove(stream); });
  }

  void serve_shell_script(const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    set_plain_body(res, shell_script(ScriptTransport::Http, window_of(req), config_.app_version, "/vnk"),
                   "text/javascript; charset=utf-8");
  }

  // /vnk/<path>: the image scheme; this request waits for the handler's answer and sends its
  // headers as they are.
  void serve_image(const httplib::Request& req, httplib::Response& res) {
    auto promise = std::make_shared<std::promise<SchemeResponse>>();
    auto future = promise->get_future();
    dispatch_scheme(config_.on_scheme, SchemeRequest{req.path, req.matches[1].str(), req.method},
                    [promise](SchemeResponse r) { promise->set_value(std::move(r)); });
    SchemeResponse r = future.get();
    res.status = r.status;
    SplitHeaders headers = split_content_type(r.headers);
    for (const auto& [name, value] : headers.others) res.set_header(name, value);
    if (headers.content_type.empty())
      res.body = std::move(r.body);
    else
      set_plain_body(res, std::move(r.body), headers.content_type);
  }

  // Everything else: the interface's files; pages get the policy and the shell's script.
  void serve_page(const httplib::Request& req, httplib::Response& res) {
    ResolvedAsset asset = resolve_ui_request(req.path);
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (asset.is_page) {
      res.set_header("Content-Security-Policy", page_policy(asset.path));
      asset.bytes = inject_shell(asset.bytes, window_of(req));
    }
    set_plain_body(res, std::move(asset.bytes), asset.content_type);
  }

  // The configured policy with this host's own origin as the command channel.
  std::string page_policy(std::string_view page) const {
    std::string csp = config_.csp;
    std::string origin = fmt::format("http://127.0.0.1:{}", port_);
    auto pos = csp.find("connect-src");
    if (pos != std::string::npos) {
      auto end = csp.find(';', pos);
      csp.insert(end == std::string::npos ? csp.size() : end, " " + origin);
    } else {
      csp += "; connect-src " + origin;
    }
    return complete_csp(csp, page);
  }

  static std::string inject_shell(std::string html, std::string_view label) {
    std::string tag = "<script src=\"/__vnk/shell.js?window=";
    for (char c : label) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') tag += c;
    }
    tag += "\"></script>";
    auto head = html.find("<head>");
    if (head != std::string::npos)
      html.insert(head + 6, tag);
    else
      html.insert(0, tag);
    return html;
  }

  static void reply_error(httplib::Response& res, int status, const std::string& text) {
    core::Json body = {{"error", text}};
    res.status = status;
    set_plain_body(res, core::json_compact(body), "application/json");
  }

  HttpHostOptions options_;
  HostConfig config_;
  EventStreams events_;  // before the server: its threads end before the streams go
  UnsentAnswers unsent_;  // before the server: what it writes holds counts of this
  LoopbackServer server_;
  int port_ = 0;
  std::thread::id main_id_;

  std::mutex loop_m_;
  std::condition_variable loop_cv_;
  std::deque<std::function<void()>> loop_queue_;
  std::optional<int> exit_code_;
  bool loop_ended_ = false;

  std::mutex windows_m_;
  std::map<std::string, WindowRecord> windows_;
  std::optional<TraySpec> tray_;

  ListenerTable listeners_;

  std::mutex dialog_m_;
};

}  // namespace

std::unique_ptr<Host> make_http_host(HttpHostOptions options) { return std::make_unique<HttpHost>(std::move(options)); }

}  // namespace vnk::shell
