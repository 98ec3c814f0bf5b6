/*
 * Reads version numbers and version strings out of an executable file by parsing its bytes.
 * read_pe_version opens the file through PeFile, read_version_block walks from the DOS header
 * through the section table and three resource levels to the version block, and
 * parse_version_block turns that block into a PeVersion. PeFile keeps one read position, so
 * several reads in the header walk depend on the read before them having ended where the next
 * structure begins. Problems in the header walk or in the fixed numbers end in a LaunchError,
 * while a missing or malformed string tree only leaves the string fields empty.
 */
#include "vnk/launch/pe.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "pe_version.hpp"
#include "texts.hpp"
#include "vnk/core/bytes.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"

namespace vnk::launch {
namespace {

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint32_t kMinVersionBlock = 52;
// The block size comes from the file itself, so this cap bounds the buffer that read_version_block
// allocates for it.
constexpr std::uint32_t kMaxVersionBlock = 262144;
constexpr std::uint32_t kMaxDirectoryEntries = 4096;
// The top bit of an entry's offset tells a subdirectory from a data entry; the other 31 bits are
// the distance from the start of the resource data.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000;

LaunchError message(std::string text) { return LaunchError::text(std::move(text)); }

// A read-only file read by position. Every read must fill its buffer.
class PeFile {
 public:
  // A constructor cannot return an error, so the reason is kept as text and callers check
  // is_open() before the first read.
  explicit PeFile(const std::filesystem::path& path) {
    if (auto fd = core::open_regular_file(path))
      fd_ = std::move(*fd);
    else
      open_error_ = core::os_error_text(fd.error());
  }
  PeFile(const PeFile&) = delete;
  PeFile& operator=(const PeFile&) = delete;

  bool is_open() const { return fd_.valid(); }
  const std::string& open_error() const { return open_error_; }

  std::expected<void, LaunchError> seek(std::uint64_t offset, const char* context) {
    // Only the position changes here and the file is not touched, so an offset past the end of the
    // file shows up as an error in the next read().
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return std::unexpected(LaunchError::io(context, core::os_error_text(EINVAL)));
    pos_ = offset;
    return {};
  }

  std::expected<std::string, LaunchError> read(std::size_t n, const char* context) {
    std::string buf(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      // A read may deliver fewer bytes than asked for, so each round asks for the remainder at the
      // matching file position.
      const long long r = core::read_fd_at(fd_.get(), buf.data() + got, n - got, pos_ + got);
      if (r < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(LaunchError::io(context, core::os_error_text(errno)));
      }
      // Zero bytes means the file ended before the buffer was full; without this return the loop
      // would never finish.
      if (r == 0) return std::unexpected(LaunchError::io(context, std::string(texts::kUnexpectedEof)));
      got += static_cast<std::size_t>(r);
    }
    // The position moves only after a full read. Back-to-back reads therefore continue each other,
    // and a failed read leaves the position where it was.
    pos_ += n;
    return buf;
  }

 private:
  core::UniqueFd fd_;
  std::string open_error_;
  std::uint64_t pos_ = 0;
};

// The member order matters: read_version_block fills this by position from the section header
// fields at 8, 12, 16 and 20.
struct SectionSpan {
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

// Turns an address in the loaded image into a file offset. With virtual_address 0x3000, raw_size
// 0x600 and raw_offset 0x1200, rva 0x3010 lies 0x10 into the section and gives 0x1210. An address
// that no section backs with file bytes gives none.
std::optional<std::uint64_t> map_rva(const std::vector<SectionSpan>& sections, std::uint32_t rva) {
  for (const SectionSpan& s : sections) {
    // The sum is made in 64 bits so that a large address plus size cannot wrap round to a small
    // end.
    const std::uint64_t end = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(s.virtual_address) + std::max(s.virtual_size, s.raw_size), 0xFFFFFFFFULL);
    // The last test refuses addresses in the part of a section that exists only in memory, where
    // virtual_size exceeds raw_size and the file holds no bytes.
    if (rva >= s.virtual_address && rva < end && rva - s.virtual_address < s.raw_size) {
      return static_cast<std::uint64_t>(rva) - s.virtual_address + s.raw_offset;
    }
  }
  return std::nullopt;
}

struct ResourceEntry {
  bool named = false;
  std::uint32_t id = 0;
  std::uint32_t offset = 0;
};

// Reads one level of the resource tree. `base` is the file offset of the resource data and
// `relative` the distance from it, which is how subdirectory entries give their targets. An empty
// directory is a valid result, so callers that need an entry check for that themselves.
std::expected<std::vector<ResourceEntry>, LaunchError> read_directory(PeFile& f, std::uint64_t base,
                                                                      std::uint32_t relative) {
  if (auto s = f.seek(base + relative, texts::kPeSeekResourceDirectory); !s) return std::unexpected(s.error());
  auto header = f.read(16, texts::kPeReadResourceDirectory);
  if (!header) return std::unexpected(header.error());
  const std::uint32_t named = core::ByteReader(*header).u16_at(12);
  const std::uint32_t total = named + core::ByteReader(*header).u16_at(14);
  // Checked before the entries are read: 4096 entries of 8 bytes keep the buffer at 32768 bytes or
  // less.
  if (total > kMaxDirectoryEntries) return std::unexpected(message(texts::kPeTooManyEntries));
  std::vector<ResourceEntry> entries;
  if (total == 0) return entries;
  auto raw = f.read(static_cast<std::size_t>(total) * 8, texts::kPeReadResourceEntries);
  if (!raw) return std::unexpected(raw.error());
  const core::ByteReader in(*raw);
  // Named entries come first in the table. With 1 named and 2 numbered entries, index 0 is named
  // and indexes 1 and 2 carry ids.
  for (std::uint32_t i = 0; i < total; ++i) entries.push_back({i < named, in.u32_at(i * 8), in.u32_at(i * 8 + 4)});
  return entries;
}

// The result points into `entries`, so that vector must outlive it. Named entries are skipped
// because their first field is no id and could equal one by chance.
const ResourceEntry* first_with_id(const std::vector<ResourceEntry>& entries, std::uint32_t id) {
  for (const ResourceEntry& e : entries) {
    if (!e.named && e.id == id) return &e;
  }
  return nullptr;
}

std::expected<std::string, LaunchError> read_version_block(PeFile& f) {
  auto dos = f.read(64, texts::kPeReadDosHeader);
  if (!dos) return std::unexpected(dos.error());
  if (core::ByteReader(*dos).u16_at(0) != 0x5A4D) return std::unexpected(message(texts::kPeNoMz));

  // The DOS header stores the file offset of the PE header at byte 60.
  if (auto s = f.seek(core::ByteReader(*dos).u32_at(60), texts::kPeSeekPeHeader); !s) return std::unexpected(s.error());
  auto coff = f.read(24, texts::kPeReadCoffHeader);
  if (!coff) return std::unexpected(coff.error());
  if (core::ByteReader(*coff).u32_at(0) != 0x00004550) return std::unexpected(message(texts::kPeNoSignature));
  const std::uint16_t section_count = core::ByteReader(*coff).u16_at(6);
  const std::uint16_t optional_size = core::ByteReader(*coff).u16_at(20);
  // Both values size later reads, so they are bounded first: 256 sections of 40 bytes make at most
  // 10240 bytes.
  if (section_count > 256 || optional_size < 96 || optional_size > 4096) {
    return std::unexpected(message(texts::kPeBadOptionalHeader));
  }

  auto opt = f.read(optional_size, texts::kPeReadOptionalHeader);
  if (!opt) return std::unexpected(opt.error());
  const std::uint16_t magic = core::ByteReader(*opt).u16_at(0);
  std::size_t count_at = 0, dirs_at = 0;
  // 0x10B marks a 32-bit image and 0x20B a 64-bit one, whose wider fields push the directory count
  // and the directory table 16 bytes further on.
  if (magic == 0x10B) {
    count_at = 92;
    dirs_at = 96;
  } else if (magic == 0x20B) {
    count_at = 108;
    dirs_at = 112;
  } else {
    return std::unexpected(message(texts::pe_unsupported_magic(magic)));
  }
  // The resource directory is the third 8-byte slot, so three slots must fit: at least 120 bytes
  // of optional header for 0x10B and 136 for 0x20B.
  if (opt->size() < dirs_at + 24) return std::unexpected(message(texts::kPeNoResourceDirectoryEntry));
  if (core::ByteReader(*opt).u32_at(count_at) <= 2) return std::unexpected(message(texts::kPeNoResourceTable));
  const std::uint32_t resource_rva = core::ByteReader(*opt).u32_at(dirs_at + 16);
  if (resource_rva == 0) return std::unexpected(message(texts::kPeNoResourceSection));

  // The section table directly follows the optional header, so no seek is needed as long as the
  // whole optional_size was read just before.
  auto table = f.read(static_cast<std::size_t>(section_count) * 40, texts::kPeReadSectionHeaders);
  if (!table) return std::unexpected(table.error());
  std::vector<SectionSpan> sections;
  const core::ByteReader in(*table);
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t at = i * 40;
    sections.push_back({in.u32_at(at + 8), in.u32_at(at + 12), in.u32_at(at + 16), in.u32_at(at + 20)});
  }
  auto base = map_rva(sections, resource_rva);
  if (!base) return std::unexpected(message(texts::kPeResourceNotMapped));

  auto level1 = read_directory(f, *base, 0);
  if (!level1) return std::unexpected(level1.error());
  // The first level is sorted by resource type, and type 16 is the version resource.
  const ResourceEntry* version = first_with_id(*level1, 16);
  if (version == nullptr) return std::unexpected(message(texts::kPeNoVersionResource));
  if (!(version->offset & kSubdirectoryBit)) return std::unexpected(message(texts::kPeBadVersionLevel1));

  auto level2 = read_directory(f, *base, version->offset & ~kSubdirectoryBit);
  if (!level2) return std::unexpected(level2.error());
  if (level2->empty()) return std::unexpected(message(texts::kPeEmptyVersionLevel2));
  // The entry with id 1 is preferred; failing that, the first entry of the level is taken, named
  // or not.
  const ResourceEntry* name = first_with_id(*level2, 1);
  if (name == nullptr) name = &level2->front();
  if (!(name->offset & kSubdirectoryBit)) return std::unexpected(message(texts::kPeBadVersionLevel2));

  auto level3 = read_directory(f, *base, name->offset & ~kSubdirectoryBit);
  if (!level3) return std::unexpected(level3.error());
  if (level3->empty()) return std::unexpected(message(texts::kPeEmptyVersionLevel3));
  // The third level holds one entry per language. The first one is used, whichever language it is.
  const ResourceEntry& language = level3->front();
  if (language.offset & kSubdirectoryBit) return std::unexpected(message(texts::kPeVersionLevel3NotLeaf));

  if (auto s = f.seek(*base + language.offset, texts::kPeSeekDataEntry); !s) return std::unexpected(s.error());
  auto data_entry = f.read(16, texts::kPeReadDataEntry);
  if (!data_entry) return std::unexpected(data_entry.error());
  // Unlike the directory offsets, this field is an image address, so it goes through map_rva again
  // instead of being added to the base.
  const std::uint32_t block_rva = core::ByteReader(*data_entry).u32_at(0);
  const std::uint32_t block_size = core::ByteReader(*data_entry).u32_at(4);
  if (block_size < kMinVersionBlock || block_size > kMaxVersionBlock) {
    return std::unexpected(message(texts::pe_odd_version_size(block_size)));
  }
  auto block_at = map_rva(sections, block_rva);
  if (!block_at) return std::unexpected(message(texts::kPeVersionNotMapped));
  if (auto s = f.seek(*block_at, texts::kPeSeekVersionData); !s) return std::unexpected(s.error());
  return f.read(block_size, texts::kPeReadVersionData);
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }

// One node of the version block tree.
struct Node {
  std::size_t start = 0;
  std::size_t end = 0;
  std::uint16_t value_length = 0;
  std::uint16_t type = 0;
  std::u16string key;
  std::size_t value_start = 0;
  // Takes value_length as bytes, as it is for the binary value of the root. Text values count
  // UTF-16 units instead, which string_value doubles.
  std::size_t children_start() const { return value_start + value_length; }
};

// `end` is the limit for the key as well: a key without a terminating zero stops there. Only a
// node too short for its 6-byte header gives none.
std::optional<Node> read_node(std::string_view b, std::size_t at, std::size_t end) {
  const core::ByteReader in(b);
  if (at + 6 > end) return std::nullopt;
  Node n;
  n.start = at;
  n.end = end;
  n.value_length = in.u16(at + 2).value_or(0);
  n.type = in.u16(at + 4).value_or(0);
  std::size_t pos = at + 6;
  while (pos + 2 <= end) {
    const char16_t unit = in.u16(pos).value_or(0);
    pos += 2;
    if (unit == 0) break;
    n.key.push_back(unit);
  }
  // Padding is counted from the start of the block, not of the node. A root key of 15 units and
  // its zero ends at 6 + 32 = 38, so the value starts at 40. This can land past the node's end.
  n.value_start = align4(pos);
  return n;
}

// Calls `visit` with each child of `parent`; a malformed child ends the walk of the level.
template <typename Visit>
void for_each_child(std::string_view b, const Node& parent, Visit visit) {
  const core::ByteReader in(b);
  std::size_t pos = parent.children_start();
  for (;;) {
    pos = align4(pos);
    if (pos + 6 > parent.end) return;
    const std::uint16_t length = in.u16(pos).value_or(0);
    // A length below 6 could not cover the node's own header, and a length of 0 would keep the
    // walk on the same spot for good.
    if (length < 6 || pos + length > parent.end) return;
    auto child = read_node(b, pos, pos + length);
    if (!child) return;
    visit(*child);
    pos += length;
  }
}

std::string string_value(std::string_view b, const Node& entry) {
  const core::ByteReader in(b);
  // Aligning value_start can carry it past the entry's end; the unsigned subtraction would then
  // wrap, so nothing is left in that case.
  const std::size_t left = entry.end > entry.value_start ? entry.end - entry.value_start : 0;
  // The entry's end never lies past the buffer, so neither does the value.
  const std::size_t bytes = std::min<std::size_t>(2 * static_cast<std::size_t>(entry.value_length), left);
  std::u16string units;
  for (std::size_t p = entry.value_start; p + 2 <= entry.value_start + bytes; p += 2) {
    const char16_t u = in.u16(p).value_or(0);
    if (u == 0) break;
    units.push_back(u);
  }
  return std::string(core::trim(core::u16_to_utf8(units)));
}

}  // namespace

std::expected<PeVersion, LaunchError> parse_version_block(std::string_view b) {
  const core::ByteReader in(b);
  std::optional<std::size_t> sig;
  // The signature is searched at every byte offset, so the fixed numbers are found even when the
  // tree around them cannot be walked.
  for (std::size_t k = 0; k + 4 <= b.size(); ++k) {
    if (in.u32(k).value_or(0) == kFixedInfoSignature) {
      sig = k;
      break;
    }
  }
  if (!sig) return std::unexpected(message(texts::kPeNoFixedInfo));
  if (b.size() - *sig < kFixedInfoSize) return std::unexpected(message(texts::kPeFixedInfoCut));
  // Each 32-bit word holds two numbers, the higher half first: 0x00010002 and 0x00030004 give
  // 1.2.3.4.
  auto group = [&](std::size_t ms_at) {
    const std::uint32_t ms = in.u32(ms_at).value_or(0), ls = in.u32(ms_at + 4).value_or(0);
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                                        static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
  };
  PeVersion v;
  v.file_version = group(*sig + 8);
  v.product_version = group(*sig + 16);

  // The root's stated length is cut to the buffer, which keeps all child ends inside it. When the
  // root cannot be read, the fixed numbers already found are still returned.
  auto root = read_node(b, 0, std::min<std::size_t>(in.u16(0).value_or(0), b.size()));
  if (!root) return v;
  for_each_child(b, *root, [&](const Node& info) {
    if (info.key != u"StringFileInfo") return;
    for_each_child(b, info, [&](const Node& table) {
      for_each_child(b, table, [&](const Node& entry) {
        if (entry.value_length == 0 || entry.type != 1) return;
        // The first entry found under each name wins, so later string tables do not replace it.
        if (entry.key == u"FileVersion" && !v.string_file_version) v.string_file_version = string_value(b, entry);
        if (entry.key == u"ProductVersion" && !v.string_product_version) v.string_product_version = string_value(b, entry);
      });
    });
  });
  // A blank product version says nothing about the product: it counts as absent.
  if (v.string_product_version && v.string_product_version->empty()) v.string_product_version.reset();
  return v;
}

std::expected<PeVersion, LaunchError> read_pe_version(const std::filesystem::path& path) {
  PeFile f(path);
  if (!f.is_open()) {
    return std::unexpected(LaunchError::io(texts::cannot_open(core::path_text(path)), f.open_error()));
  }
  auto block = read_version_block(f);
  if (!block) return std::unexpected(block.error());
  return parse_version_block(*block);
}

std::string version_numbers_text(const std::array<std::uint16_t, 4>& v) {
  return fmt::format("{}.{}.{}.{}", v[0], v[1], v[2], v[3]);
}

// The fallback is the numeric product version, not the file version, which can differ from it.
std::string product_version_text(const PeVersion& v) {
  return v.string_product_version ? *v.string_product_version : version_numbers_text(v.product_version);
}

}  // namespace vnk::launch
