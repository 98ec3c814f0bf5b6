/*
 * Delivers events to the listeners registered in this process and answers message boxes without
 * showing them. A listener runs on the thread that calls emit, before emit returns.
 */
#include "program/headless_shell.hpp"

namespace vnk::app {

std::expected<void, std::string> HeadlessShell::emit(std::string_view event, std::string_view payload) {
  std::vector<shell::EventListener> hits;
  {
    // Matching listeners are copied out and called after the lock is released, so a listener may
    // itself call listen, unlisten or emit without deadlock. One removed in between can still
    // receive this event.
    std::lock_guard l(m_);
    for (auto& [id, entry] : listeners_)
      if (entry.first == event) hits.push_back(entry.second);
  }
  const std::string text(payload);
  for (auto& h : hits) h(text);
  return {};
}

std::uint64_t HeadlessShell::listen(std::string event, shell::EventListener listener) {
  std::lock_guard l(m_);
  // Numbers start at 1 and are not reused, so 0 never names a listener.
  listeners_[++next_] = {std::move(event), std::move(listener)};
  return next_;
}

void HeadlessShell::unlisten(std::uint64_t id) {
  std::lock_guard l(m_);
  listeners_.erase(id);
}

int HeadlessShell::message_box(std::string_view, unsigned flags) {
  return (flags & 0xF) == shell::kMbYesNo ? shell::kIdNo : shell::kIdOk;
}

}  // namespace vnk::app
