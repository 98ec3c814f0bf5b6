#ifdef _WIN32

#include "support/rar_host.hpp"
#include "support/rar_fixtures.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include "vnk/core/files.hpp"

namespace vnk::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kAnswerWait = std::chrono::seconds(120);

std::string utf8(const fs::path& p) {
  const std::u8string u = p.generic_u8string();
  return std::string(u.begin(), u.end());
}

class Fnv64 {
 public:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) h_ = (h_ ^ c) * 0x100000001B3ULL;
    h_ = (h_ ^ 0xFF) * 0x100000001B3ULL;  // ends the field
  }
  std::string hex() const {
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h_));
    return out;
  }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ULL;
};

// The key of a request: the switches, the archive's name, the item names, then every entry
// of the source tree in name order with its kind, and a file's bytes and time.
std::string request_key(const fs::path& source, const std::string& archive_name, const std::vector<std::string>& switches,
                        const std::vector<std::string>& names) {
  Fnv64 h;
  for (const std::string& s : switches) h.add(s);
  h.add(archive_name);
  for (const std::string& n : names) h.add(n);
  std::vector<fs::path> entries;
  for (const auto& e : fs::recursive_directory_iterator(source)) entries.push_back(e.path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& e : entries) {
    h.add(utf8(e.lexically_relative(source)));
    const bool folder = fs::is_directory(e);
    h.add(folder ? "folder" : "file");
    if (!folder) {
      h.add(read_all(e));
      h.add(std::to_string(fs::last_write_time(e).time_since_epoch().count()));
    }
  }
  return h.hex();
}

// Writes the request into a fresh folder and renames it into place, so the service never
// sees half of one; a request made meanwhile by another test program wins.
void post_request(const fs::path& store, const fs::path& request, const fs::path& source, const std::string& archive_name,
                  const std::vector<std::string>& switches, const std::vector<std::string>& names) {
  std::random_device noise;
  const fs::path draft = store / vnk::core::path_from_utf8("draft-" + std::to_string(noise()));
  fs::create_directories(draft / "out");
  fs::copy(source, draft / "src", fs::copy_options::recursive);
  // A copy is stamped with the time it was made; the archive keeps the source's times.
  for (const auto& e : fs::recursive_directory_iterator(source))
    if (!e.is_directory()) fs::last_write_time(draft / "src" / e.path().lexically_relative(source), e.last_write_time());
  {
    std::ofstream args(draft / "args", std::ios::binary);
    for (const std::string& s : switches) args << s << '\n';
    args << "../out/" << archive_name << '\n';
    for (const std::string& n : names) args << n << '\n';
  }
  std::ofstream(draft / "request").put('\n');
  std::error_code ec;
  fs::rename(draft, request, ec);
  if (ec) fs::remove_all(draft, ec);
}

}  // namespace

void make_rar_on_host(const fs::path& source, const fs::path& archive, const std::vector<std::string>& switches,
                      const std::vector<std::string>& names) {
  const wchar_t* dir = ::_wgetenv(L"VNK_RAR_HOST_DIR");
  if (dir == nullptr || *dir == L'\0') throw std::runtime_error("VNK_RAR_HOST_DIR names no RAR service folder");
  const fs::path store(dir);
  const std::string archive_name = utf8(archive.filename());
  const fs::path request = store / vnk::core::path_from_utf8(request_key(source, archive_name, switches, names));
  if (!fs::exists(request / "done")) {
    if (!fs::exists(request)) post_request(store, request, source, archive_name, switches, names);
    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    while (!fs::exists(request / "done")) {
      if (fs::exists(request / "failed"))
        throw std::runtime_error("rar failed: " + read_all(request / "log"));
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the RAR service did not answer");
      ::Sleep(20);
    }
  }
  for (const auto& made : fs::directory_iterator(request / "out"))
    fs::copy_file(made.path(), archive.parent_path() / made.path().filename(), fs::copy_options::overwrite_existing);
}

}  // namespace vnk::test

#endif
