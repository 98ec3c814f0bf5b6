/*
 * Builds PE images in memory, byte by byte, and writes them to disk. Version data goes through
 * three stages: version_block() serialises a VersionInfo into nested nodes, version_resources()
 * wraps that block in a directory tree, and pe_bytes() lays the tree out as a .rsrc section behind
 * the headers. Optional fields of the image, its sections and its resource entries replace the
 * computed header values without changing the layout of the rest, except where they move or resize
 * a part, so tests can produce inconsistent files on purpose.
 */
#include "support/pe_writer.hpp"

#include <fstream>
#include <map>
#include <stdexcept>

namespace vnk::test {
namespace {

// Stores the low 16 bits in little-endian order. The buffer grows with zeros when the write ends
// past it and never shrinks, so writing at b.size() appends and a gap left by a later offset reads
// as zero.
void put16(std::string& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2, '\0');
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}
void put_bytes(std::string& b, std::size_t at, std::string_view bytes) {
  if (b.size() < at + bytes.size()) b.resize(at + bytes.size(), '\0');
  b.replace(at, bytes.size(), bytes);
}
// Rounds the length up to a multiple of four: 30 becomes 32, and 32 stays.
void pad4(std::string& b) { b.resize((b.size() + 3) & ~std::size_t{3}, '\0'); }
std::size_t align(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

std::string utf16_bytes(std::u16string_view units, bool terminate) {
  std::string out;
  for (char16_t u : units) put16(out, out.size(), u);
  if (terminate) put16(out, out.size(), 0);
  return out;
}

// Serialises one node: three 16-bit fields (total length, value length, type), the null-terminated
// key, padding, the value, then the children. Padding is counted from the node's own start, which
// stays valid once nested because a parent pads before it appends each child. For the key
// "Translation" the header and key take 6 + 24 = 30 bytes, padded to 32, and a 4-byte value makes
// the length 36.
std::string version_node(std::u16string_view key, std::string_view value, std::uint16_t value_length,
                         std::uint16_t type, const std::vector<std::string>& children) {
  std::string out(6, '\0');
  out += utf16_bytes(key, true);
  pad4(out);
  out += value;
  for (const std::string& child : children) {
    pad4(out);
    out += child;
  }
  // The length is known only now. It includes the padding between children but none after the last
  // one.
  put16(out, 0, static_cast<std::uint32_t>(out.size()));
  put16(out, 2, value_length);
  put16(out, 4, type);
  return out;
}

std::string string_entry(const VersionString& s) {
  // The default length of a text value counts UTF-16 units with the terminator, not bytes:
  // "Vantora Test" gives 13.
  const auto units = static_cast<std::uint16_t>(s.value.size() + 1);
  return version_node(s.key, utf16_bytes(s.value, true), s.value_length.value_or(units), s.type, {});
}

// Lays out directories breadth first, then the data entries, then the data.
std::string resource_section(const ResourceDir& root, std::uint32_t section_rva) {
  // The list grows while it is walked, hence the index loop. Each directory takes 16 bytes plus 8
  // per entry, so three nested directories of one entry each land at 0, 24 and 48, and their
  // single data entry follows at 72.
  std::vector<const ResourceDir*> dirs{&root};
  std::map<const ResourceDir*, std::uint32_t> dir_at;
  std::uint32_t off = 0;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    dir_at[dirs[i]] = off;
    off += 16 + 8 * static_cast<std::uint32_t>(dirs[i]->entries.size());
    for (const ResourceEntry& e : dirs[i]->entries) {
      if (e.dir) dirs.push_back(e.dir.get());
    }
  }
  std::map<const ResourceEntry*, std::uint32_t> leaf_at, blob_at;
  for (const ResourceDir* d : dirs) {
    for (const ResourceEntry& e : d->entries) {
      // An entry with a raw offset or a subdirectory gets no data entry, even if it also carries
      // data.
      if (e.data && !e.dir && !e.raw_offset) {
        leaf_at[&e] = off;
        off += 16;
      }
    }
  }
  // The map is ordered by entry address, so the blobs may not follow directory order. That is
  // harmless to lookups, since each data entry records where its own blob went.
  for (auto& [e, at] : leaf_at) {
    off = static_cast<std::uint32_t>(align(off, 4));
    blob_at[e] = off;
    off += static_cast<std::uint32_t>(e->data->size());
  }

  std::string out(off, '\0');
  for (const ResourceDir* d : dirs) {
    const std::uint32_t at = dir_at[d];
    std::uint32_t named = 0;
    for (const ResourceEntry& e : d->entries) named += e.named ? 1 : 0;
    // Named entries and ID entries are only counted here; the entries themselves keep the order
    // they were given in.
    put16(out, at + 12, named);
    put16(out, at + 14, static_cast<std::uint32_t>(d->entries.size()) - named);
    for (std::size_t i = 0; i < d->entries.size(); ++i) {
      const ResourceEntry& e = d->entries[i];
      std::uint32_t target = 0;
      // A raw offset is written as it is, before the other cases are considered. The high bit
      // marks a subdirectory, and an entry with no target at all stays 0.
      if (e.raw_offset) target = *e.raw_offset;
      else if (e.dir) target = 0x80000000u | dir_at[e.dir.get()];
      else if (e.data) target = leaf_at[&e];
      put32(out, at + 16 + 8 * i, e.name);
      put32(out, at + 20 + 8 * i, target);
    }
  }
  for (auto& [e, at] : leaf_at) {
    // Data entries hold an RVA, while directory entries hold offsets within the section, so the
    // section's RVA is added here only.
    put32(out, at, e->data_rva.value_or(section_rva + blob_at[e]));
    put32(out, at + 4, e->data_size.value_or(static_cast<std::uint32_t>(e->data->size())));
    put_bytes(out, blob_at[e], *e->data);
  }
  return out;
}

}  // namespace

// An empty text leaves its string out of the table altogether; the numeric versions are stored
// either way.
VersionInfo version_info(std::array<std::uint16_t, 4> file_version, std::array<std::uint16_t, 4> product_version,
                         std::u16string file_text, std::u16string product_text) {
  VersionInfo info;
  info.file_version = file_version;
  info.product_version = product_version;
  VersionStringTable table;
  table.strings.push_back({u"CompanyName", u"Vantora Test"});
  if (!file_text.empty()) table.strings.push_back({u"FileVersion", std::move(file_text)});
  if (!product_text.empty()) table.strings.push_back({u"ProductVersion", std::move(product_text)});
  info.string_tables.push_back(std::move(table));
  return info;
}

// Packs each version into two 32-bit values with the earlier part in the high half: {1, 2, 3, 4}
// becomes 0x00010002 and 0x00030004. The thirteen fields make 52 bytes, the value length
// version_block() passes for the root node.
std::string fixed_file_info(const std::array<std::uint16_t, 4>& fv, const std::array<std::uint16_t, 4>& pv) {
  std::string b;
  put32(b, 0, 0xFEEF04BD);
  put32(b, 4, 0x00010000);
  put32(b, 8, static_cast<std::uint32_t>(fv[0]) << 16 | fv[1]);
  put32(b, 12, static_cast<std::uint32_t>(fv[2]) << 16 | fv[3]);
  put32(b, 16, static_cast<std::uint32_t>(pv[0]) << 16 | pv[1]);
  put32(b, 20, static_cast<std::uint32_t>(pv[2]) << 16 | pv[3]);
  put32(b, 24, 0x3F);
  put32(b, 28, 0);
  put32(b, 32, 0x00040004);
  put32(b, 36, 1);
  put32(b, 40, 0);
  put32(b, 44, 0);
  put32(b, 48, 0);
  return b;
}

// Works from the innermost nodes outwards, because a parent's length can be set only once its
// children are complete.
std::string version_block(const VersionInfo& info) {
  std::vector<std::string> children;
  if (info.with_string_file_info) {
    std::vector<std::string> tables;
    for (const VersionStringTable& t : info.string_tables) {
      std::vector<std::string> strings;
      for (const VersionString& s : t.strings) strings.push_back(string_entry(s));
      tables.push_back(version_node(t.key, {}, 0, 1, strings));
    }
    children.push_back(version_node(u"StringFileInfo", {}, 0, 1, tables));
  }
  if (info.with_var_file_info) {
    std::string translation;
    put16(translation, 0, 0x0409);
    put16(translation, 2, 0x04B0);
    // This value is binary, so its length of 4 counts bytes, unlike the text strings.
    std::string var = version_node(u"Translation", translation, 4, 0, {});
    std::string var_info = version_node(u"VarFileInfo", {}, 0, 1, {var});
    if (info.var_file_info_first) {
      children.insert(children.begin(), var_info);
    } else {
      children.push_back(var_info);
    }
  }
  return version_node(u"VS_VERSION_INFO", fixed_file_info(info.file_version, info.product_version), 52, 0, children);
}

ResourceEntry subdir_entry(std::uint32_t id, ResourceDir dir) {
  ResourceEntry e;
  e.name = id;
  e.dir = std::make_shared<ResourceDir>(std::move(dir));
  return e;
}

ResourceEntry data_entry(std::uint32_t id, std::string bytes) {
  ResourceEntry e;
  e.name = id;
  e.data = std::move(bytes);
  return e;
}

// Nests the three levels of a PE resource tree from the inside out: type 16 holds name 1, which
// holds language 0x409 with the block.
ResourceDir version_resources(std::string block) {
  ResourceDir language{{data_entry(0x409, std::move(block))}};
  ResourceDir name{{subdir_entry(1, std::move(language))}};
  return ResourceDir{{subdir_entry(16, std::move(name))}};
}

PeImage pe_with_version(const VersionInfo& info, bool pe32_plus) {
  PeImage image;
  image.pe32_plus = pe32_plus;
  image.resources = version_resources(version_block(info));
  return image;
}

std::string pe_bytes(const PeImage& img) {
  std::string out;
  put16(out, 0, img.dos_magic);
  put32(out, 60, img.e_lfanew);
  out.resize(std::max<std::size_t>(out.size(), 64), '\0');

  std::vector<PeSection> sections = img.sections_before;
  if (img.with_rsrc) {
    PeSection rsrc;
    rsrc.name = ".rsrc";
    rsrc.virtual_address = img.rsrc_virtual_address;
    rsrc.data = resource_section(img.resources, img.rsrc_virtual_address);
    rsrc.virtual_size = img.rsrc_virtual_size;
    rsrc.raw_size = img.rsrc_raw_size;
    sections.push_back(std::move(rsrc));
  }

  const std::uint16_t opt_size = img.size_of_optional_header.value_or(img.pe32_plus ? 240 : 224);
  const std::size_t opt_at = img.e_lfanew + 24;
  const std::size_t table_at = opt_at + opt_size;
  // Section data starts at the first 512-byte boundary after the section table. With e_lfanew at
  // 128, a 240-byte optional header and one section, the table starts at 392 and ends at 432, so
  // the data goes to 512.
  std::size_t raw_at = align(table_at + 40 * sections.size(), 0x200);

  const std::size_t count_at = img.pe32_plus ? 108 : 92;
  const std::size_t dirs_at = img.pe32_plus ? 112 : 96;
  // Built large enough for all eight directory slots, then cut to opt_size below, so a smaller
  // size override drops the tail fields instead of spilling them into the section table.
  std::string opt(std::max<std::size_t>(dirs_at + 16 * 8, opt_size), '\0');
  put16(opt, 0, img.magic.value_or(img.pe32_plus ? 0x20B : 0x10B));
  put32(opt, count_at, img.number_of_rva_and_sizes);
  const std::uint32_t rsrc_rva = img.with_rsrc ? img.rsrc_virtual_address : 0;
  // Directory slots are 8 bytes each, so offset 16 is the third one, the resource directory.
  put32(opt, dirs_at + 16, img.resource_rva.value_or(rsrc_rva));
  put32(opt, dirs_at + 20, img.resource_size);
  opt.resize(opt_size);

  put32(out, img.e_lfanew, img.signature);
  put16(out, img.e_lfanew + 4, img.pe32_plus ? 0x8664 : 0x14C);
  // An override changes only this count; the table still receives every section.
  put16(out, img.e_lfanew + 6, img.number_of_sections.value_or(static_cast<std::uint16_t>(sections.size())));
  put16(out, img.e_lfanew + 20, opt_size);
  put_bytes(out, opt_at, opt);

  for (std::size_t i = 0; i < sections.size(); ++i) {
    const PeSection& s = sections[i];
    const auto len = static_cast<std::uint32_t>(s.data.size());
    const std::uint32_t raw_offset = s.raw_offset.value_or(static_cast<std::uint32_t>(raw_at));
    const std::size_t at = table_at + 40 * i;
    // The name field is exactly 8 bytes: longer names are cut, and ".rsrc" gets three zeros.
    std::string name = s.name.substr(0, 8);
    name.resize(8, '\0');
    put_bytes(out, at, name);
    // Size overrides affect the header only; the section's data is written in full below.
    put32(out, at + 8, s.virtual_size.value_or(len));
    put32(out, at + 12, s.virtual_address);
    put32(out, at + 16, s.raw_size.value_or(len));
    put32(out, at + 20, raw_offset);
    if (!s.data.empty()) put_bytes(out, raw_offset, s.data);
    // A section with its own offset does not move the cursor. Otherwise 0x210 bytes at 0x200 put
    // the next section at 0x600.
    if (!s.raw_offset) raw_at = align(raw_at + len, 0x200);
  }
  // Done last so the cut can fall anywhere, headers included; a limit beyond the end adds nothing.
  if (img.truncate_at && *img.truncate_at < out.size()) out.resize(*img.truncate_at);
  return out;
}

void write_pe(const std::filesystem::path& path, const PeImage& image) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = pe_bytes(image);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a failed open, since the stream is not checked before the write.
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace vnk::test
