// Work over a long run of rows done in pieces on several threads, the pieces' results handed
// back in row order, so that what is built from them does not depend on the threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <thread>
#include <type_traits>
#include <vector>

#include "vnk/core/workers.hpp"

namespace vnk::save {

// At most this many threads work on one run of rows.
inline constexpr std::size_t kMostRowPieces = 4;

// `work(begin, end)` for consecutive ranges of [0, rows), each of at least `rows_per_piece`
// rows (one range for fewer); the results in range order. The first range is done on the
// calling thread.
template <class Work>
auto in_row_pieces(std::size_t rows, std::size_t rows_per_piece, Work work)
    -> std::vector<std::invoke_result_t<Work&, std::size_t, std::size_t>> {
  using Result = std::invoke_result_t<Work&, std::size_t, std::size_t>;
  const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
  const std::size_t pieces = std::max<std::size_t>(1, std::min({rows / std::max<std::size_t>(rows_per_piece, 1),
                                                                 kMostRowPieces, cores}));
  const auto begin_of = [&](std::size_t piece) { return rows * piece / pieces; };
  std::vector<core::Joined<Result>> later;
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    later.push_back(core::on_worker([&work, b = begin_of(piece), e = begin_of(piece + 1)] {
      return work(b, e);
    }));
  }
  std::vector<Result> out;
  out.reserve(pieces);
  out.push_back(work(0, begin_of(1)));
  for (core::Joined<Result>& f : later) out.push_back(f.get());
  return out;
}

}  // namespace vnk::save
