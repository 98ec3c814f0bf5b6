// Processes that tests build by hand: modules, a sparse memory image, exits; with counters
// of opens, reads and module scans.
#pragma once

#include <atomic>
#include <map>
#include <memory>

#include "sparse_image.hpp"
#include "vnk/platform/process_memory.hpp"

namespace vnk::platform {

struct FakeProcess {
  bool running = true;
  bool openable = true;
  // None: the modules cannot be listed.
  std::optional<std::vector<ProcessModule>> modules = std::vector<ProcessModule>{};
  SparseImage image;
};

struct FakeMemoryCounters {
  std::atomic<int> opens{0};   // successful opens
  std::atomic<int> reads{0};   // read calls, failed ones included
  std::atomic<int> scans{0};   // reads that start at a module's base: each module scan begins so
};

class FakeProcessMemory final : public ProcessMemory {
 public:
  // The process of `pid`, made on first use.
  FakeProcess& process(std::uint32_t pid) {
    auto& p = processes_[pid];
    if (!p) p = std::make_shared<FakeProcess>();
    return *p;
  }
  void remove(std::uint32_t pid) { processes_.erase(pid); }
  const FakeMemoryCounters& counters() const { return *counters_; }

  std::unique_ptr<ProcessReader> open(std::uint32_t pid) const override {
    auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second->openable || !it->second->running) return nullptr;
    ++counters_->opens;
    return std::make_unique<Reader>(pid, it->second, counters_);
  }

 private:
  class Reader final : public ProcessReader {
   public:
    Reader(std::uint32_t pid, std::shared_ptr<FakeProcess> p, std::shared_ptr<FakeMemoryCounters> c)
        : pid_(pid), p_(std::move(p)), c_(std::move(c)) {}
    std::uint32_t pid() const override { return pid_; }
    bool still_running() const override { return p_->running; }
    std::optional<std::vector<ProcessModule>> modules() const override { return p_->modules; }
    bool read(std::uint64_t address, std::span<std::uint8_t> out) const override {
      ++c_->reads;
      if (p_->modules) {
        for (const auto& m : *p_->modules) {
          if (m.base == address) ++c_->scans;
        }
      }
      return p_->running && p_->image.read(address, out);
    }

   private:
    std::uint32_t pid_;
    std::shared_ptr<FakeProcess> p_;
    std::shared_ptr<FakeMemoryCounters> c_;
  };

  std::map<std::uint32_t, std::shared_ptr<FakeProcess>> processes_;
  std::shared_ptr<FakeMemoryCounters> counters_ = std::make_shared<FakeMemoryCounters>();
};

}  // namespace vnk::platform
