// Small random changes of fuzz inputs, for running the targets without libFuzzer.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace vnk::fuzz {

// `input` changed by one to four edits: bits flipped, bytes and words set to edge values,
// ranges erased, inserted, repeated or cut off, or its tail taken from another of `inputs`.
// The result holds at most `max_size` bytes.
std::string mutate(const std::string& input, const std::vector<std::string>& inputs, std::size_t max_size,
                   std::mt19937_64& rng);

}  // namespace vnk::fuzz
