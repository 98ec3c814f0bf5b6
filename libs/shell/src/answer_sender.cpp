/*
 * Drains an answer in a fixed order: bytes already written, then a body text, then a provider's
 * pieces. A worker fills a PendingAnswer through write and set_body and passes it with its
 * connection to add. The sender's thread takes it from the inbox, polls the sockets and pumps each
 * ready one until its bytes are gone, then calls finish_. The inbox is the meeting point of the
 * threads; the list of answers being sent is local to run and needs no lock.
 */
#include "answer_sender.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vnk::shell {
namespace {

// The most a provider is asked for at once: what it gives and the socket does not take is
// kept, so this bounds an answer's copy.
constexpr std::size_t kProviderPiece = 64 * 1024;

// Sends from `bytes` at `at`; false once the socket would wait or failed (`failed` then set).
bool send_from(SocketHandle fd, const std::string& bytes, std::size_t& at, bool& progressed, bool& failed) {
  // `at` moves only over bytes the socket took, so a later call resumes at the first unsent byte.
  // Empty or finished bytes give true without a send.
  while (at < bytes.size()) {
    std::ptrdiff_t n = send_now(fd, bytes.data() + at, bytes.size() - at);
    if (n == kSocketFailed) failed = true;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
    progressed = true;
  }
  return true;
}

}  // namespace

// After a complete pump the releaser is already gone and this does nothing; an answer dropped
// earlier reports false here.
PendingAnswer::~PendingAnswer() { release(false); }

// The answer being replaced is released first, as unfinished. The source's offsets go to 0 and its
// functions to null, so its left() cannot wrap below zero and its destructor cannot run the
// releaser a second time.
PendingAnswer& PendingAnswer::operator=(PendingAnswer&& o) noexcept {
  if (this != &o) {
    release(false);
    written_ = std::move(o.written_);
    written_at_ = std::exchange(o.written_at_, 0);
    body_ = std::move(o.body_);
    body_at_ = std::exchange(o.body_at_, 0);
    provider_ = std::exchange(o.provider_, nullptr);
    provider_at_ = std::exchange(o.provider_at_, 0);
    provider_end_ = std::exchange(o.provider_end_, 0);
    releaser_ = std::exchange(o.releaser_, nullptr);
  }
  return *this;
}

// Emptying releaser_ before the call makes it run at most once. The provider goes first, as it may
// use what the releaser frees.
void PendingAnswer::release(bool success) {
  provider_ = nullptr;
  if (auto releaser = std::exchange(releaser_, nullptr)) releaser(success);
}

// Sends directly only when nothing is waiting, since otherwise new bytes would overtake kept ones.
// Of 100 bytes with 60 taken, the last 40 are kept for pump.
bool PendingAnswer::write(SocketHandle fd, const char* data, std::size_t size) {
  if (written_at_ == written_.size()) {
    written_.clear();
    written_at_ = 0;
    while (size > 0) {
      std::ptrdiff_t n = send_now(fd, data, size);
      if (n == kSocketFailed) return false;
      if (n <= 0) break;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  written_.append(data, size);
  return true;
}

void PendingAnswer::set_body(std::string body) {
  body_ = std::move(body);
  body_at_ = 0;
}

void PendingAnswer::set_body(httplib::ContentProvider provider, std::size_t length,
                             httplib::ContentProviderResourceReleaser releaser) {
  provider_ = std::move(provider);
  provider_at_ = 0;
  provider_end_ = length;
  releaser_ = std::move(releaser);
}

// The sizes are unsigned, so each offset must stay at or below its end; pump checks a provider's
// count before adding it.
std::size_t PendingAnswer::left() const {
  return (written_.size() - written_at_) + (body_.size() - body_at_) + (provider_end_ - provider_at_);
}

// Each round empties written_ and body_ before asking the provider for more, so at most one piece
// is kept at a time. A provider of 153600 bytes is asked for 65536, 65536 and 22528 when it gives
// all it is asked for.
PendingAnswer::Sent PendingAnswer::pump(SocketHandle fd, bool& progressed) {
  bool failed = false;
  for (;;) {
    if (!send_from(fd, written_, written_at_, progressed, failed)) return failed ? Sent::Failed : Sent::WouldWait;
    written_.clear();
    written_at_ = 0;
    if (!send_from(fd, body_, body_at_, progressed, failed)) return failed ? Sent::Failed : Sent::WouldWait;
    // The swap gives the text's memory back, which clear() need not do.
    if (!body_.empty()) std::string().swap(body_);
    body_at_ = 0;
    if (!provider_ || provider_at_ >= provider_end_) break;
    // The provider's piece goes straight to the socket; what it does not take is kept.
    std::size_t given = 0;
    httplib::DataSink sink;
    // Counts sent and kept bytes alike: both have left the provider and must not be asked for
    // again.
    sink.write = [&](const char* data, std::size_t size) {
      if (!write(fd, data, size)) failed = true;
      given += size;
      return !failed;
    };
    sink.is_writable = [&] { return !failed; };
    sink.done = [] {};
    const std::size_t want = std::min(kProviderPiece, provider_end_ - provider_at_);
    const bool ok = provider_(provider_at_, want, sink);
    // A provider that gives nothing would keep this loop turning forever, and one that gives too
    // much would push the offset past its end. The releaser hears false when the answer is
    // destroyed.
    if (!ok || failed || given == 0 || given > provider_end_ - provider_at_) return Sent::Failed;
    provider_at_ += given;
    // Nothing was kept before the piece: what is kept now is what the socket did not take.
    if (written_.size() - written_at_ < given) progressed = true;
  }
  // Reached only after another round has emptied written_, so success covers the last piece's kept
  // bytes too.
  release(true);
  return Sent::All;
}

// The thread starts in the body, when the limits, the callback and the inbox it uses are already
// built.
AnswerSender::AnswerSender(SenderLimits limits, Finish finish) : limits_(limits), finish_(std::move(finish)) {
  auto t = core::spawn_thread(std::string("http-sender"), core::kDefaultThreadStack, [this] { run(); });
  if (!t) core::panic(t.error());
  thread_.emplace(std::move(*t));
}

AnswerSender::~AnswerSender() { stop(); }

// The stall time counts from this hand-over, not from when the worker began the answer.
void AnswerSender::add(Connection c, PendingAnswer answer, AfterAnswer after) {
  // Once stopped, `c` is closed with the dropped entry.
  incoming_.push(Entry{std::move(c), std::move(answer), after, SteadyClock::now()});
}

void AnswerSender::stop() {
  if (!incoming_.close()) return;
  if (thread_ && thread_->joinable()) thread_->join();
  // The thread is joined by now, so nothing else takes entries while those it never picked up are
  // dropped.
  incoming_.clear();
}

// With 40, 20 and 10 MB left against a limit of 64 MB, and the 20 MB answer idle longest, that one
// goes and the other two stay at 50 MB. The last answer is kept even when it alone exceeds
// max_bytes. The sort works on indices, so the survivors stay in order of arrival.
void AnswerSender::enforce_bounds(std::vector<Entry>& sending) const {
  std::size_t bytes = 0;
  for (const auto& e : sending) bytes += e.answer.left();
  if (sending.size() <= limits_.max_answers && bytes <= limits_.max_bytes) return;
  std::vector<std::size_t> order(sending.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return sending[a].progressed_at < sending[b].progressed_at; });
  std::vector<bool> dropped(sending.size(), false);
  std::size_t count = sending.size();
  for (std::size_t i : order) {
    if (count <= 1 || (count <= limits_.max_answers && bytes <= limits_.max_bytes)) break;
    dropped[i] = true;
    bytes -= sending[i].answer.left();
    --count;
  }
  std::vector<Entry> kept;
  for (std::size_t i = 0; i < sending.size(); ++i)
    if (!dropped[i]) kept.push_back(std::move(sending[i]));
  sending = std::move(kept);
}

// Gives the time to the nearest stall deadline, or -1 to wait without end when nothing is being
// sent. Rounding up turns 0.4 ms into 1, where 0 would make the loop spin until the deadline; a
// deadline already past gives 0.
int AnswerSender::wait_ms(const std::vector<Entry>& sending) const {
  if (sending.empty()) return -1;
  auto first = SteadyClock::time_point::max();
  for (const auto& e : sending) first = std::min(first, e.progressed_at + limits_.stall);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(first - SteadyClock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

void AnswerSender::run() {
  std::vector<Entry> sending;  // in the order they came
  std::vector<pollfd> fds;
  for (;;) {
    if (incoming_.closed()) return;  // `sending` closes its connections
    incoming_.take(sending);
    enforce_bounds(sending);
    auto now = SteadyClock::now();
    std::erase_if(sending, [&](const Entry& e) { return e.progressed_at + limits_.stall <= now; });

    // Slot 0 is the inbox, so that a new answer wakes the poll, and sending[i] is at fds[i + 1].
    // New entries join only at the top of the loop, which keeps the two lists in step.
    fds.assign(1, pollfd{incoming_.handle(), POLLIN, 0});
    for (const auto& e : sending) fds.push_back(pollfd{e.connection.fd(), POLLOUT, 0});
    if (!wait_sockets(fds.data(), fds.size(), wait_ms(sending))) core::panic("poll failed in the answer sender");

    std::vector<Entry> still;
    for (std::size_t i = 0; i < sending.size(); ++i) {
      Entry& e = sending[i];
      // Errors and hang-ups also set revents, so a broken connection reaches pump and fails there
      // rather than waiting for its stall time.
      if (fds[i + 1].revents == 0) {
        still.push_back(std::move(e));
        continue;
      }
      bool progressed = false;
      PendingAnswer::Sent sent = e.answer.pump(e.connection.fd(), progressed);
      if (progressed) e.progressed_at = SteadyClock::now();
      if (sent == PendingAnswer::Sent::WouldWait) {
        still.push_back(std::move(e));
      } else if (sent == PendingAnswer::Sent::All) {
        e.answer = PendingAnswer();  // what the answer held goes before the connection moves on
        finish_(std::move(e.connection), e.after);
      }
      // Failed: dropped here, the connection closes.
    }
    // Destroys the failed entries left in the old list, which closes their connections and
    // releases their providers.
    sending = std::move(still);
  }
}

}  // namespace vnk::shell
