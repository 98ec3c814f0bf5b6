// One running instance per app-data folder on Windows: a named mutex held while the program
// runs, and a named pipe through which a later start hands over its arguments. Both names are
// derived from the folder, and the pipe takes no clients from other machines.
#ifdef _WIN32

#include <windows.h>

#include <atomic>

#include <fmt/format.h>
#include <xxhash.h>

#include "second_start.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/thread.hpp"
#include "vnk/shell/single_instance.hpp"

namespace vnk::shell {

namespace {

constexpr int kHandOverAttempts = 50;
constexpr DWORD kHandOverWaitMs = 100;

std::wstring object_name(const std::filesystem::path& dir, std::wstring_view prefix) {
  const std::string path = core::path_text(dir);
  return std::wstring(prefix) + core::utf8_to_wide(fmt::format("vantora-{:016x}", XXH3_64bits(path.data(), path.size())));
}

HANDLE make_pipe(const std::wstring& name, bool first) {
  return ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                            64 * 1024, 0, nullptr);
}

// Writes the message to the running instance's pipe, which may still be on its way up.
void hand_over(const std::wstring& pipe, const std::string& text) {
  for (int attempt = 0; attempt < kHandOverAttempts; ++attempt) {
    const HANDLE h = ::CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // This start was the user's, so it may bring a window to the front: the running
      // instance, which shows its window now, gets that right.
      if (ULONG server = 0; ::GetNamedPipeServerProcessId(h, &server)) ::AllowSetForegroundWindow(server);
      DWORD written = 0;
      for (std::size_t at = 0; at < text.size(); at += written) {
        if (!::WriteFile(h, text.data() + at, static_cast<DWORD>(text.size() - at), &written, nullptr)) break;
      }
      ::CloseHandle(h);
      return;
    }
    if (::GetLastError() != ERROR_PIPE_BUSY || !::WaitNamedPipeW(pipe.c_str(), kHandOverWaitMs)) ::Sleep(kHandOverWaitMs);
  }
}

// One client's message, read to its end or to the limit.
std::string read_message(HANDLE pipe) {
  std::string text;
  char buf[4096];
  DWORD n = 0;
  while (text.size() <= kSecondStartLimit && ::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
    text.append(buf, n);
  return text;
}

}  // namespace

struct SingleInstanceGuard::Impl {
  HANDLE mutex = nullptr;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  std::wstring pipe_name;
  std::atomic<bool> stop{false};
  std::optional<core::Thread> thread;
};

SingleInstanceGuard::~SingleInstanceGuard() {
  if (!impl_) return;
  impl_->stop = true;
  if (impl_->thread) {
    // The listener waits for a client: one that says nothing wakes it to see the stop.
    hand_over(impl_->pipe_name, std::string());
    impl_->thread->join();
  }
  if (impl_->pipe != INVALID_HANDLE_VALUE) ::CloseHandle(impl_->pipe);
  if (impl_->mutex) ::CloseHandle(impl_->mutex);
}

std::expected<std::pair<SingleInstanceGuard::Outcome, std::unique_ptr<SingleInstanceGuard>>, std::string>
SingleInstanceGuard::acquire(const std::filesystem::path& dir, const std::vector<std::string>& args,
                             const std::string& cwd) {
  if (auto r = core::create_dirs(dir); !r) return std::unexpected(r.error());
  const std::wstring mutex_name = object_name(dir, L"Local\\");
  const std::wstring pipe_name = object_name(dir, L"\\\\.\\pipe\\");
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  const DWORD created = ::GetLastError();
  if (!mutex) return std::unexpected(core::windows_error_text(created));
  if (created == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    hand_over(pipe_name, second_start_message(args, cwd));
    return std::pair{Outcome::HandedOver, std::unique_ptr<SingleInstanceGuard>()};
  }
  auto guard = std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard());
  guard->impl_ = std::make_unique<Impl>();
  guard->impl_->mutex = mutex;
  guard->impl_->pipe_name = pipe_name;
  // Made now, so that a start coming before serve() finds it and waits in its queue.
  guard->impl_->pipe = make_pipe(pipe_name, true);
  return std::pair{Outcome::First, std::move(guard)};
}

void SingleInstanceGuard::serve(SecondStartHandler on_second) {
  if (!impl_ || impl_->pipe == INVALID_HANDLE_VALUE || impl_->thread) return;
  Impl* impl = impl_.get();
  auto t = core::spawn_thread(std::string("single-instance"), core::kDefaultThreadStack, [impl, on_second] {
    while (!impl->stop) {
      // A client that came, wrote and left before this call still left its message.
      if (!::ConnectNamedPipe(impl->pipe, nullptr)) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_PIPE_CONNECTED && code != ERROR_NO_DATA) return;
      }
      std::string text = read_message(impl->pipe);
      ::DisconnectNamedPipe(impl->pipe);
      if (impl->stop) return;
      SecondStart start = parse_second_start(text);
      on_second(std::move(start.args), std::move(start.cwd));
    }
  });
  if (t) impl_->thread = std::move(*t);
}

}  // namespace vnk::shell

#endif
