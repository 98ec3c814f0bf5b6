// The open event streams of the loopback host. Each window keeps at most `per_window`
// streams and all windows together at most `total`; a stream opened past either bound
// closes the oldest one (of its window, else of all). A stream whose reader falls
// `max_queued` frames behind is closed too, so a stalled reader holds no growing queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vnk::shell {

struct EventStreamLimits {
  std::size_t total = 64;
  std::size_t per_window = 8;
  std::size_t max_queued = 4096;
};

class EventStream {
 public:
  explicit EventStream(std::string window) : window_(std::move(window)) {}
  const std::string& window() const { return window_; }
  // The frames queued, waiting up to `quiet` for the first; empty after a quiet wait;
  // nothing once the stream is closed.
  std::optional<std::vector<std::string>> next(std::chrono::milliseconds quiet);

 private:
  friend class EventStreams;
  // False when the stream is closed or its queue is full.
  bool push(const std::string& frame, std::size_t max_queued);
  void close();

  std::string window_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::string> queue_;
  bool closed_ = false;
};

class EventStreams {
 public:
  explicit EventStreams(EventStreamLimits limits = {}) : limits_(limits) {}
  // A new stream of `window`, opening with the comment frame that marks it connected;
  // after close_all, a stream that is closed already.
  std::shared_ptr<EventStream> open(std::string window);
  // Forgets a stream that ended on its own.
  void remove(const std::shared_ptr<EventStream>& stream);
  // One frame to every stream of `window`, or of all windows when it is null.
  void deliver(const std::string* window, const std::string& frame);
  void close_all();
  std::size_t open_count();

 private:
  // Closes and forgets the oldest stream for which `pick` holds; under the lock.
  template <class Pick>
  void close_oldest(Pick pick);

  EventStreamLimits limits_;
  std::mutex m_;
  std::vector<std::shared_ptr<EventStream>> streams_;  // oldest first
  bool shut_ = false;
};

}  // namespace vnk::shell
