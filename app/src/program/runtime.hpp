// The task runtime of the asynchronous commands: an elastic pool of named worker threads.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace vnk::app {

// Runs `job` on a pool thread; returns the job's number.
std::uint64_t spawn_task(std::function<void(std::uint64_t job)> job);

// Rust-style debug quoting of a message: quotes, \" \\ \n \r \t and \u{..} escapes.
std::string debug_quoted(std::string_view text);
// The answer of a job that ended by a fault: "task N panicked with message \"…\"" or
// "task N panicked" when the fault carries no text.
std::string job_fault_text(std::uint64_t job, std::exception_ptr fault);

}  // namespace vnk::app
