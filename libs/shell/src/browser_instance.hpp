// The program's own browser instance: the system's browser started in application mode with a
// profile folder of the program's own, so that its windows never join the user's browser
// session. Its windows are told from every other window by their process: the started browser
// or a process below it. Each window is opened for a label and found by poll() as the first
// new window of that process tree; poll() also reports the windows that are gone.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/platform/desktop.hpp"
#include "vnk/platform/process_list.hpp"
#include "vnk/shell/shell.hpp"

namespace vnk::shell {

// Starts the browser program with arguments. The id answered names the started process for as
// long as the starter keeps it (the system gives no other process that id meanwhile).
class BrowserStarter {
 public:
  virtual ~BrowserStarter() = default;
  virtual std::expected<std::uint32_t, std::string> start(const std::vector<std::string>& args) = 0;
  // Whether a kept process still runs.
  virtual bool running(std::uint32_t pid) = 0;
  // The process has ended: it is not kept any longer.
  virtual void release(std::uint32_t pid) = 0;
};

// The name of the profile folder below the program's app-data folder.
inline constexpr std::string_view kBrowserProfileFolder = "trinh_duyet";

// The profile folder below the app-data folder, made when missing; none when it cannot be
// made, when a link stands under its name, or when its path is no exact Unicode text.
std::optional<std::filesystem::path> browser_profile(const std::filesystem::path& app_data);

// The page address of a window: the origin and the token of the host's start address
// (http://127.0.0.1:<port>/#token=<token>), the window's page and its label.
std::string window_address(std::string_view start_address, std::string_view page, std::string_view label);

// The browser's arguments for one window: the profile folder, application mode on the address,
// and the window's outer rectangle when it is known.
std::vector<std::string> browser_arguments(const std::filesystem::path& profile, std::string_view address,
                                           const std::optional<WindowGeometry>& place);

using platform::process_tree;

// The window the browser has opened: the first (topmost) visible, unowned window with an area,
// of a process of the tree, that is neither among `before` nor taken.
std::optional<platform::WindowHandle> opened_window(const std::vector<platform::TopLevelWindow>& windows,
                                                    const std::set<std::uint32_t>& tree,
                                                    const std::set<platform::WindowHandle>& before,
                                                    const std::set<platform::WindowHandle>& taken);

// The outer rectangle that gives the window a client area of width × height, its top left
// corner kept.
platform::Rect with_client_size(const platform::Rect& outer, const platform::Rect& client, int width, int height);
// The outer rectangle moved to the middle of the area.
platform::Rect centred_in(const platform::Rect& outer, const platform::Rect& area);

struct BrowserChange {
  enum class Kind { Opened, Gone };
  Kind kind;
  std::string label;
  bool operator==(const BrowserChange&) const = default;
};

class BrowserInstance {
 public:
  BrowserInstance(const platform::Desktop& desktop, const platform::ProcessList& processes, BrowserStarter& starter,
                  std::filesystem::path profile);

  // Starts the browser on the label's page; its window is looked for by poll(). Only one
  // window at a time should be waited for: two new windows in one look go in opening order.
  std::expected<void, std::string> open(const std::string& label, std::string_view address,
                                        const std::optional<WindowGeometry>& place);
  // One look at the processes and the windows: the windows found for the labels that wait for
  // one, and the labels whose window is gone (its user closed it, or its browser ended).
  std::vector<BrowserChange> poll();
  // The label's window; none while it is awaited, once it is gone, or when it never opened.
  std::optional<platform::WindowHandle> window(std::string_view label) const;
  bool awaited(std::string_view label) const;
  // Closes the label's window and forgets it; poll reports nothing for it. A window still
  // awaited is closed when it comes.
  void close(std::string_view label);
  void close_all();
  // Whether every process of the instance has ended.
  bool ended();

 private:
  struct Opened {
    platform::WindowHandle handle = 0;
    std::uint32_t pid = 0;
  };
  struct Awaited {
    std::string label;
    std::set<platform::WindowHandle> before;  // the windows there were when it was opened
    bool unwanted = false;                    // closed before it came
  };

  const platform::Desktop& desktop_;
  const platform::ProcessList& processes_;
  BrowserStarter& starter_;
  const std::filesystem::path profile_;

  mutable std::mutex m_;
  std::set<std::uint32_t> started_;  // kept by the starter until they end
  std::set<std::uint32_t> members_;  // the processes of the tree at the last look for a window
  std::map<std::string, Opened, std::less<>> windows_;
  std::deque<Awaited> awaited_;
};

}  // namespace vnk::shell
