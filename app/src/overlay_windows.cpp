#include "overlay_windows.hpp"

namespace vnk::app {

// No hot-key thread runs yet, so no thread id is ever published to post to.
void post_hotkey_thread_message(std::uint32_t, std::uint32_t) {}

}  // namespace vnk::app
