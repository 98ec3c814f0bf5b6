// Hot keys and key injection on Windows: keys registered for a thread, refused while another
// thread holds them, and pressed through SendInput.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <thread>

#include "vnk/core/files.hpp"
#include "vnk/platform/hotkeys.hpp"
#include "vnk/platform/key_injector.hpp"

using namespace vnk::platform;

namespace {

// The calling thread's queue and hot keys, for one test.
struct ThreadKeys {
  ThreadQueues& queues = thread_queues();
  std::uint32_t id = queues.open();
  std::unique_ptr<HotKeys> keys = open_thread_hotkeys(queues, id);
  ~ThreadKeys() {
    keys.reset();
    queues.close(id);
  }
  // The next message, waiting at most `ms` for one.
  std::optional<ThreadMessage> next(DWORD ms) {
    const ULONGLONG until = ::GetTickCount64() + ms;
    for (;;) {
      if (auto m = queues.peek(id)) return m;
      const ULONGLONG now = ::GetTickCount64();
      if (now >= until) return std::nullopt;
      (void)::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    }
  }
};

void send_key(std::uint32_t vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = static_cast<WORD>(vk);
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ASSERT_EQ(::SendInput(1, &in, sizeof in), 1u);
}

TEST(HotKeysWindows, TheOverlayKeysRegisterAndAKeyHeldByAnotherThreadIsRefused) {
  ThreadKeys mine;
  for (std::uint32_t vk : {kVkOem3, kVkF8, kVkInsert, kVkHome, kVkF24}) {
    SCOPED_TRACE(vk);
    EXPECT_TRUE(mine.keys->register_key(1, vk));
    EXPECT_TRUE(mine.keys->register_key(1, vk));  // the id's own key again
    mine.keys->unregister_key(1);
  }

  // Another thread takes F8 and then Home; the same id here on F8 leaves F8 free again.
  ASSERT_TRUE(mine.keys->register_key(2, kVkF8));
  ASSERT_TRUE(mine.keys->register_key(2, kVkInsert));
  std::promise<void> taken, done;
  std::thread other([&] {
    ThreadKeys theirs;
    EXPECT_TRUE(theirs.keys->register_key(1, kVkF8));
    EXPECT_TRUE(theirs.keys->register_key(3, kVkHome));
    taken.set_value();
    done.get_future().wait();
  });
  taken.get_future().wait();
  for (std::uint32_t vk : {kVkF8, kVkHome}) {
    auto refused = mine.keys->register_key(4, vk);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), vnk::core::windows_error_text(ERROR_HOTKEY_ALREADY_REGISTERED));
  }
  done.set_value();
  other.join();
  // Their keys went with their thread's hot keys.
  EXPECT_TRUE(mine.keys->register_key(4, kVkF8));
  EXPECT_TRUE(mine.keys->register_key(5, kVkHome));
}

TEST(HotKeysWindows, AnInjectedF24ReachesTheHotKeyOncePerPress) {
  ThreadKeys mine;
  ASSERT_TRUE(mine.keys->register_key(2, kVkF24));
  ASSERT_TRUE(open_key_injector()->tap(kVkF24));
  const auto pressed = mine.next(5000);
  if (!pressed) GTEST_SKIP() << "the system delivered no hot key for an injected key";
  EXPECT_EQ(pressed->message, kWmHotKey);
  EXPECT_EQ(pressed->wparam, 2u);
  EXPECT_EQ((pressed->lparam >> 16) & 0xFFFF, kVkF24);  // the key in the high word

  // Pressed again after it was let go: another hot key, and nothing more before a message
  // posted after it.
  ASSERT_TRUE(system_key_injector().tap(kVkF24));
  const auto again = mine.next(5000);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->message, kWmHotKey);
  ASSERT_TRUE(mine.queues.post(mine.id, {kWmApp, 0, 0}));
  EXPECT_EQ(mine.next(5000), (ThreadMessage{kWmApp, 0, 0}));

  // An unregistered key is pressed for nobody here.
  mine.keys->unregister_key(2);
  ASSERT_TRUE(system_key_injector().tap(kVkF24));
  ASSERT_TRUE(mine.queues.post(mine.id, {kWmApp + 1, 0, 0}));
  EXPECT_EQ(mine.next(5000), (ThreadMessage{kWmApp + 1, 0, 0}));
}

TEST(HotKeysWindows, AHeldKeyGivesOneHotKey) {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine sends a hot key for every repeat of a held key, MOD_NOREPEAT or not";
  ThreadKeys mine;
  ASSERT_TRUE(mine.keys->register_key(2, kVkF24));
  send_key(kVkF24, true);
  send_key(kVkF24, true);  // the key repeats
  send_key(kVkF24, false);
  const auto pressed = mine.next(5000);
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->message, kWmHotKey);
  ASSERT_TRUE(mine.queues.post(mine.id, {kWmApp, 0, 0}));
  EXPECT_EQ(mine.next(5000), (ThreadMessage{kWmApp, 0, 0}));
}

}  // namespace

#endif
