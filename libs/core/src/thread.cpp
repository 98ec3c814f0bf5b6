/*
 * Starts pthreads with optional names and turns exceptions that escape them into reports.
 * spawn_thread passes the name and body through a heap object to thread_main, which runs the body
 * and gives an escaping exception to report_fault; that words it and calls the one hook the
 * process shares. A mutex guards the hook, each thread keeps its own name, and the main thread is
 * known only after mark_main_thread has run on it. A Thread detaches when destroyed or assigned
 * over, so a caller who needs the body finished must join it.
 */
#include "vnk/core/thread.hpp"

#include <atomic>
#include <mutex>
#include <pthread.h>

#include <fmt/format.h>

#include "texts.hpp"

namespace vnk::core {
namespace {

thread_local std::optional<std::string> t_name;
std::atomic<pthread_t> g_main_thread{};
std::atomic<bool> g_main_marked{false};

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}
FaultHook& hook_slot() {
  static FaultHook h;
  return h;
}

std::string location_text(const std::source_location& loc) {
  return fmt::format("{}:{}:{}", loc.file_name(), loc.line(), loc.column());
}

}  // namespace

Fault::Fault(std::string message, std::source_location where, bool has_message)
    : std::runtime_error(std::move(message)), where_(where), has_message_(has_message) {}

void panic(std::string message, std::source_location where) { throw Fault(std::move(message), where); }

std::string fault_text(std::exception_ptr fault, std::source_location fallback) {
  std::source_location where = fallback;
  std::optional<std::string> msg;
  try {
    // An exception_ptr can only be inspected by throwing it again. A null one throws nothing,
    // which leaves the fallback location and no message.
    if (fault) std::rethrow_exception(fault);
  } catch (const Fault& f) {
    where = f.where();
    if (f.has_message()) msg = f.what();
  } catch (const std::exception& e) {
    msg = e.what();
  } catch (...) {
  }
  std::string text = texts::kPanickedAt + location_text(where) + ":";
  if (msg) text += "\n" + *msg;
  return text;
}

std::optional<std::string> fault_message(std::exception_ptr fault) {
  try {
    if (fault) std::rethrow_exception(fault);
  } catch (const Fault& f) {
    if (f.has_message()) return std::string(f.what());
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
  }
  return std::nullopt;
}

void mark_main_thread() {
  // The id is stored before the flag, so a thread that sees the flag set also reads the id that
  // belongs to it.
  g_main_thread.store(pthread_self());
  g_main_marked.store(true);
}

bool is_main_thread() { return g_main_marked.load() && pthread_equal(g_main_thread.load(), pthread_self()); }

std::optional<std::string> current_thread_name() { return t_name; }

std::string fault_thread_name() {
  if (t_name) return *t_name;
  return is_main_thread() ? "main" : "?";
}

void set_fault_hook(FaultHook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = std::move(hook);
}

void report_fault(std::exception_ptr fault, std::source_location fallback) {
  // Nothing may escape from here: thread_main calls this from its catch handler, and an exception
  // leaving the thread would end the process.
  try {
    FaultReport report{fault_thread_name(), fault_text(fault, fallback)};
    FaultHook hook;
    {
      // The hook is copied under the lock and called after its release, so a hook may call
      // set_fault_hook itself without deadlock, and a slow one does not hold up other threads.
      std::lock_guard lock(hook_mutex());
      hook = hook_slot();
    }
    if (hook) hook(report);
  } catch (...) {
  }
}

struct Thread::Impl {
  pthread_t id{};
  bool joinable = false;
};

Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // The thread held so far is let go, not stopped: it runs on without a handle.
    detach();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
Thread::~Thread() { detach(); }
bool Thread::joinable() const { return impl_ && impl_->joinable; }
void Thread::join() {
  if (joinable()) {
    pthread_join(impl_->id, nullptr);
    impl_->joinable = false;
  }
}
void Thread::detach() {
  if (joinable()) {
    pthread_detach(impl_->id);
    impl_->joinable = false;
  }
}

namespace {
struct Start {
  std::optional<std::string> name;
  std::function<void()> body;
};

void* thread_main(void* arg) {
  // Takes over the object spawn_thread allocated, so the body and what it captured are freed when
  // this function returns.
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  t_name = start->name;
  // The system allows 16 bytes for a name, terminator included, so it gets the first 15; t_name
  // keeps the full name for reports.
  if (t_name) pthread_setname_np(pthread_self(), t_name->substr(0, 15).c_str());
  try {
    start->body();
  } catch (...) {
    report_fault(std::current_exception());
  }
  return nullptr;
}
}  // namespace

std::expected<Thread, std::string> spawn_thread(std::optional<std::string> name, std::size_t stack_size,
                                                std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_size > 0) pthread_attr_setstacksize(&attr, stack_size);
  auto* start = new Start{std::move(name), std::move(body)};
  Thread t;
  t.impl_ = std::make_unique<Thread::Impl>();
  int rc = pthread_create(&t.impl_->id, &attr, &thread_main, start);
  pthread_attr_destroy(&attr);
  // The new thread never ran, so `start` still belongs to this function. joinable is still false,
  // so destroying t does not touch the id.
  if (rc != 0) {
    delete start;
    return std::unexpected(std::string(texts::kNoThread));
  }
  t.impl_->joinable = true;
  return t;
}

}  // namespace vnk::core
