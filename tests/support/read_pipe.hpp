// What a program started by a test writes into a FIFO, read by the test. The program's own
// readers refuse FIFOs; a test waits on one on purpose, so nothing is timed.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vnk::test {

// Waits for a writer to open the FIFO and reads until it closes it.
inline std::string read_pipe(const std::filesystem::path& fifo) {
  std::ifstream in(fifo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace vnk::test
