// Seeds of the live reader: the fake game's career laid out by the test layout writer as one
// module image (live_image.hpp), with either registry table in use, and its competition
// records on their own.
#include "seeds.hpp"

#include <cstring>
#include <stdexcept>

#include "live_image.hpp"
#include "support/game_layout.hpp"

namespace vnk::fuzz_seeds {

namespace {

// Blocks laid one after the other in one string that stands for memory from `base` on.
class FlatLayoutMemory final : public test::LayoutMemory {
 public:
  FlatLayoutMemory(std::uint64_t base, std::size_t reserved) : base_(base), bytes_(reserved, '\0') {}
  std::uint64_t allocate(std::size_t n) override {
    const std::size_t at = (bytes_.size() + 15) / 16 * 16;
    bytes_.resize(at + std::max<std::size_t>(n, 1));
    return base_ + at;
  }
  void write(std::uint64_t address, std::span<const std::uint8_t> bytes) override {
    if (address < base_ || address - base_ + bytes.size() > bytes_.size()) throw std::runtime_error("write outside");
    std::memcpy(bytes_.data() + (address - base_), bytes.data(), bytes.size());
  }
  using LayoutMemory::write;
  const std::string& bytes() const { return bytes_; }

 private:
  std::uint64_t base_;
  std::string bytes_;
};

// The module: the registry slot at its start, two code patterns that load it, the layout.
std::string module_image(std::uint32_t selector) {
  constexpr std::uint64_t base = fuzz::kLiveModuleBase;
  FlatLayoutMemory memory(base, 64);
  test::GameLayout layout = test::layout_of(test::fake_game_career());
  layout.selector = selector;
  const test::WrittenLayout written = test::write_game_layout(memory, layout);
  test::write_registry_ref(memory, base + 16, base, written.registry);
  test::write_registry_ref(memory, base + 40, base, written.registry);
  return memory.bytes();
}

}  // namespace

void write_live_seeds(SeedWriter& out) {
  out.write("live_memory", "fake_game", module_image(0));
  out.write("live_memory", "second_table", module_image(1));
  std::string records;
  for (const test::CompObjRecord& r : test::layout_of(test::fake_game_career()).compobjs) records += test::compobj_record(r);
  out.write("live_memory", "compobj_records", records);
}

}  // namespace vnk::fuzz_seeds
