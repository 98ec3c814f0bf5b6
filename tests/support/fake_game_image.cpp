/*
 * Fills a fake process with a module list, a mapped module image and a heap holding the game's
 * layout. The layout goes first, because the registry address it yields is what the module's slot
 * must hold.
 */
#include "support/fake_game_image.hpp"

namespace vnk::test {

FakeGameImage add_fake_game(platform::FakeProcessMemory& memory, std::uint32_t pid, const GameLayout& layout,
                            const std::string& module_name) {
  platform::FakeProcess& p = memory.process(pid);
  p.running = true;
  p.modules = std::vector<platform::ProcessModule>{{"ntdll.dll", 0x7ff800000000, 0x1000},
                                                   {module_name, kFakeModuleBase, kFakeModuleSize}};
  p.image.map(kFakeModuleBase, kFakeModuleSize);
  // The pid is widened before the shift so that its bits survive; heaps start 4 GiB apart, pid 1
  // at 0x7f0100000000.
  ImageLayoutMemory heap(p.image, 0x7f0000000000 + (static_cast<std::uint64_t>(pid) << 32));
  FakeGameImage g;
  g.written = write_game_layout(heap, layout);
  g.module_base = kFakeModuleBase;
  g.module_size = kFakeModuleSize;
  g.slot = kFakeModuleBase + 0x150000;
  ImageLayoutMemory module(p.image, kFakeModuleBase);
  write_registry_ref(module, kFakeModuleBase + 0x1000, g.slot, g.written.registry);
  module.write(kFakeModuleBase + 0x9000, service_ref_pattern(kFakeModuleBase + 0x9000, g.slot));
  // The decoy aims 0x100 bytes past the real slot.
  module.write(kFakeModuleBase + 0x20000, service_ref_pattern(kFakeModuleBase + 0x20000, kFakeModuleBase + 0x150100));
  return g;
}

}  // namespace vnk::test
