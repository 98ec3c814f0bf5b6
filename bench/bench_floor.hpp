// The floor of reading a career: the least work any reader of a career save and its squad file
// must do, done the fastest way known here. The save file is read whole into a buffer kept
// from run to run, its zstd frame decoded into another kept buffer, and the payload CRC'd; of
// the squad file only the database's head and index and the edited names table are read (into
// kept buffers) and CRC'd, as a reader of the names needs no more. The CRC is the fastest of the
// same polynomial known here: zlib's (reflected, the same cost) or the program's own, whichever
// runs faster on this machine. Left out: everything a reader does with the bytes (tables, cells,
// names, the answer), and page faults (every buffer is warm).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>
#include <zstd.h>

#include "vnk/save/crc.hpp"

namespace vnk::bench {

// Where a save's zstd frame and a squad file's database start (libs/save/FORMAT.md).
constexpr std::size_t kPayloadOffset = 2790;
constexpr std::size_t kSquadDbOffset = 1178;

// `n` bytes at `at` of the file open as `fd` into `buf`, which keeps its size from run to run.
inline std::span<const std::uint8_t> pread_into(int fd, std::uint64_t at, std::size_t n, std::vector<std::uint8_t>& buf) {
  if (buf.size() < n) buf.resize(n);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, buf.data() + done, n - done, static_cast<off_t>(at + done));
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return {buf.data(), done};
}

class FloorFile {
 public:
  explicit FloorFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path.string());
  }
  ~FloorFile() { ::close(fd_); }
  FloorFile(const FloorFile&) = delete;
  FloorFile& operator=(const FloorFile&) = delete;
  int fd() const { return fd_; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(::lseek(fd_, 0, SEEK_END)); }

 private:
  int fd_;
};

inline std::uint32_t zlib_crc(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(::crc32_z(0, bytes.data(), bytes.size()));
}

// The faster of zlib's CRC and the program's on this machine, over 8 MiB, best of three each.
inline bool program_crc_is_faster() {
  static const bool faster = [] {
    const std::vector<std::uint8_t> data(std::size_t{8} << 20, 0x5A);
    const auto best = [&](auto crc) {
      double least = 1e9;
      for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        volatile std::uint32_t sink = crc(std::span<const std::uint8_t>(data));
        (void)sink;
        least = std::min(least, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      return least;
    };
    return best(save::crc32_mpeg2) < best(zlib_crc);
  }();
  return faster;
}

inline std::uint32_t fastest_crc(std::span<const std::uint8_t> bytes) {
  return program_crc_is_faster() ? save::crc32_mpeg2(bytes) : zlib_crc(bytes);
}

// Where the edited names table of a squad file lies, found once before any timing.
struct SquadNamesPlace {
  std::uint64_t head_len = 0;  // the database's header, index and index CRC
  std::uint64_t start = 0;     // the table's bytes within the database
  std::uint64_t end = 0;
};

inline SquadNamesPlace squad_names_place(const std::filesystem::path& squad) {
  constexpr std::size_t kTableCountAt = 16, kIndexAt = 24, kEntryLen = 8;
  FloorFile file(squad);
  std::vector<std::uint8_t> buf;
  const auto bytes = pread_into(file.fd(), 0, static_cast<std::size_t>(file.size()), buf);
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  const std::size_t db = kSquadDbOffset;
  const std::uint64_t db_len = u32(db + 8);  // the database length
  const std::uint32_t n = u32(db + kTableCountAt);
  SquadNamesPlace p;
  p.head_len = kIndexAt + kEntryLen * n + 4;
  std::vector<std::uint64_t> starts;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t at = db + kIndexAt + kEntryLen * i;
    const std::uint64_t start = p.head_len + u32(at + 4);
    starts.push_back(start);
    if (std::string(reinterpret_cast<const char*>(bytes.data() + at), 4) == "nQVU") p.start = start;
  }
  if (p.start == 0 || p.start >= db_len) throw std::runtime_error("no edited names table in " + squad.string());
  p.end = db_len;
  for (std::uint64_t s : starts) {
    if (s > p.start && s < p.end) p.end = s;
  }
  return p;
}

struct CareerFloor {
  std::vector<std::uint8_t> save, payload, head, names;
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx{ZSTD_createDCtx(), &ZSTD_freeDCtx};

  // The save: read, decoded, its payload CRC'd.
  std::uint32_t save_part(const std::filesystem::path& save_path) {
    FloorFile file(save_path);
    const auto bytes = pread_into(file.fd(), 0, static_cast<std::size_t>(file.size()), save);
    const auto frame = bytes.subspan(kPayloadOffset);
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) throw std::runtime_error("the frame has no size");
    if (payload.size() < size) payload.resize(size);
    const std::size_t n = ZSTD_decompressDCtx(dctx.get(), payload.data(), size, frame.data(), frame.size());
    if (ZSTD_isError(n)) throw std::runtime_error(ZSTD_getErrorName(n));
    return fastest_crc({payload.data(), n});
  }
  // A squad file: its database's index and edited names table read and CRC'd.
  std::uint32_t squad_part(const std::filesystem::path& squad_path, const SquadNamesPlace& place) {
    FloorFile squad(squad_path);
    const auto index = pread_into(squad.fd(), kSquadDbOffset, static_cast<std::size_t>(place.head_len), head);
    const auto table =
        pread_into(squad.fd(), kSquadDbOffset + place.start, static_cast<std::size_t>(place.end - place.start), names);
    return fastest_crc(index.subspan(24)) ^ fastest_crc(table);
  }
  std::uint32_t run(const std::filesystem::path& save_path, const std::filesystem::path& squad_path,
                    const SquadNamesPlace& place) {
    return save_part(save_path) ^ squad_part(squad_path, place);
  }
};

}  // namespace vnk::bench
