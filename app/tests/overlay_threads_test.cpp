// The hot-key thread's registrations and messages, and the pad thread's passes, over fake hot
// keys, fake pads and a fake clock.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_parts.hpp"
#include "program/background.hpp"
#include "fake_gamepads.hpp"
#include "fake_hotkeys.hpp"
#include "fake_key_injector.hpp"
#include "overlay/gamepad_thread.hpp"
#include "overlay/hotkey_thread.hpp"
#include "overlay/overlay_windows.hpp"

namespace vnk::app {
namespace {

using namespace std::chrono_literals;
using platform::kVkF24;
using platform::kVkF8;
using platform::kVkHome;
using platform::kVkOem3;

// Puts a fake board, injector, pads and clock around one queue of the process-wide ThreadQueues.
// Member order matters: `app` and `keys` are built from members declared above them, and `keys`
// needs the id that queues.open() returned.
struct ThreadsHarness : fixtures::AppParts {
  platform::FakeTimers& timers = fake.timers;
  platform::FakeHotKeyBoard board;
  platform::FakeKeyInjector injector;
  platform::FakeGamepads pads{fake.clock};
  platform::ThreadQueues& queues = platform::thread_queues();
  std::uint32_t hotkey_queue = queues.open();
  App app{state, shell, [this] {
            Services s{&platform::system_command_starter(), &machine};
            s.keys = &injector;
            // Hot keys opened through the app land on the same `board` as the harness's own
            // `keys`, so a test sees registrations made on either path.
            s.open_hotkeys = [this](platform::ThreadQueues& q, std::uint32_t id) {
              return std::make_unique<platform::FakeHotKeys>(board, q, id);
            };
            return s;
          }()};
  platform::FakeHotKeys keys{board, queues, hotkey_queue};
  HotkeyRegistration reg;

  // The overlay state and both flags are globals that outlive a test, so they are reset before and
  // after it. f24_hotkey_count is global too but is not reset here: compare it with an earlier
  // reading.
  ThreadsHarness() {
    *lock_overlay_state() = OverlayState{};
    pad_connected = false;
    f24_hotkey_registered = false;
  }
  ~ThreadsHarness() {
    *lock_overlay_state() = OverlayState{};
    queues.close(hotkey_queue);
    pad_connected = false;
    f24_hotkey_registered = false;
  }
  // Drains the queue, so a second call returns just what was posted since the first.
  std::vector<platform::ThreadMessage> posted() {
    std::vector<platform::ThreadMessage> out;
    while (auto m = queues.peek(hotkey_queue)) out.push_back(*m);
    return out;
  }
};

// The rows share one `keys` and one `reg`, so each also checks the step from the row before it:
// "setting off" must drop both keys of the first row, and "another key" must swap F8 for Home
// under id 1.
TEST(HotkeyRegistration, KeysFollowTheStateAndEachChangeOnly) {
  ThreadsHarness h;
  struct Case {
    const char* name;
    bool enabled, foreground, armed, game_running;
    OverlayKey key;
    PadCombo pad;
    // The board expected after the row, as hot key id to virtual key: id 1 is the overlay key, id
    // 2 is F24, wanted while a pad combo is chosen.
    std::map<int, std::uint32_t> keys;
  } cases[] = {
      {"game running", true, true, false, true, OverlayKey::Grave, PadCombo::ViewMenu, {{1, kVkOem3}, {2, kVkF24}}},
      {"setting off", false, true, true, true, OverlayKey::Grave, PadCombo::ViewMenu, {}},
      {"another program in front", true, false, true, true, OverlayKey::Grave, PadCombo::ViewMenu, {}},
      {"no game, not armed", true, true, false, false, OverlayKey::Grave, PadCombo::ViewMenu, {}},
      {"armed, key off", true, true, true, false, OverlayKey::Off, PadCombo::L3R3, {{2, kVkF24}}},
      {"pad off", true, true, true, false, OverlayKey::F8, PadCombo::Off, {{1, kVkF8}}},
      {"another key", true, true, true, false, OverlayKey::Home, PadCombo::Off, {{1, kVkHome}}},
  };
  for (const Case& c : cases) {
    {
      // The inner block gives the lock back before the call below, whose result depends on this
      // same state.
      auto s = lock_overlay_state();
      s->enabled = c.enabled, s->foreground = c.foreground, s->armed = c.armed, s->game_running = c.game_running;
      s->key = c.key, s->pad_combo = c.pad;
    }
    register_overlay_hotkeys(h.keys, h.reg);
    EXPECT_EQ(h.board.keys(), c.keys) << c.name;
    EXPECT_EQ(f24_hotkey_registered.load(), c.keys.contains(2)) << c.name;
  }
  // The same state again touches nothing.
  const std::size_t attempts = h.board.registrations.size(), drops = h.board.unregistrations.size();
  register_overlay_hotkeys(h.keys, h.reg);
  EXPECT_EQ(h.board.registrations.size(), attempts);
  EXPECT_EQ(h.board.unregistrations.size(), drops);
}

TEST(HotkeyRegistration, AKeyHeldElsewhereIsReportedAndTriedAgainAtTheNextWake) {
  ThreadsHarness h;
  lock_overlay_state()->game_running = true;
  h.board.refused = {kVkOem3};
  testing::internal::CaptureStderr();
  register_overlay_hotkeys(h.keys, h.reg);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[overlay] Không đăng ký được phím tắt 0xC0: Hot key is already registered. (os error 1409)\n");
  // The refused key does not hold back F24, and its flag stays false. That is what lets the second
  // call try again although the overlay state has not changed in between.
  EXPECT_FALSE(h.reg.key_registered);
  EXPECT_TRUE(h.reg.pad_registered);
  h.board.refused.clear();
  register_overlay_hotkeys(h.keys, h.reg);
  EXPECT_EQ(h.board.keys(), (std::map<int, std::uint32_t>{{1, kVkOem3}, {2, kVkF24}}));
}

TEST(HotkeyThread, PublishesItsQueueThenTurnsMessagesIntoPresses) {
  ThreadsHarness h;
  {
    // With a live, armed career a press switches between panel and hidden; without one it would
    // raise the notice instead.
    auto s = lock_overlay_state();
    s->live = s->armed = s->shown = s->game_running = true;
  }
  // Nothing can be posted before the thread has a queue, so get() blocks until the thread reports
  // its id.
  std::promise<std::uint32_t> id;
  std::thread thread([&] { overlay_hotkey_thread(h.app, [&](std::uint32_t tid) { id.set_value(tid); }); });
  const std::uint32_t tid = id.get_future().get();
  const std::uint64_t f24_before = f24_hotkey_count.load();
  // From hidden, id 1 gives panel, id 2 gives hidden, and the toggle gives panel again. The two
  // ignored messages sit in between: had either one counted as a press, the run would end hidden.
  for (platform::ThreadMessage m : {platform::ThreadMessage{kWmAppRegisterKeys, 0, 0},
                                    {platform::kWmHotKey, 1, 0},   // panel
                                    {platform::kWmHotKey, 2, 0},   // F24: hidden
                                    {platform::kWmHotKey, 9, 0},   // not ours
                                    {0x0100, 0, 0},                // any other message
                                    {kWmAppToggle, 0, 0},          // the pad's fallback: panel
                                    {platform::kWmQuit, 0, 0}})
    EXPECT_TRUE(h.queues.post(tid, m));
  // The join comes before the checks, so each message up to the quit has been handled and the keys
  // have been let go.
  thread.join();
  EXPECT_EQ(lock_overlay_state()->mode, OverlayMode::Panel);
  EXPECT_EQ(f24_hotkey_count.load(), f24_before + 1);
  EXPECT_TRUE(h.board.keys().empty());  // both keys let go at the end
  EXPECT_FALSE(f24_hotkey_registered.load());
  EXPECT_FALSE(h.queues.post(tid, {kWmAppRegisterKeys, 0, 0}));  // the queue is gone
}

// A running game lets the overlay react to the pad, and hotkey_thread points at the harness's
// queue, so a posted toggle shows up in posted().
struct PadHarness : ThreadsHarness {
  PadThread t;
  PadHarness() {
    auto s = lock_overlay_state();
    s->game_running = true;
    s->hotkey_thread = hotkey_queue;
  }
  // Passes until `d` has gone by on the fake clock.
  void run_for(std::chrono::milliseconds d) {
    // The loop ends only because a pass moves the fake clock. The last pass may carry the time
    // past `d`.
    const auto end = fake.clock.steady_now() + d;
    while (fake.clock.steady_now() < end) gamepad_pass(t, app, pads);
  }
  static platform::HidReport dualsense(std::uint8_t buttons) {
    platform::HidReport r{.device = 77, .vendor = kSonyVendor, .product = 0x0CE6, .bytes = std::vector<std::uint8_t>(64)};
    // Byte 0 holds the report id and byte 9 the button bits; the other bytes stay zero.
    r.bytes[0] = 0x01;
    r.bytes[9] = buttons;
    return r;
  }
};

TEST(PadThread, AHeldComboPressesF24OnceAndFallsBackWhenItDoesNotArrive) {
  PadHarness h;
  f24_hotkey_registered = true;
  // Raising the count stands in for the F24 hot key reaching its thread. With no `on_tap` the tap
  // is still recorded but the count stays put, which leads to the fallback.
  h.injector.on_tap = [](std::uint32_t) {
    ++f24_hotkey_count;
    return true;
  };
  h.pads.slots[2] = kPadView | kPadMenu | 0x1000;  // A held as well
  // 150 ms is still too short a hold, yet the pad already counts as connected.
  h.run_for(150ms);
  EXPECT_TRUE(h.injector.taps().empty());
  EXPECT_TRUE(pad_connected.load());
  h.run_for(5s);
  EXPECT_EQ(h.injector.taps(), std::vector<std::uint32_t>{kVkF24});
  EXPECT_TRUE(h.posted().empty());  // the hot key came

  // Released and pressed again; this time F24 does not arrive: WM_APP + 2 once.
  h.injector.on_tap = nullptr;
  // Letting go of Menu alone ends the combo, so the next full press counts as a new one.
  h.pads.slots[2] = kPadView;
  h.run_for(60ms);
  h.pads.slots[2] = kPadView | kPadMenu;
  h.run_for(300ms);
  EXPECT_EQ(h.injector.taps().size(), 2u);
  EXPECT_EQ(h.posted(), (std::vector<platform::ThreadMessage>{{kWmAppToggle, 0, 0}}));

  // Without the F24 hot key nothing is pressed: the toggle is posted at once.
  f24_hotkey_registered = false;
  h.pads.slots[2] = 0;
  h.run_for(60ms);
  h.pads.slots[2] = kPadView | kPadMenu;
  h.run_for(300ms);
  EXPECT_EQ(h.injector.taps().size(), 2u);
  // The earlier toggle was drained by the posted() call above, so this one is new.
  EXPECT_EQ(h.posted().size(), 1u);
}

TEST(PadThread, IdleWhileTheOverlayCannotReactAndAComboMustBeHeldAnew) {
  PadHarness h;
  lock_overlay_state()->pad_combo = PadCombo::Off;
  h.pads.slots[0] = kPadView | kPadMenu;
  h.run_for(2s);
  EXPECT_EQ(h.pads.slot_polls[0], 0);
  EXPECT_FALSE(pad_connected.load());
  EXPECT_EQ(h.fake.clock.steady_now().time_since_epoch() % 500ms, 0ms);  // idle sleeps only

  lock_overlay_state()->pad_combo = PadCombo::ViewMenu;
  // Held 90 ms before the switch-off and 150 ms after it. If the first part still counted, the 240
  // ms would fire at the check below; counted anew, the toggle comes during the further 60 ms.
  h.run_for(90ms);
  lock_overlay_state()->enabled = false;  // switched off mid-hold
  h.run_for(600ms);
  EXPECT_FALSE(pad_connected.load());
  lock_overlay_state()->enabled = true;
  h.run_for(150ms);
  EXPECT_TRUE(h.posted().empty());
  h.run_for(60ms);
  EXPECT_EQ(h.posted().size(), 1u);
}

TEST(PadThread, AnEmptySlotIsPolledAgainTwoSecondsLater) {
  PadHarness h;
  h.run_for(30ms);
  EXPECT_EQ(h.pads.slot_polls[1], 1);
  // A value of 0 is a connected pad with no button down; an empty optional is no pad. The slot was
  // polled once within the first 30 ms, so it is left alone until about 2 s and found in the 200
  // ms after that.
  h.pads.slots[1] = 0;
  h.run_for(1900ms);
  EXPECT_EQ(h.pads.slot_polls[1], 1);
  EXPECT_FALSE(pad_connected.load());
  h.run_for(200ms);
  EXPECT_GE(h.pads.slot_polls[1], 2);
  EXPECT_TRUE(pad_connected.load());
}

TEST(PadThread, SonyPadsOverHidTriggerOnceWithTheSlotsAndAreForgottenWhenSilent) {
  PadHarness h;
  h.run_for(30ms);
  // Share + Options held on a DualSense: one report, then silence.
  h.pads.pending.push_back(PadHarness::dualsense(0x30));
  // The same button bits from the Sony vendor with another product, then from another vendor with
  // the DualSense's product number. One toggle is expected in total.
  h.pads.pending.push_back({.device = 78, .vendor = kSonyVendor, .product = 0x0268, .bytes = {0x01, 0, 0, 0, 0, 0, 0x30}});
  h.pads.pending.push_back({.device = 79, .vendor = 0x046D, .product = 0x0CE6, .bytes = PadHarness::dualsense(0x30).bytes});
  h.run_for(30ms);
  EXPECT_TRUE(pad_connected.load());
  // The same pad seen as slot 0 too: its trigger comes within 500 ms of the HID one.
  h.pads.slots[0] = kPadView | kPadMenu;
  h.run_for(400ms);
  EXPECT_EQ(h.posted().size(), 1u);
  h.pads.slots[0].reset();
  // The HID pad has now sent nothing for 30 + 400 + 1100 = 1530 ms, long enough to be dropped from
  // the thread's list.
  h.run_for(1100ms);
  EXPECT_FALSE(pad_connected.load());
  EXPECT_TRUE(h.t.pads.empty());
}

TEST(PadThread, NothingFiresWhileAnotherProgramIsInFront) {
  PadHarness h;
  // A second of holding would be more than enough to fire; the slot is not even polled.
  lock_overlay_state()->foreground = false;
  h.pads.slots[0] = kPadView | kPadMenu;
  h.run_for(1s);
  EXPECT_TRUE(h.posted().empty());
  EXPECT_EQ(h.pads.slot_polls[0], 0);
}

}  // namespace
}  // namespace vnk::app
