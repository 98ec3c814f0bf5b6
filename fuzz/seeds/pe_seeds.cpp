// Seeds of the version resource reader: PE32 and PE32+ images and a bare version block.
#include "seeds.hpp"

#include "support/pe_writer.hpp"

namespace vnk::fuzz_seeds {

void write_pe_seeds(SeedWriter& out) {
  const test::VersionInfo launcher = test::version_info({27, 2, 1, 0}, {27, 2, 1, 0}, u"27.2.1.0", u"27.2.1");
  test::VersionInfo plain = test::version_info({26, 4, 0, 3}, {26, 4, 0, 3});
  plain.var_file_info_first = true;
  out.write("pe", "pe32", test::pe_bytes(test::pe_with_version(launcher)));
  out.write("pe", "pe32_plus", test::pe_bytes(test::pe_with_version(plain, true)));
  out.write("pe", "block", test::version_block(launcher));
}

}  // namespace vnk::fuzz_seeds
