/*
 * Hands frames from delivering threads to readers that wait in next(), through one queue per
 * stream. The table's lock guards the list and the shut flag, and each stream's own lock guards
 * its queue. The table's lock may be held while a stream's is taken, but not the reverse, so the
 * two cannot deadlock.
 */
#include "event_streams.hpp"

#include <algorithm>

namespace vnk::shell {

std::optional<std::vector<std::string>> EventStream::next(std::chrono::milliseconds quiet) {
  std::unique_lock l(m_);
  cv_.wait_for(l, quiet, [&] { return !queue_.empty() || closed_; });
  if (closed_) return std::nullopt;
  std::vector<std::string> out(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
  queue_.clear();
  return out;
}

bool EventStream::push(const std::string& frame, std::size_t max_queued) {
  std::lock_guard l(m_);
  if (closed_ || queue_.size() >= max_queued) return false;
  queue_.push_back(frame);
  cv_.notify_one();
  return true;
}

void EventStream::close() {
  std::lock_guard l(m_);
  closed_ = true;
  queue_.clear();
  cv_.notify_all();
}

template <class Pick>
void EventStreams::close_oldest(Pick pick) {
  auto it = std::find_if(streams_.begin(), streams_.end(), [&](const auto& s) { return pick(*s); });
  if (it == streams_.end()) return;
  (*it)->close();
  streams_.erase(it);
}

std::shared_ptr<EventStream> EventStreams::open(std::string window) {
  // The connected frame is queued before the stream joins the list, so no delivered frame can come
  // ahead of it.
  auto stream = std::make_shared<EventStream>(std::move(window));
  (void)stream->push(": connected\n\n", limits_.max_queued);
  std::lock_guard l(m_);
  // Read under the lock close_all() holds, so a stream opened meanwhile is either in the list it
  // closes or closed here.
  if (shut_) {
    stream->close();
    return stream;
  }
  auto of_window = [&](const EventStream& s) { return s.window() == stream->window(); };
  // Makes room for one more: with a bound of 8 and 8 open, one closes and the new one is the
  // eighth. A `per_window` of 0 sets no bound.
  while (limits_.per_window > 0 &&
         static_cast<std::size_t>(std::count_if(streams_.begin(), streams_.end(),
                                                [&](const auto& s) { return of_window(*s); })) >= limits_.per_window)
    close_oldest(of_window);
  while (!streams_.empty() && streams_.size() >= limits_.total) close_oldest([](const EventStream&) { return true; });
  streams_.push_back(stream);
  return stream;
}

void EventStreams::remove(const std::shared_ptr<EventStream>& stream) {
  stream->close();
  std::lock_guard l(m_);
  std::erase(streams_, stream);
}

void EventStreams::deliver(const std::string* window, const std::string& frame) {
  // The shared pointers keep the streams alive once the lock is released. It must be released
  // before the pushes, since remove() locks the same mutex again.
  std::vector<std::shared_ptr<EventStream>> targets;
  {
    std::lock_guard l(m_);
    for (const auto& s : streams_)
      if (!window || s->window() == *window) targets.push_back(s);
  }
  for (const auto& s : targets)
    if (!s->push(frame, limits_.max_queued)) remove(s);
}

void EventStreams::close_all() {
  std::lock_guard l(m_);
  shut_ = true;
  for (const auto& s : streams_) s->close();
  streams_.clear();
}

std::size_t EventStreams::open_count() {
  std::lock_guard l(m_);
  return streams_.size();
}

}  // namespace vnk::shell
