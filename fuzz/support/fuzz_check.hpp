// A property a fuzz target holds on every input; a broken one ends the run as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

#define VNK_FUZZ_CHECK(cond)                                                          \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
