/*
 * Makes RAR 5.0 archives from small file trees and then edits their bytes in place. make_rar_of
 * writes a tree and hands it to make_rar, which runs the archiver directly or, on Windows, through
 * the host service. The edits load the whole archive, locate an entry with find_file_header,
 * change bytes and write everything back. A changed header needs its CRC recomputed; changed data
 * is left disagreeing with its checksum.
 */
#include "support/rar_fixtures.hpp"

#ifdef _WIN32
#include "support/rar_host.hpp"
#else
#include "support/run_tool.hpp"

#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <fstream>
#include <random>
#include <string>
#include <stdexcept>
#include "vnk/core/files.hpp"

namespace vnk::test {
namespace {

std::string utf8_name(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

fs::path path_of_utf8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

void write_all(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Decodes seven bits per byte, lowest group first; a set high bit means more follow. Bytes 0x96
// 0x01 give 22 + (1 << 7) = 150. `pos` moves past the bytes read, even when the result is empty.
std::optional<std::uint64_t> vint(std::string_view b, std::size_t& pos) {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 70 && pos < b.size(); shift += 7) {
    auto c = static_cast<std::uint8_t>(b[pos++]);
    v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) return v;
  }
  return std::nullopt;
}

// One RAR 5.0 file header: where its CRC-covered bytes, its name and its data lie.
struct FileHeaderAt {
  std::size_t crc_at = 0;     // the header's CRC32; it covers [crc_at + 4, end)
  std::size_t end = 0;
  std::size_t name_at = 0;
  std::size_t name_size = 0;
  std::uint64_t data_size = 0;  // data follows at `end`
};

std::optional<FileHeaderAt> find_file_header(std::string_view b, std::string_view name) {
  // The RAR 5.0 signature takes 8 bytes, and the first header follows it.
  std::size_t p = 8;
  while (p + 7 <= b.size()) {
    FileHeaderAt h;
    h.crc_at = p;
    std::size_t q = p + 4;
    auto size = vint(b, q);
    if (!size) return std::nullopt;
    // The size counts from the byte after the size field, so `q` must already be past it here.
    h.end = q + *size;
    auto type = vint(b, q);
    auto flags = vint(b, q);
    if (!type || !flags || h.end > b.size()) return std::nullopt;
    // The extra area's size is unused, but it has to be read because the data size comes after it.
    if (*flags & 1) vint(b, q);
    if (*flags & 2) h.data_size = vint(b, q).value_or(0);
    if (*type == 2) {
      auto file_flags = vint(b, q).value_or(0);
      vint(b, q);  // unpacked size
      vint(b, q);  // attributes
      // These two fields have a fixed width and are there only when flagged; a wrong skip would
      // misplace the name.
      if (file_flags & 2) q += 4;  // modification time
      if (file_flags & 4) q += 4;  // data CRC32
      vint(b, q);  // compression
      vint(b, q);  // host system
      h.name_size = static_cast<std::size_t>(vint(b, q).value_or(0));
      h.name_at = q;
      if (b.substr(q, h.name_size) == name) return h;
    }
    // A header without a data area keeps data_size 0, so the next one starts right at `end`.
    p = h.end + h.data_size;
  }
  return std::nullopt;
}

// Stores the lowest byte first: 0x11223344 becomes 44 33 22 11.
void put_crc(std::string& b, std::size_t at, std::uint32_t crc) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
}

}  // namespace

void write_tree(const fs::path& root, std::initializer_list<TreeEntry> entries) {
  for (const TreeEntry& e : entries) {
    fs::path p = root / path_of_utf8(e.name);
    if (e.name.ends_with('/')) {
      fs::create_directories(p);
      continue;
    }
    fs::create_directories(p.parent_path());
    write_all(p, e.content);
  }
}

// The standard fixes mt19937's output for a given seed, so the bytes are the same on every
// platform.
std::string noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::vector<fs::path> make_rar(const fs::path& source, const fs::path& archive, const RarOptions& o) {
  std::vector<std::string> switches = {"a", "-ma5", "-idq", "-y"};
  if (o.store_only) switches.push_back("-m0");
  if (o.solid) switches.push_back("-s");
  if (o.store_links) switches.push_back("-ol");
  // The trailing "b" makes the unit bytes: 1000 becomes "-v1000b".
  if (o.volume_bytes) switches.push_back("-v" + std::to_string(*o.volume_bytes) + "b");
  if (!o.password.empty()) switches.push_back("-p" + o.password);
  if (!o.header_password.empty()) switches.push_back("-hp" + o.header_password);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(source)) names.push_back(utf8_name(e.path().filename()));
  // Directory iteration has no fixed order; sorting gives the same tree the same arguments.
  std::sort(names.begin(), names.end());
#ifdef _WIN32
  make_rar_on_host(source, archive, switches, names);
#else
  std::vector<std::string> args = {"/usr/bin/rar"};
  args.insert(args.end(), switches.begin(), switches.end());
  args.push_back(fs::absolute(archive).string());
  args.insert(args.end(), names.begin(), names.end());
  run_tool(source, args);
#endif

  if (!o.volume_bytes) return {archive};
  std::vector<fs::path> volumes;
  // For a.rar this probes a.part1.rar, a.part2.rar and so on, and stops at the first number that
  // does not exist.
  for (int n = 1;; ++n) {
    fs::path v = archive.parent_path() / archive.stem();
    v += vnk::core::path_from_utf8(".part" + std::to_string(n) + ".rar").native();
    if (!fs::exists(v)) break;
    volumes.push_back(v);
  }
  return volumes;
}

std::vector<fs::path> make_rar_of(const fs::path& work, std::initializer_list<TreeEntry> entries,
                                  const fs::path& archive, const RarOptions& options) {
  fs::path source = work / "src";
  // Files left by an earlier call would otherwise end up in the new archive.
  fs::remove_all(source);
  fs::create_directories(source);
  write_tree(source, entries);
  return make_rar(source, archive, options);
}

// The new number comes from the position in `volumes`, not from the old name, so the list must be
// in set order. With two digits the first becomes part01, and the tenth stays part10.
std::vector<fs::path> renumber_volumes(const std::vector<fs::path>& volumes, std::size_t digits) {
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const std::string name = utf8_name(volumes[i].filename());
    const std::size_t at = name.rfind(".part");
    std::string number = std::to_string(i + 1);
    if (number.size() < digits) number.insert(0, digits - number.size(), '0');
    fs::path renamed = volumes[i].parent_path() / path_of_utf8(name.substr(0, at) + ".part" + number + ".rar");
    fs::rename(volumes[i], renamed);
    out.push_back(renamed);
  }
  return out;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Equal lengths keep the header's size fields and every later offset valid.
bool rename_rar5_entry(const fs::path& archive, std::string_view from, std::string_view to) {
  if (from.size() != to.size()) throw std::invalid_argument("names differ in length");
  std::string b = read_all(archive);
  auto h = find_file_header(b, from);
  if (!h) return false;
  b.replace(h->name_at, h->name_size, to);
  // The CRC covers the header from its size field to its end, so it is computed after the new name
  // is in place.
  put_crc(b, h->crc_at, crc32(std::string_view(b).substr(h->crc_at + 4, h->end - h->crc_at - 4)));
  write_all(archive, b);
  return true;
}

bool flip_rar5_data_byte(const fs::path& archive, std::string_view entry, std::uint64_t offset) {
  std::string b = read_all(archive);
  auto h = find_file_header(b, entry);
  if (!h || offset >= h->data_size) return false;
  b[h->end + offset] = static_cast<char>(~b[h->end + offset]);
  write_all(archive, b);
  return true;
}

void truncate_file(const fs::path& file, std::uint64_t size) { fs::resize_file(file, size); }

void write_rar4_signature_file(const fs::path& file, std::size_t size) {
  std::string b(size, '\0');
  // Built from a list, not a string literal, so the final zero byte counts as part of the
  // signature.
  const std::string sig = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
  b.replace(0, sig.size(), sig);
  write_all(file, b);
}

// Table-driven CRC-32 with the reflected polynomial; empty input gives 0 and "123456789" gives
// 0xCBF43926.
std::uint32_t crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace vnk::test
