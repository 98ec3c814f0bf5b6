/*
 * Helpers that carry commands, image requests and events from a host to the backend's handlers.
 * Both dispatchers wrap the answer so that only its first call gets through, which lets a handler
 * keep and copy the responder. Listeners are called from a snapshot of the table.
 */
#include "host_common.hpp"

#include <cstdio>
#include <cstdlib>

#include "vnk/core/text.hpp"

namespace vnk::shell {

std::string label_or_main(const std::optional<std::string>& named) {
  return named ? *named : std::string(kMainWindow);
}

void dispatch_command(const CommandHandler& handler, std::string name, core::Json args, std::string window_label,
                      CallAnswer answer, AnswerPieces pieces) {
  // Shared by the responder and the not-handled path below, so a handler that answers and still
  // returns false sends just its answer.
  auto once = once_only<std::optional<CommandAnswer>>(std::move(answer));
  Responder respond = [once, pieces](CommandAnswer a) {
    once(pieces == AnswerPieces::Sent ? std::move(a) : whole_answer(std::move(a)));
  };
  bool handled = handler && handler(CommandCall{std::move(name), std::move(args), std::move(window_label), respond});
  if (!handled) once(std::nullopt);
}

CommandAnswer whole_answer(CommandAnswer answer) {
  if (!answer || answer->more.empty()) return answer;
  // Summed first so the text grows once: 3 bytes with pieces of 4 and 5 reserve 12.
  std::size_t size = answer->size();
  for (const std::string& piece : answer->more) size += piece.size();
  answer->reserve(size);
  for (const std::string& piece : answer->more) answer->append(piece);
  answer->more.clear();
  return answer;
}

void dispatch_scheme(const SchemeHandler& handler, SchemeRequest request, SchemeResponder respond) {
  auto once = once_only<SchemeResponse>(std::move(respond));
  if (!handler) {
    once(SchemeResponse{});
    return;
  }
  handler(std::move(request), once);
}

SplitHeaders split_content_type(const HeaderList& headers) {
  SplitHeaders out;
  for (const auto& [name, value] : headers) {
    if (core::ascii_iequals(name, "Content-Type"))
      out.content_type = value;
    else
      out.others.emplace_back(name, value);
  }
  return out;
}

std::uint64_t ListenerTable::add(std::string event, EventListener listener) {
  std::lock_guard l(m_);
  // Ids start at 1 and a removal does not free one for reuse, so an old id cannot remove a newer
  // listener.
  auto id = ++next_;
  listeners_[id] = {std::move(event), std::move(listener)};
  return id;
}

void ListenerTable::remove(std::uint64_t id) {
  std::lock_guard l(m_);
  listeners_.erase(id);
}

void ListenerTable::deliver(std::string_view event, std::string_view payload) {
  // Copies are called, so a listener may add or remove listeners without deadlock; one removed
  // meanwhile can still get this event.
  std::vector<EventListener> hits;
  {
    std::lock_guard l(m_);
    for (auto& [id, entry] : listeners_)
      if (entry.first == event) hits.push_back(entry.second);
  }
  std::string p(payload);
  for (auto& h : hits) h(p);
}

void note_exit_request(bool loop_ended, std::optional<int>& exit_code, int code) {
  if (loop_ended) {
    // _Exit runs no destructors or exit handlers and need not flush streams, so buffered output is
    // written first.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  if (!exit_code) exit_code = code;
}

}  // namespace vnk::shell
