// RAR archives for tests that run under Wine, where the real `rar` (a Linux program) cannot be
// started: the archive is asked of a service on the Linux side (tests/support/rar_host), which
// makes it from a copy of the source folder. Requests and results live in the folder named by
// VNK_RAR_HOST_DIR, keyed by a hash of the switches, the names and the whole source tree, so a
// second run finds its archives made.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vnk::test {

// Makes `archive` (and its volumes) from the items `names` of `source`, as `rar <switches>
// <archive> <names>...` run in `source` would. Throws when the service fails or does not answer.
void make_rar_on_host(const std::filesystem::path& source, const std::filesystem::path& archive,
                      const std::vector<std::string>& switches, const std::vector<std::string>& names);

}  // namespace vnk::test
