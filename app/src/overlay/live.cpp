#include "overlay/live.hpp"

#include "program/app.hpp"

#include <algorithm>
#include <functional>

namespace vnk::app {
namespace {

// The scan goes on while `in_time` holds.
std::optional<std::uint64_t> scan_for_registry(const live::GameProcess& game, const std::function<bool()>& in_time) {
  return live::find_most_referenced_global(*game.reader, game.module_base, game.module_size, in_time);
}

// Keeps the link when its process is still listed and running; else drops it.
void check_link(std::optional<GameLink>& link, const std::vector<std::uint32_t>& pids) {
  if (!link) return;
  const bool listed = std::find(pids.begin(), pids.end(), link->process.pid()) != pids.end();
  if (!listed || !live::process_still_running(link->process)) link.reset();
}

// Links to the first listed process that opens with its game module, scanning its module.
void link_anew(std::optional<GameLink>& link, const std::vector<std::uint32_t>& pids,
               const platform::ProcessMemory& memory, const std::function<bool()>& in_time) {
  for (std::uint32_t pid : pids) {
    if (auto game = live::open_game_process(memory, pid)) {
      const auto slot = scan_for_registry(*game, in_time);
      link = GameLink{std::move(*game), slot};
      return;
    }
  }
}

// The read itself, by the one read that runs.
std::optional<save::LiveCareerInput> read_linked(std::optional<GameLink>& link, const LiveSources& sources,
                                                 const std::function<bool()>& in_time) {
  const std::vector<std::uint32_t> pids = live::list_fc27_pids(sources.processes);
  if (pids.empty()) {
    link.reset();
    return std::nullopt;
  }
  check_link(link, pids);
  bool scanned_now = false;
  if (!link) {
    link_anew(link, pids, sources.memory, in_time);
    if (!link) return std::nullopt;
    scanned_now = true;
  }
  // The module does not change under one call: a link made now is not scanned again.
  if (!link->registry_slot && !scanned_now) link->registry_slot = scan_for_registry(link->process, in_time);
  if (!link->registry_slot || !in_time()) {
    if (!live::process_still_running(link->process)) link.reset();
    return std::nullopt;
  }
  auto career = live::read_live_career(*link->process.reader, *link->registry_slot);
  if (!career && !live::process_still_running(link->process)) link.reset();
  return career;
}

}  // namespace

std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const LiveSources& sources) {
  const auto deadline = sources.clock.steady_now() + sources.budget;
  {
    std::unique_lock<std::mutex> l(reader.lock);
    while (reader.busy) {
      const auto left = deadline - sources.clock.steady_now();
      if (left <= decltype(left)::zero()) return std::nullopt;
      sources.waiter.wait_for(reader.idle, l, left);
    }
    reader.busy = true;
  }
  struct Done {
    LiveReader& reader;
    ~Done() {
      {
        const std::lock_guard<std::mutex> l(reader.lock);
        reader.busy = false;
      }
      reader.idle.notify_all();
    }
  } done{reader};
  const std::function<bool()> in_time = [&] { return sources.clock.steady_now() < deadline; };
  return read_linked(reader.link, sources, in_time);
}

std::optional<save::LiveCareerInput> read_live_data(LiveReader& reader, const Services& services) {
  return read_live_data(reader, *services.machine, services.live_read_budget);
}

}  // namespace vnk::app
