/*
 * Lists a RAR set without writing any entry and checks that its volumes are complete. list_archive
 * steps back to the first volume and holds an UnrarSession while list_locked gathers the headers
 * into a Scan; if encrypted entries were seen, probe_encrypted_entry reopens the archive to try
 * the password on one of them. The volumes collected by ListingState then go to check_volume_set,
 * which reads the files directly. A password that does not open the archive gives a listing marked
 * encrypted, not an error. rethrow_fault comes before any result code is judged.
 */
#include "rar.hpp"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "name.hpp"
#include "paths.hpp"
#include "texts.hpp"
#include "unrar.hpp"
#include "unrar_api.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/unique_fd.hpp"

namespace vnk::import {
namespace {

using detail::Archive;
using detail::Header;
using detail::is_password_code;

constexpr std::array<std::uint8_t, 7> kRar4Signature = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::array<std::uint8_t, 8> kRar5Signature = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
// Bounds the buffer that check_volume sizes from a length field in the file.
constexpr std::uint64_t kMaxHeaderSize = 2097152;
constexpr std::string_view kModManager = "FIFA Mod Manager.exe";

// "mm/FIFA Mod Manager.exe" or "Main/mm/FIFA Mod Manager.exe", ASCII case ignored.
bool is_mod_manager_path(std::span<const std::string_view> c) {
  if (c.size() == 2) return core::ascii_iequals(c[0], "mm") && core::ascii_iequals(c[1], kModManager);
  if (c.size() == 3)
    return core::ascii_iequals(c[0], "Main") && core::ascii_iequals(c[1], "mm") &&
           core::ascii_iequals(c[2], kModManager);
  return false;
}

bool is_main_folder(std::string_view text) { return core::ascii_iequals(text, "Main"); }

// True when `password` does not open the entry (counted as the listing counts entries);
// stops after the first block of decoded data. The caller holds an UnrarSession.
std::expected<bool, ImportError> probe_encrypted_entry(const fs::path& first_volume, std::string_view name,
                                                       std::uint64_t index, std::string_view password);

std::unexpected<ImportError> missing(const fs::path& volume) {
  return fail(ImportError::missing_part(archive_display_name(volume)));
}

// A regular file or anything else that is not a folder, links followed.
bool names_file(const fs::path& p) {
  std::error_code ec;
  fs::file_status s = fs::status(p, ec);
  return !ec && fs::exists(s) && !fs::is_directory(s);
}

// Safe names with '\' made '/', trailing separators removed, split into components.
std::vector<std::string_view> components_of(std::string& name) {
  // The views returned point into `name`, which is rewritten in place, so the caller must keep
  // that string alive and unchanged while using them.
  for (char& c : name)
    if (c == '\\') c = '/';
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  return core::split(trimmed, '/');
}

// Collects the volumes in the order in which the library announces them, behind the first one,
// which list_locked enters itself.
struct ListingState : detail::CallbackState {
  std::vector<fs::path> volumes;

  int on_message(UINT msg, LPARAM p1, LPARAM p2) {
    if (auto a = answer_common(msg, p1, p2)) return *a;
    if (msg == UCM_CHANGEVOLUMEW && p2 == RAR_VOL_NOTIFY && p1 != 0) {
      const auto* name = reinterpret_cast<const wchar_t*>(p1);
      // The length is counted only up to kVolumeNameUnits, so a name without a terminator is not
      // read past that bound.
      std::size_t n = 0;
      while (n < detail::kVolumeNameUnits && name[n] != 0) ++n;
      fs::path volume = path_from_wide(std::wstring_view(name, n));
      std::string text = core::path_text(volume);
      if (text.empty()) return 0;
      // A volume announced twice is kept once. check_volume_set judges volumes by their position,
      // so a repeat at the end would be taken for the last of the set.
      for (const fs::path& v : volumes)
        if (core::ascii_iequals(core::path_text(v), text)) return 0;
      volumes.push_back(std::move(volume));
    }
    return 0;
  }
};

struct ProbeState : detail::CallbackState {
  bool data_seen = false;

  int on_message(UINT msg, LPARAM p1, LPARAM p2) {
    if (auto a = answer_common(msg, p1, p2)) return *a;
    if (msg == UCM_PROCESSDATA) {
      // One decoded block is all probe_encrypted_entry needs. Returning -1 stops the library, so a
      // large entry is not decoded to its end.
      data_seen = true;
      return -1;
    }
    return 0;
  }
};

struct Candidate {
  std::string name;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
};

// What one pass over the headers gathers besides the listing's own fields.
struct Scan {
  // Index of the entry being scanned. It goes up only after a successful skip, and the probe
  // counts the same way to find its candidate again.
  std::uint64_t entry_index = 0;
  bool encrypted_seen = false;
  std::optional<Candidate> probe_candidate;
  std::optional<Candidate> first_empty_encrypted;
  // First component of the first safe name, in that entry's spelling; later names are compared
  // with it ignoring ASCII case.
  std::optional<std::string> top_folder;
  // Tells a folder from a lone file at the top: "readme.txt" sets top_folder too, but must not
  // become a root folder.
  bool top_has_content = false;
  bool several_tops = false;
  bool mm_at_top = false;
  bool mm_below_top = false;
  bool main_in_main = false;

  void add_entry(const Header& h, const std::string& name, bool solid, RarListing& out);
};

void Scan::add_entry(const Header& h, const std::string& name, bool solid, RarListing& out) {
  const std::uint64_t size = h.unpacked_size();
  const bool folder = h.is_folder();
  if ((h->Flags & RHDF_ENCRYPTED) != 0 && !folder) {
    encrypted_seen = true;
    if (size > 0) {
      // In a solid archive a later entry can only be decoded after those before it, so the first
      // encrypted entry with data is kept. Otherwise the smallest wins: of sizes 900, 40 and 300,
      // the probe gets 40, or 900 when solid.
      if (!probe_candidate || (!solid && size < probe_candidate->size))
        probe_candidate = Candidate{name, entry_index, size};
    } else if (!first_empty_encrypted) {
      first_empty_encrypted = Candidate{name, entry_index, 0};
    }
  } else if ((h->Flags & RHDF_ENCRYPTED) != 0) {
    encrypted_seen = true;
  }

  const bool safe = is_safe_relative_path(name);
  // A link with a safe name is listed as unsafe but still counts towards the top folder below.
  if (!safe || h.is_link()) out.unsafe_entries.push_back(name);

  if (!safe) {
    // An unsafe name has no usable top component. Setting this flag makes settle_top_folder keep
    // the name taken from the archive file.
    several_tops = true;
  } else {
    std::string copy = name;
    std::vector<std::string_view> comps = components_of(copy);
    const bool content = comps.size() > 1 || folder;
    if (!top_folder) {
      top_folder = std::string(comps.front());
      top_has_content = content;
    } else if (core::ascii_iequals(comps.front(), *top_folder)) {
      top_has_content = top_has_content || content;
    } else {
      several_tops = true;
    }
    if (!folder && !h.is_link()) {
      std::span<const std::string_view> all(comps);
      mm_at_top = mm_at_top || is_mod_manager_path(all);
      // The same test with the top folder taken off. "Main/mm/" plus the kModManager name
      // satisfies both tests, and settle_top_folder decides between the two readings.
      if (all.size() >= 2) mm_below_top = mm_below_top || is_mod_manager_path(all.subspan(1));
      if (all.size() == 4 && core::ascii_iequals(all[0], "Main") && core::ascii_iequals(all[1], "Main") &&
          core::ascii_iequals(all[2], "mm") && core::ascii_iequals(all[3], kModManager))
        main_in_main = true;
    }
  }

  if (!folder) {
    // The sum stays at the maximum instead of wrapping, since a wrapped total would make a huge
    // archive look small.
    out.unpacked_size = size > std::numeric_limits<std::uint64_t>::max() - out.unpacked_size
                            ? std::numeric_limits<std::uint64_t>::max()
                            : out.unpacked_size + size;
    out.file_count += 1;
  }
}

// Pack name, root folder and pack verdict from what the pass gathered.
void settle_top_folder(const Scan& scan, const fs::path& first, RarListing& out) {
  out.has_root_folder = false;
  // These values stand when there is no single top folder with content.
  out.pack_name = pack_folder_name(first);
  out.is_pack = scan.mm_at_top;
  if (!scan.top_folder || scan.several_tops || !scan.top_has_content) return;
  const std::string& top = *scan.top_folder;
  // Here "Main" belongs to the pack's own layout, so it is not taken as the root and the pack
  // keeps the archive's name. If the manager also lies under "Main/Main/mm", the outer "Main" is
  // the root and the next branch applies.
  if (is_main_folder(top) && scan.mm_at_top && !scan.main_in_main) {
    out.is_pack = true;
  } else if (is_valid_pack_folder_name(top)) {
    out.has_root_folder = true;
    out.pack_name = top;
    out.is_pack = scan.mm_below_top;
  } else {
    // `top` already passed the path rules as a component, so only the temporary folder's name can
    // arrive here.
    out.unsafe_entries.push_back(top);
  }
}

// Steps that run under unrar_lock: open, the header pass and the password test.
std::expected<RarListing, ImportError> list_locked(const fs::path& first, std::string_view password) {
  const std::string display = archive_display_name(first);
  auto wide = to_wide_path(first);
  if (!wide) return fail(wide.error());

  ListingState state;
  state.password = password;
  state.volumes.push_back(first);
  Archive arc(first, *wide, RAR_OM_LIST, state);
  state.rethrow_fault();
  if (arc.refused()) return fail(*arc.refused());

  RarListing out;
  out.archive = first;
  out.multi_volume = (arc.flags() & ROADF_VOLUME) != 0;
  const int open_code = known_unrar_code(arc.raw_result());
  if (open_code != ERAR_SUCCESS || !arc.opened()) {
    arc.close();
    // A missing volume is looked for before the password and the general code, so the user is told
    // which file is absent.
    if (auto mv = state.take_missing_volume()) return missing(*mv);
    // Without a working password nothing can be read from the headers. The listing then carries
    // only the volumes, a name, the edition and the encrypted mark, with no entries counted.
    if (state.password_refused || is_password_code(open_code)) {
      out.volumes = std::move(state.volumes);
      out.pack_name = pack_folder_name(first);
      out.game = edition_from_name(out.pack_name);
      out.encrypted = true;
      return out;
    }
    return fail(import_error_from_unrar(open_code, arc.raw_result(), display, first));
  }
  // A later volume can open without error, but a listing begun there would lack the entries before
  // it.
  if ((arc.flags() & ROADF_VOLUME) != 0 && (arc.flags() & ROADF_FIRSTVOLUME) == 0)
    return fail(ImportError::missing_part(texts::first_volume_not_first(display)));

  const bool solid = (arc.flags() & ROADF_SOLID) != 0;
  Scan scan;
  Header header;
  bool password_end = false;
  for (;;) {
    const int code = known_unrar_code(header.read(arc));
    state.rethrow_fault();
    if (auto mv = state.take_missing_volume()) return missing(*mv);
    if (code == ERAR_END_ARCHIVE) break;
    // An earlier password refusal is not blamed for ERAR_EOPEN; that code falls through to the
    // damage report.
    if (is_password_code(code) || (code != ERAR_SUCCESS && code != ERAR_EOPEN && state.password_refused)) {
      password_end = true;
      break;
    }
    if (code != ERAR_SUCCESS) return fail(ImportError::damaged(display));

    const std::string name = header.name();
    scan.add_entry(header, name, solid, out);

    // The library needs each header followed by a process call before the next read. The skip can
    // itself move on to another volume, so a missing one is tested for again here.
    const int skip = known_unrar_code(arc.process(RAR_SKIP));
    state.rethrow_fault();
    if (auto mv = state.take_missing_volume()) return missing(*mv);
    if (skip == ERAR_SUCCESS) {
      ++scan.entry_index;
      continue;
    }
    if (is_password_code(skip) || state.password_refused) {
      password_end = true;
      break;
    }
    return fail(ImportError::damaged(name));
  }
  // Closed before the probe below opens the same archive a second time.
  arc.close();
  out.volumes = std::move(state.volumes);

  if (password_end) {
    out.encrypted = true;
  } else if (scan.encrypted_seen) {
    // An entry with data is preferred, because decoded data settles the question early; an empty
    // one serves only when there is no other. If only folders were encrypted, there is nothing to
    // probe.
    const std::optional<Candidate>& c = scan.probe_candidate ? scan.probe_candidate : scan.first_empty_encrypted;
    if (c) {
      auto refused = probe_encrypted_entry(first, c->name, c->index, password);
      if (!refused) {
        // Damage met by the probe may come from a volume cut short, so an error from the volume
        // check takes precedence.
        if (refused.error().kind == ImportErrorKind::Damaged) {
          if (auto set = check_volume_set(out.volumes); !set) return fail(set.error());
        }
        return fail(refused.error());
      }
      out.encrypted = *refused;
    }
  }
  settle_top_folder(scan, first, out);
  out.game = edition_from_name(out.pack_name);
  return out;
}

}  // namespace

std::expected<RarListing, ImportError> list_archive(const fs::path& path, std::string_view password) {
  if (!detail::metadata_readable(path)) return fail(ImportError::rar_not_found(path));
  auto first = find_first_volume(path);
  if (!first) return fail(first.error());

  // The lambda limits the session to the library work; the volume checks below read the files on
  // their own and run after it has ended.
  std::expected<RarListing, ImportError> result = [&] {
    UnrarSession session;
    return list_locked(*first, password);
  }();

  // An encrypted listing may have stopped early, so the last volume it saw need not be the last of
  // the set.
  if (result && !result->encrypted) {
    if (auto set = check_volume_set(result->volumes); !set) result = fail(set.error());
  }
  if (!result && result.error().kind == ImportErrorKind::Damaged) {
    // Checked as if it were the whole set: when the first volume is cut short, or says that more
    // volumes follow, damage is reported as an incomplete archive instead.
    auto last = check_volume(*first, true);
    if (!last && last.error().kind == ImportErrorKind::Incomplete) return fail(ImportError::incomplete());
  }
  return result;
}

std::expected<fs::path, ImportError> find_first_volume(const fs::path& path) {
  const fs::path file = path.filename();
  const std::optional<std::string> exact = file.empty() ? std::nullopt : core::exact_path_text(file);
  if (!exact) return path;
  const std::string& name = *exact;
  const fs::path folder = path.parent_path();

  if (auto part = split_part_name(name)) {
    std::uint64_t number = 0;
    const char* end = part->digits.data() + part->digits.size();
    auto [ptr, err] = std::from_chars(part->digits.data(), end, number);
    // Numbers 0 and 1 already mean the first volume. Digits too long for 64 bits also leave the
    // path as given.
    if (err != std::errc() || ptr != end || number <= 1) return path;
    auto named = [&](std::string_view digits) {
      return folder / core::path_from_utf8(fmt::format("{}.part{}.rar", part->stem, digits));
    };
    // The same number of digits is tried first: "Pack.part03.rar" looks for "Pack.part01.rar".
    // Other widths follow, and an error names this first choice.
    const fs::path wanted = named(std::string(part->digits.size() - 1, '0') + "1");
    if (names_file(wanted)) return wanted;
    for (std::string_view digits : {"1", "01", "001", "0001"})
      if (names_file(named(digits))) return named(digits);
    return fail(ImportError::missing_part(core::path_text(wanted.filename())));
  }

  const std::size_t dot = name.rfind('.');
  // Old-style volumes such as "Pack.r00" lead back to "Pack.rar". At least two digits must follow
  // the 'r', so ".rar" itself does not match.
  if (dot != std::string::npos && dot + 1 < name.size() && (name[dot + 1] == 'r' || name[dot + 1] == 'R')) {
    std::string_view rest = std::string_view(name).substr(dot + 2);
    bool digits = rest.size() >= 2;
    for (char c : rest) digits = digits && core::is_ascii_digit(c);
    if (digits) {
      fs::path wanted = folder / file.stem();
      wanted += ".rar";
      if (names_file(wanted)) return wanted;
      return fail(ImportError::missing_part(core::path_text(wanted.filename())));
    }
  }
  return path;
}

// Walks the RAR5 blocks of one volume. True means the end block was reached and agrees with
// `last`; false means the volume cannot be walked, being RAR4 or having encrypted headers, and
// says nothing about completeness. A volume cut short is an error.
std::expected<bool, ImportError> check_volume(const fs::path& path, bool last) {
  const std::string shown = core::path_text(path);
  auto fd = core::open_regular_file(path);
  if (!fd) return fail(ImportError::io(texts::rar_not_opened(shown), core::os_error_text(fd.error())));
  // fdopen takes over the descriptor only on success, so `fd` releases it after the test below.
  // Earlier it could leak on failure; without the release it would be closed twice.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd->get(), "rb"), &std::fclose);
  if (!file)
    return fail(ImportError::io(texts::rar_not_opened(shown), core::os_error_text(errno)));
  (void)fd->release();
  const long long file_size = core::fd_file_size(::fileno(file.get()));
  if (file_size < 0)
    return fail(ImportError::io(texts::size_unread(shown), core::os_error_text(errno)));
  const auto size = static_cast<std::uint64_t>(file_size);
  if (size < kRar4Signature.size()) return fail(ImportError::incomplete());

  std::array<std::uint8_t, 8> sig{};
  const std::size_t got = std::fread(sig.data(), 1, sig.size(), file.get());
  if (got < sig.size() && std::ferror(file.get()))
    return fail(ImportError::io(texts::signature_unread(shown), core::os_error_text(errno)));
  if (got < kRar4Signature.size()) return fail(ImportError::incomplete());
  if (std::memcmp(sig.data(), kRar4Signature.data(), kRar4Signature.size()) == 0) return false;
  if (got < sig.size() || sig != kRar5Signature) return fail(ImportError::incomplete());

  std::vector<std::uint8_t> body;
  body.reserve(256);
  std::uint64_t p = sig.size();
  for (;;) {
    if (p + 7 > size) return fail(ImportError::incomplete());
    if (::fseeko(file.get(), static_cast<off_t>(p), SEEK_SET) != 0)
      return fail(ImportError::io(texts::kRar5SeekFailed, core::os_error_text(errno)));
    // Four bytes of CRC32 leave three for the size field. A size that needs more bytes makes
    // read_vint run out, and the volume counts as incomplete.
    std::array<std::uint8_t, 7> head{};
    if (std::fread(head.data(), 1, head.size(), file.get()) != head.size()) return fail(ImportError::incomplete());
    std::size_t pos = 4;  // after the header's CRC32, which is not verified
    auto header_size = read_vint(head, pos);
    if (!header_size || *header_size == 0 || *header_size > kMaxHeaderSize) return fail(ImportError::incomplete());
    // The size counts from the byte after its own field. For a block at 8 with a one-byte size of
    // 10, `b` is 13 and `e` is 23; with 100 bytes of data the next block starts at 123.
    const std::uint64_t b = p + pos;
    const std::uint64_t e = b + *header_size;
    if (e > size) return fail(ImportError::incomplete());
    if (::fseeko(file.get(), static_cast<off_t>(b), SEEK_SET) != 0)
      return fail(ImportError::io(texts::kRar5HeaderSeekFailed, core::os_error_text(errno)));
    body.resize(*header_size);
    if (std::fread(body.data(), 1, body.size(), file.get()) != body.size()) return fail(ImportError::incomplete());

    std::size_t q = 0;
    auto type = read_vint(body, q);
    if (!type) return fail(ImportError::incomplete());
    if (*type == 4) return false;  // archive encryption header: nothing further is readable
    auto flags = read_vint(body, q);
    if (!flags) return fail(ImportError::incomplete());
    if ((*flags & 0x0001) != 0) {
      // Read mainly to move `q` on to the data size, which follows it.
      auto extra = read_vint(body, q);
      if (!extra || *extra >= *header_size) return fail(ImportError::incomplete());
    }
    std::uint64_t data_size = 0;
    if ((*flags & 0x0002) != 0) {
      auto d = read_vint(body, q);
      if (!d) return fail(ImportError::incomplete());
      data_size = *d;
    }
    // The first test keeps e + data_size from wrapping around, which would let a huge size pass
    // the second.
    if (data_size > std::numeric_limits<std::uint64_t>::max() - e || e + data_size > size)
      return fail(ImportError::incomplete());
    if (*type == 5) {
      auto end_flags = read_vint(body, q);
      if (!end_flags) return fail(ImportError::incomplete());
      const bool more_volumes = (*end_flags & 0x0001) != 0;
      // Equal values contradict each other: either the last volume announces another, or an
      // earlier one says that none follows.
      if (more_volumes == last) return fail(ImportError::incomplete());
      return true;
    }
    // The header size is at least 1, so `p` grows on every turn and the walk must end.
    p = e + data_size;
  }
}

std::expected<void, ImportError> check_volume_set(std::span<const fs::path> volumes) {
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    auto walked = check_volume(volumes[i], i + 1 == volumes.size());
    if (!walked) return fail(walked.error());
    // A volume that cannot be walked ends the check with success, and those after it are not
    // looked at.
    if (!*walked) break;
  }
  return {};
}

namespace {

std::expected<bool, ImportError> probe_encrypted_entry(const fs::path& first_volume, std::string_view name,
                                                       std::uint64_t index, std::string_view password) {
  const std::string display = archive_display_name(first_volume);
  auto wide = to_wide_path(first_volume);
  if (!wide) return fail(wide.error());

  ProbeState state;
  state.password = password;
  // Opened for extraction because testing an entry needs its data, which list mode does not
  // decode.
  Archive arc(first_volume, *wide, RAR_OM_EXTRACT, state);
  state.rethrow_fault();
  if (arc.refused()) return fail(*arc.refused());
  const int open_code = known_unrar_code(arc.raw_result());
  if (open_code != ERAR_SUCCESS || !arc.opened()) {
    arc.close();
    if (auto mv = state.take_missing_volume()) return missing(*mv);
    if (state.password_refused || is_password_code(open_code)) return true;
    return fail(import_error_from_unrar(open_code, arc.raw_result(), display, first_volume));
  }

  // A failed skip or test: a password refusal, a missing volume, or damage at the candidate.
  auto after_failure = [&](int code) -> std::expected<bool, ImportError> {
    if (auto mv = state.take_missing_volume()) return missing(*mv);
    if (is_password_code(code) || state.password_refused) return true;
    return fail(ImportError::damaged(std::string(name)));
  };

  Header header;
  for (std::uint64_t i = 0;;) {
    const int code = known_unrar_code(header.read(arc));
    state.rethrow_fault();
    if (auto mv = state.take_missing_volume()) return missing(*mv);
    if (code == ERAR_END_ARCHIVE) return fail(ImportError::damaged(std::string(name)));
    if (is_password_code(code)) return true;
    if (code != ERAR_SUCCESS) {
      if (state.password_refused) return true;
      return fail(ImportError::damaged(display));
    }
    // The rest of an entry begun in an earlier volume is skipped without being counted, so that
    // `i` matches the listing's index. With index 2, two entries are skipped and the third is
    // tested.
    const bool continuation = (header->Flags & RHDF_SPLITBEFORE) != 0;
    if (continuation || i < index) {
      const int skip = known_unrar_code(arc.process(RAR_SKIP));
      state.rethrow_fault();
      if (skip != ERAR_SUCCESS) return after_failure(skip);
      if (!continuation) ++i;
      continue;
    }
    const int tested = known_unrar_code(arc.process(RAR_TEST));
    state.rethrow_fault();
    // Tested before the result code, because the -1 from on_message makes the library report a
    // failure although data was decoded.
    if (state.data_seen) return false;
    // An empty entry yields no data, so here the result code alone shows that the password was
    // accepted.
    if (tested == ERAR_SUCCESS && !state.missing_volume) return false;
    return after_failure(tested);
  }
}

}  // namespace

// Reads seven bits per byte, lowest group first, until a byte without the top bit: 0x85 0x01 gives
// 5 + 128 = 133. `pos` ends after the last byte read, even on failure.
std::optional<std::uint64_t> read_vint(std::span<const std::uint8_t> bytes, std::size_t& pos) {
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos >= bytes.size()) return std::nullopt;
    const std::uint8_t b = bytes[pos++];
    // Nine bytes fill 63 bits, so the tenth has room for a single bit.
    if (i == 9 && b > 1) return std::nullopt;
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return value;
  }
  return std::nullopt;
}

std::string archive_display_name(const fs::path& path) {
  const fs::path file = path.filename();
  // A path that ends in a separator has no file name, so the whole path is shown.
  if (file.empty()) return core::path_text(path);
  return core::exact_path_text(file).value_or(core::path_text(path));
}

}  // namespace vnk::import
