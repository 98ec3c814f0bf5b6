// Named threads, the fault type and the process-wide fault hook.
#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace vnk::core {

// An unexpected fault: a broken invariant, not an error the user caused. Raised by panic().
class Fault : public std::runtime_error {
 public:
  Fault(std::string message, std::source_location where, bool has_message = true);
  const std::source_location& where() const { return where_; }
  bool has_message() const { return has_message_; }

 private:
  std::source_location where_;
  bool has_message_;
};

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

// "panicked at FILE:LINE:COL:\nMESSAGE" (no line break and message when the fault has none).
// Exceptions other than Fault are placed at `fallback`, where they were caught.
std::string fault_text(std::exception_ptr fault,
                       std::source_location fallback = std::source_location::current());
// The message alone: Fault's or what()'s text, or nothing for an unknown exception.
std::optional<std::string> fault_message(std::exception_ptr fault);

// Marks the calling thread as the process's main thread.
void mark_main_thread();
bool is_main_thread();
// The name given at spawn_thread, or none.
std::optional<std::string> current_thread_name();
// Name shown for faults: the thread's name, else "main" for the main thread, else "?".
std::string fault_thread_name();

struct FaultReport {
  std::string thread_name;  // fault_thread_name()
  std::string text;         // fault_text()
};
using FaultHook = std::function<void(const FaultReport&)>;
// Replaces the process-wide hook. Without a hook, faults are dropped silently.
void set_fault_hook(FaultHook hook);
// Hands a caught fault to the hook. Never throws.
void report_fault(std::exception_ptr fault,
                  std::source_location fallback = std::source_location::current());

// A started thread. Dropping the handle detaches the thread.
class Thread {
 public:
  Thread() = default;
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();
  bool joinable() const;
  void join();
  void detach();

 private:
  friend std::expected<Thread, std::string> spawn_thread(std::optional<std::string>,
                                                         std::size_t, std::function<void()>);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

inline constexpr std::size_t kDefaultThreadStack = 2u * 1024 * 1024;

// Starts `body` on a new thread with the given stack size and name. A fault escaping the
// body goes to the fault hook and ends only that thread. Fails with "failed to spawn thread"
// when the system refuses.
std::expected<Thread, std::string> spawn_thread(std::optional<std::string> name,
                                                std::size_t stack_size,
                                                std::function<void()> body);

}  // namespace vnk::core
