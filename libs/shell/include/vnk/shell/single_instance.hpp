// One running instance per app-data folder: a lock file and a local socket beside it.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vnk::shell {

using SecondStartHandler = std::function<void(std::vector<std::string> args, std::string cwd)>;

class SingleInstanceGuard {
 public:
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  enum class Outcome { First, HandedOver };

  // Takes the guard in `dir`. When another process holds it, hands `args` and `cwd` to
  // that process and answers HandedOver (the caller then ends with code 0).
  static std::expected<std::pair<Outcome, std::unique_ptr<SingleInstanceGuard>>, std::string> acquire(
      const std::filesystem::path& dir, const std::vector<std::string>& args, const std::string& cwd);

  // Starts answering later starts; `on_second` runs on the listener thread.
  void serve(SecondStartHandler on_second);

 private:
  SingleInstanceGuard() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vnk::shell
