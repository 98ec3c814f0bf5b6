// Thread hot keys on Windows: RegisterHotKey with no window binds the key to the calling
// thread, whose queue then gets WM_HOTKEY; MOD_NOREPEAT keeps a held key to one message.
#ifdef _WIN32

#include <windows.h>

#include <set>

#include "vnk/core/files.hpp"
#include "vnk/platform/hotkeys.hpp"

namespace vnk::platform {
namespace {

// The keys are the calling thread's: it opens them, registers them and takes their messages.
class WindowsHotKeys final : public HotKeys {
 public:
  WindowsHotKeys(ThreadQueues& q, std::uint32_t id) : queues_(q), id_(id) {}
  ~WindowsHotKeys() override {
    for (int id : ids_) (void)::UnregisterHotKey(nullptr, id);
  }

  std::expected<void, std::string> register_key(int id, std::uint32_t vk) override {
    unregister_key(id);
    if (!::RegisterHotKey(nullptr, id, MOD_NOREPEAT, vk)) return std::unexpected(core::windows_error_text(::GetLastError()));
    ids_.insert(id);
    return {};
  }

  void unregister_key(int id) override {
    if (ids_.erase(id)) (void)::UnregisterHotKey(nullptr, id);
  }

  std::optional<ThreadMessage> get_message() override { return queues_.get(id_); }

 private:
  ThreadQueues& queues_;
  std::uint32_t id_;
  std::set<int> ids_;
};

}  // namespace

std::unique_ptr<HotKeys> open_thread_hotkeys(ThreadQueues& queues, std::uint32_t thread_id) {
  return std::make_unique<WindowsHotKeys>(queues, thread_id);
}

}  // namespace vnk::platform

#endif
