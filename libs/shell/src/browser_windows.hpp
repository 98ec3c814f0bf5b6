// The browser instance's Windows side: where Edge is installed, and its start by full path
// with the started process kept.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "browser_instance.hpp"
#include "vnk/platform/registry.hpp"

namespace vnk::shell {

// msedge.exe by the absolute path its App Paths entry names, else in the Program Files
// folders; none when it is not there.
std::optional<std::filesystem::path> edge_program(const platform::Registry& registry);

// CreateProcessW on the program by its full path, the process handle held until released.
class WindowsBrowserStarter final : public BrowserStarter {
 public:
  explicit WindowsBrowserStarter(std::filesystem::path program) : program_(std::move(program)) {}
  ~WindowsBrowserStarter() override;
  std::expected<std::uint32_t, std::string> start(const std::vector<std::string>& args) override;
  bool running(std::uint32_t pid) override;
  void release(std::uint32_t pid) override;

 private:
  const std::filesystem::path program_;
  std::mutex m_;
  std::map<std::uint32_t, void*> held_;  // process handles
};

}  // namespace vnk::shell

#endif  // _WIN32
