#include "live.hpp"

#include <algorithm>

namespace vnk::app {
namespace {

std::optional<std::uint64_t> scan_for_registry(const live::GameProcess& game) {
  return live::find_most_referenced_global(*game.reader, game.module_base, game.module_size);
}

// Keeps the link when its process is still listed and running; else drops it.
void check_link(std::optional<GameLink>& link, const std::vector<std::uint32_t>& pids) {
  if (!link) return;
  const bool listed = std::find(pids.begin(), pids.end(), link->process.pid()) != pids.end();
  if (!listed || !live::process_still_running(link->process)) link.reset();
}

// Links to the first listed process that opens with its game module, scanning its module.
void link_anew(std::optional<GameLink>& link, const std::vector<std::uint32_t>& pids,
               const platform::ProcessMemory& memory) {
  for (std::uint32_t pid : pids) {
    if (auto game = live::open_game_process(memory, pid)) {
      const auto slot = scan_for_registry(*game);
      link = GameLink{std::move(*game), slot};
      return;
    }
  }
}

}  // namespace

std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const platform::ProcessList& processes,
                                                    const platform::ProcessMemory& memory) {
  const std::lock_guard<std::mutex> hold(reader.lock);
  std::optional<GameLink>& link = reader.link;
  const std::vector<std::uint32_t> pids = live::list_fc27_pids(processes);
  if (pids.empty()) {
    link.reset();
    return std::nullopt;
  }
  check_link(link, pids);
  bool scanned_now = false;
  if (!link) {
    link_anew(link, pids, memory);
    if (!link) return std::nullopt;
    scanned_now = true;
  }
  // The module does not change under one call: a link made now is not scanned again.
  if (!link->registry_slot && !scanned_now) link->registry_slot = scan_for_registry(link->process);
  if (!link->registry_slot) return std::nullopt;
  auto career = live::read_live_career(*link->process.reader, *link->registry_slot);
  if (!career && !live::process_still_running(link->process)) link.reset();
  return career;
}

}  // namespace vnk::app
