// A process list that tests fill by hand.
#pragma once

#include <string>
#include <vector>

#include "vnk/platform/process_list.hpp"

namespace vnk::platform {

class FakeProcessList final : public ProcessList {
 public:
  std::vector<ProcessEntry> entries;

  void add(std::string image_name) { entries.push_back({static_cast<std::uint32_t>(entries.size() + 100), std::move(image_name)}); }
  std::vector<ProcessEntry> processes() const override { return entries; }
};

}  // namespace vnk::platform
