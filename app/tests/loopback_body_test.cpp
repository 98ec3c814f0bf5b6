// A body far over the command bound sent to the real program: refused from its head, so the
// program's memory does not grow by what the client pushes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/loopback_program.hpp"
#include "support/raw_http.hpp"
#include "test_env.hpp"
#include "vnk/core/files.hpp"

using namespace vnk;

namespace loopback_body_test {

const std::filesystem::path kExe = std::filesystem::path(VNK_BINARY_DIR) / "app" / "vantora";

// The process's peak resident memory in KiB (VmHWM), or -1.
long peak_kib(pid_t pid) {
  auto status = core::read_file(fmt::format("/proc/{}/status", pid));
  if (!status) return -1;
  auto at = status->find("VmHWM:");
  if (at == std::string::npos) return -1;
  return std::strtol(status->c_str() + at + 6, nullptr, 10);
}

TEST(LoopbackBody, HugeBodyDoesNotGrowTheProgram) {
  fixtures::ScopedAppFolders env;
  test::LoopbackProgram p(kExe, env.root(), {{"VNK_PACK", ""}});
  ASSERT_TRUE(p.started()) << p.address();
  ASSERT_EQ(p.call("get_settings").status, 200);
  const long before = peak_kib(p.pid());
  ASSERT_GT(before, 0);

  // 1.5 GB announced with the token; up to 256 MiB pushed until the program stops taking it.
  test::RawHttp raw(p.port());
  ASSERT_TRUE(raw.send(fmt::format("POST /ipc/set_settings HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nX-Vantora-Token: {}\r\n"
                                   "Content-Type: application/json\r\nContent-Length: 1610612736\r\n\r\n",
                                   p.port(), p.token())));
  const std::string chunk(1 << 20, ' ');
  std::size_t pushed = 0;
  while (pushed < (256u << 20) && raw.send(chunk)) pushed += chunk.size();
  EXPECT_LT(pushed, 256u << 20);

  const long after = peak_kib(p.pid());
  EXPECT_LT(after - before, 32 * 1024) << "peak grew from " << before << " KiB to " << after << " KiB";
  EXPECT_EQ(p.call("get_settings").status, 200);
}

}  // namespace loopback_body_test
