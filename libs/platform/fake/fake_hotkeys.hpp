// Hot keys that the test presses: registrations are recorded, keys listed in `refused` fail,
// and a press of a registered key posts WM_HOTKEY to the owner's queue.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "vnk/platform/hotkeys.hpp"

namespace vnk::platform {

struct FakeHotKeyBoard {
  std::mutex m;
  std::set<std::uint32_t> refused;             // virtual keys another program holds
  std::map<int, std::uint32_t> registered;     // id → virtual key
  std::vector<std::pair<int, std::uint32_t>> registrations;  // every attempt, in order
  std::vector<int> unregistrations;
  ThreadQueues* queues = nullptr;
  std::uint32_t owner = 0;

  // A press of `vk`: WM_HOTKEY for the id that holds it; false when none does.
  bool press(std::uint32_t vk) {
    std::lock_guard l(m);
    for (const auto& [id, key] : registered)
      if (key == vk && queues) return queues->post(owner, {kWmHotKey, static_cast<std::uint64_t>(id), 0});
    return false;
  }
  std::map<int, std::uint32_t> keys() {
    std::lock_guard l(m);
    return registered;
  }
};

class FakeHotKeys final : public HotKeys {
 public:
  FakeHotKeys(FakeHotKeyBoard& board, ThreadQueues& queues, std::uint32_t owner) : board_(board), queues_(queues), owner_(owner) {
    std::lock_guard l(board_.m);
    board_.queues = &queues;
    board_.owner = owner;
  }
  std::expected<void, std::string> register_key(int id, std::uint32_t vk) override {
    std::lock_guard l(board_.m);
    board_.registrations.emplace_back(id, vk);
    board_.registered.erase(id);
    if (board_.refused.contains(vk)) return std::unexpected("Hot key is already registered. (os error 1409)");
    board_.registered[id] = vk;
    return {};
  }
  void unregister_key(int id) override {
    std::lock_guard l(board_.m);
    board_.unregistrations.push_back(id);
    board_.registered.erase(id);
  }
  std::optional<ThreadMessage> get_message() override { return queues_.get(owner_); }

 private:
  FakeHotKeyBoard& board_;
  ThreadQueues& queues_;
  std::uint32_t owner_;
};

}  // namespace vnk::platform
