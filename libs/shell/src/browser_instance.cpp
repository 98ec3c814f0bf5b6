/*
 * Shows the shell's windows as app windows of a separately started browser. open starts a process
 * and returns before its window exists; later calls of poll find that window among the desktop's
 * top-level windows and tie it to the label. So poll must be called repeatedly, both to learn of
 * new windows and to notice closed ones. The lists of processes, awaited labels and open windows
 * are shared under one mutex, while the free functions above the class's methods only compute
 * paths, addresses, arguments and rectangles.
 */
#include "browser_instance.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "vnk/core/files.hpp"
#include "vnk/core/folder_handle.hpp"

namespace vnk::shell {

namespace fs = std::filesystem;
using platform::Rect;
using platform::WindowHandle;

// Gives nothing as soon as one step fails. The path later reaches the browser as text in an
// argument, so one that exact_path_text rejects is not used.
std::optional<fs::path> browser_profile(const fs::path& app_data) {
  if (!core::create_dirs(app_data)) return std::nullopt;
  auto parent = core::open_folder(app_data);
  if (!parent) return std::nullopt;
  const std::string name(kBrowserProfileFolder);
  if (!core::make_subfolder(parent->get(), name)) return std::nullopt;
  fs::path profile = app_data / core::path_from_utf8(name);
  if (!core::exact_path_text(profile)) return std::nullopt;
  return profile;
}

std::string window_address(std::string_view start, std::string_view page, std::string_view label) {
  const std::size_t hash = start.find('#');
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : start.substr(hash);
  std::string_view origin = start.substr(0, hash);
  // The search for the path begins after "://", whose own slashes would otherwise end the origin
  // too early.
  if (const std::size_t scheme = origin.find("://"); scheme != std::string_view::npos) {
    if (const std::size_t path = origin.find('/', scheme + 3); path != std::string_view::npos)
      origin = origin.substr(0, path);
  }
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  const char join = page.find('?') == std::string_view::npos ? '?' : '&';
  return fmt::format("{}/{}{}window={}{}", origin, page, join, label, fragment);
}

// Without a place the position and size switches are left out and the choice is the browser's.
std::vector<std::string> browser_arguments(const fs::path& profile, std::string_view address,
                                           const std::optional<WindowGeometry>& place) {
  std::vector<std::string> args = {"--user-data-dir=" + core::path_text(profile), "--no-first-run",
                                   "--no-default-browser-check"};
  if (place) {
    args.push_back(fmt::format("--window-position={},{}", place->x, place->y));
    args.push_back(fmt::format("--window-size={},{}", place->width, place->height));
  }
  args.push_back(fmt::format("--app={}", address));
  return args;
}

// Takes the first window in the desktop's order that passes. Hidden, owned and empty windows are
// passed over, as are those of other processes. `before` rules out windows that stood before the
// start, `taken` those that already belong to a label.
std::optional<WindowHandle> opened_window(const std::vector<platform::TopLevelWindow>& windows,
                                          const std::set<std::uint32_t>& tree, const std::set<WindowHandle>& before,
                                          const std::set<WindowHandle>& taken) {
  for (const platform::TopLevelWindow& w : windows) {
    if (!w.visible || w.owner != 0 || !w.rect || w.rect->right <= w.rect->left || w.rect->bottom <= w.rect->top)
      continue;
    if (!tree.count(w.pid) || before.count(w.handle) || taken.count(w.handle)) continue;
    return w.handle;
  }
  return std::nullopt;
}

// The frame is the difference between outer and client size, and the top left corner stays. An
// outer size of 816 x 639 around a client of 800 x 600 has a frame of 16 x 39, so a client of 1024
// x 768 needs 1040 x 807.
Rect with_client_size(const Rect& outer, const Rect& client, int width, int height) {
  const std::int64_t frame_w = std::int64_t(outer.right - outer.left) - (client.right - client.left);
  const std::int64_t frame_h = std::int64_t(outer.bottom - outer.top) - (client.bottom - client.top);
  return Rect{outer.left, outer.top, static_cast<std::int32_t>(outer.left + frame_w + width),
              static_cast<std::int32_t>(outer.top + frame_h + height)};
}

// A width of 800 in an area from 0 to 1920 gives left 560 and right 1360. A rectangle larger than
// the area sticks out on both sides: 1000 in 800 starts at -100. The 64-bit sums keep the
// differences from overflowing.
Rect centred_in(const Rect& outer, const Rect& area) {
  const std::int64_t w = std::int64_t(outer.right) - outer.left, h = std::int64_t(outer.bottom) - outer.top;
  const std::int64_t left = area.left + (std::int64_t(area.right) - area.left - w) / 2;
  const std::int64_t top = area.top + (std::int64_t(area.bottom) - area.top - h) / 2;
  return Rect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(left + w),
              static_cast<std::int32_t>(top + h)};
}

BrowserInstance::BrowserInstance(const platform::Desktop& desktop, const platform::ProcessList& processes,
                                 BrowserStarter& starter, fs::path profile)
    : desktop_(desktop), processes_(processes), starter_(starter), profile_(std::move(profile)) {}

std::expected<void, std::string> BrowserInstance::open(const std::string& label, std::string_view address,
                                                       const std::optional<WindowGeometry>& place) {
  std::set<WindowHandle> before;
  // Must come before the start: a window that appeared in between would count as old and never be
  // matched to its label.
  for (const platform::TopLevelWindow& w : desktop_.top_level_windows()) before.insert(w.handle);
  std::lock_guard l(m_);
  auto pid = starter_.start(browser_arguments(profile_, address, place));
  // A failed start leaves no trace, as the lists are changed only after it.
  if (!pid) return std::unexpected(std::move(pid.error()));
  started_.insert(*pid);
  members_.insert(*pid);
  awaited_.push_back(Awaited{label, std::move(before)});
  return {};
}

// Releases ended processes, reports windows that are gone, then matches new windows to labels, so
// Gone changes precede Opened ones in the answer.
std::vector<BrowserChange> BrowserInstance::poll() {
  std::lock_guard l(m_);
  for (auto it = started_.begin(); it != started_.end();) {
    if (starter_.running(*it)) {
      ++it;
    } else {
      starter_.release(*it);
      it = started_.erase(it);
    }
  }
  std::vector<BrowserChange> changes;
  for (auto it = windows_.begin(); it != windows_.end();) {
    // The process is compared as well as the handle, because the window system may give a closed
    // window's handle to another program's window.
    if (desktop_.window_pid(it->second.handle) == it->second.pid) {
      ++it;
      continue;
    }
    changes.push_back({BrowserChange::Kind::Gone, it->first});
    it = windows_.erase(it);
  }
  // The process and window lists are fetched only while a label waits for its window.
  if (awaited_.empty()) return changes;

  // Every process once seen stays a member while it runs: a browser whose starter ended keeps
  // its windows in the tree. The started ones run, listed yet or not.
  std::set<std::uint32_t> members = members_;
  members.insert(started_.begin(), started_.end());
  members_ = process_tree(processes_.processes(), members);
  members_.insert(started_.begin(), started_.end());
  const std::vector<platform::TopLevelWindow> windows = desktop_.top_level_windows();
  std::set<WindowHandle> taken;
  for (const auto& [label, w] : windows_) taken.insert(w.handle);
  // Labels are served strictly in the order of open, since a window does not tell which label it
  // belongs to. If "a" and "b" wait and one window fits, "a" gets it; while the front label finds
  // none, those behind it wait too.
  while (!awaited_.empty()) {
    Awaited& next = awaited_.front();
    const std::optional<WindowHandle> found = opened_window(windows, members_, next.before, taken);
    if (!found) break;
    taken.insert(*found);
    // An unwanted label still uses up its window, which would otherwise go to the next label in
    // the queue.
    if (next.unwanted) {
      desktop_.close_window(*found);
    } else {
      windows_[next.label] = Opened{*found, desktop_.window_pid(*found)};
      changes.push_back({BrowserChange::Kind::Opened, next.label});
    }
    awaited_.pop_front();
  }
  return changes;
}

// A label still waiting for its window gives nothing here, just like an unknown one; awaited tells
// the two apart.
std::optional<WindowHandle> BrowserInstance::window(std::string_view label) const {
  std::lock_guard l(m_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second.handle;
}

bool BrowserInstance::awaited(std::string_view label) const {
  std::lock_guard l(m_);
  return std::any_of(awaited_.begin(), awaited_.end(),
                     [&](const Awaited& a) { return !a.unwanted && a.label == label; });
}

// A window not yet there cannot be closed, so its entry is only marked and poll closes the window
// when it appears. An open one is forgotten at once, and poll then reports no Gone for it.
void BrowserInstance::close(std::string_view label) {
  std::lock_guard l(m_);
  for (Awaited& a : awaited_)
    if (a.label == label) a.unwanted = true;
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  const WindowHandle handle = it->second.handle;
  windows_.erase(it);
  desktop_.close_window(handle);
}

void BrowserInstance::close_all() {
  std::lock_guard l(m_);
  for (Awaited& a : awaited_) a.unwanted = true;
  for (const auto& [label, w] : windows_) desktop_.close_window(w.handle);
  windows_.clear();
}

// Looks at processes, not windows, so it can stay false after close_all while the browser shuts
// down. It works on a copy and leaves the members for poll unchanged.
bool BrowserInstance::ended() {
  std::lock_guard l(m_);
  std::set<std::uint32_t> members = members_;
  for (std::uint32_t pid : started_)
    if (starter_.running(pid)) members.insert(pid);
  return process_tree(processes_.processes(), members).empty();
}

}  // namespace vnk::shell
