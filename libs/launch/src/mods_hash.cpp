/*
 * Checks mods whose file names carry a hash tag against their content, both in the pack and in the
 * library, and mends one side from the other. verify_mod_hashes lists the tagged mods and hands
 * them to check_tagged_mods, which gathers each mod's parts, hashes them and compares the result
 * with the tag. A good library copy replaces a bad pack copy, and a bad library copy that is a
 * separate file set is deleted for the sync to load again. A marker file with the pack code is
 * written after a successful check, and later runs stop when they find it.
 */
#include "mods_util.hpp"
#include "mods_hash.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fmt/format.h>

#include "env_queries.hpp"
#include "mod_library.hpp"
#include "texts.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"
#include "vnk/core/sha256.hpp"
#include "vnk/core/text.hpp"
#include "vnk/launch/env.hpp"

namespace vnk::launch {

namespace {

using core::is_file;
using core::is_dir;
using detail::join;

bool is_lower_hex_digit(char c) { return core::is_ascii_digit(c) || (c >= 'a' && c <= 'f'); }

// Feeds the whole file to the digest; the error is the system's text.
std::expected<void, std::string> hash_file(const fs::path& path, core::Sha256& digest, std::vector<char>& buf) {
  // The digest is not finished here, so calling this for several files in turn hashes them as one
  // stream.
  auto fd = core::open_regular_file(path);
  if (!fd) return std::unexpected(core::os_error_text(fd.error()));
  core::advise_sequential(fd->get());
  return detail::read_blocks(fd->release(), buf, UINT64_MAX,
                             [&digest](const char* data, std::size_t n) { digest.update(data, n); });
}

// Fine and StoreCleaned let the marker be written and end as Done; Failed ends as a warning and
// Broken as an error.
enum class HashOutcome { Fine, Failed, Broken, StoreCleaned };

struct HashCheckRun {
  HashOutcome outcome = HashOutcome::Fine;
  std::string message;
  // Kept apart from the outcome because a run can delete library copies and then fail or find a
  // broken mod; the caller must reload the library in those cases too.
  bool store_deleted = false;
};

// Checks every tagged mod; the first read, delete or copy error ends the run.
HashCheckRun check_tagged_mods(const fs::path& own, const fs::path& library, const std::vector<TaggedMod>& mods,
                           const platform::Links& links) {
  HashCheckRun run;
  std::vector<std::string> broken, repaired, store_deleted;
  const bool library_is_dir = is_dir(library);
  // Ends the run early but still reports deletions already made, so the library copies lost so far
  // can be loaded again.
  auto stop = [&](std::string message) {
    run.outcome = HashOutcome::Failed;
    run.message = std::move(message);
    run.store_deleted = !store_deleted.empty();
    return run;
  };
  for (const TaggedMod& m : mods) {
    auto pack_parts = mod_parts(own, m.name);
    if (!pack_parts) {
      broken.push_back(m.name);
      continue;
    }
    std::optional<std::vector<fs::path>> store_parts;
    if (library_is_dir) store_parts = mod_parts(library, m.name);
    // Counts as shared only when both sides have equally many parts and each pair is one file on
    // disk. One hash then speaks for both sides.
    bool shared = store_parts && store_parts->size() == pack_parts->size();
    for (std::size_t i = 0; shared && i < pack_parts->size(); ++i)
      shared = is_hard_link_of(links, (*pack_parts)[i], (*store_parts)[i]);

    auto pack_tag = mod_hash_tag(*pack_parts);
    if (!pack_tag) return stop(texts::hash_pack_read_failed(m.name, pack_tag.error()));
    const bool pack_good = *pack_tag == m.tag;
    // There is no separate library copy to restore from or to delete, so a wrong pack hash can
    // only be reported as broken.
    if (shared || !store_parts) {
      if (!pack_good) broken.push_back(m.name);
      continue;
    }
    auto store_tag = mod_hash_tag(*store_parts);
    if (!store_tag) return stop(texts::hash_store_read_failed(m.name, store_tag.error()));
    const bool store_good = *store_tag == m.tag;
    if (store_good && !pack_good) {
      // All old parts go before any copying, so the copies become new files instead of being
      // written into existing ones that may have other hard links. It also clears parts the
      // library copy does not have.
      for (const fs::path& part : *pack_parts) {
        if (auto gone = remove_file_forced(part); !gone)
          return stop(texts::hash_pack_copy_not_removed(core::path_text(part), gone.error()));
      }
      for (const fs::path& part : *store_parts) {
        std::error_code ec;
        fs::copy_file(part, own / part.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) return stop(texts::hash_pack_copy_not_restored(core::path_text(part), core::os_error_text(ec)));
      }
      bool good_now = false;
      // The parts are listed and hashed anew, so a mod counts as repaired only after the files now
      // in the pack match the tag.
      if (auto again = mod_parts(own, m.name)) {
        auto tag = mod_hash_tag(*again);
        good_now = tag && *tag == m.tag;
      }
      if (good_now) {
        repaired.push_back(m.name);
      } else {
        broken.push_back(m.name);
      }
    } else if (!store_good) {
      // A bad library copy is deleted even when the pack copy is bad too; the mod is then also
      // listed as broken.
      for (const fs::path& part : *store_parts) {
        if (auto gone = remove_file_forced(part); !gone)
          return stop(texts::hash_store_copy_not_removed(core::path_text(part), gone.error()));
      }
      store_deleted.push_back(m.name);
      if (!pack_good) broken.push_back(m.name);
    }
  }
  run.store_deleted = !store_deleted.empty();
  // One broken mod decides the outcome, whatever was repaired or deleted besides, and its message
  // lists only the broken mods.
  if (!broken.empty()) {
    run.outcome = HashOutcome::Broken;
    run.message = texts::hash_broken_mods(join(broken, "\n  - "), core::path_text(own));
    return run;
  }
  std::string message = texts::hash_all_good(mods.size());
  if (!repaired.empty()) message += texts::hash_pack_copies_restored(repaired.size(), join(repaired, ", "));
  if (!store_deleted.empty())
    message += texts::hash_store_copies_removed(store_deleted.size(), join(store_deleted, ", "));
  run.message = std::move(message);
  run.outcome = store_deleted.empty() ? HashOutcome::Fine : HashOutcome::StoreCleaned;
  return run;
}

}  // namespace

// The shortest match is `[0a1b2c3d].fifamod` with 18 characters: the bracket at 0, the tag at 1 to
// 8, the closing bracket at 9 and the extension from 10. Counting from the end lets any text stand
// before the bracket. The tag is returned in lower case, as mod_hash_tag writes it.
std::optional<std::string> tag_from_mod_name(std::string_view name) {
  const std::string lower = core::ascii_lower(name);
  const std::size_t n = lower.size();
  if (n < 18 || !lower.ends_with(".fifamod")) return std::nullopt;
  if (lower[n - 9] != ']' || lower[n - 18] != '[') return std::nullopt;
  std::string tag = lower.substr(n - 17, 8);
  if (!std::all_of(tag.begin(), tag.end(), is_lower_hex_digit)) return std::nullopt;
  return tag;
}

std::vector<TaggedMod> list_tagged_mods(const fs::path& folder) {
  std::vector<TaggedMod> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (!fs::is_regular_file(it->path(), type_ec) || type_ec) continue;
    // The name is later turned back into a path by mod_parts, so an entry without an exact text
    // form is left out.
    auto exact = core::exact_path_text(it->path().filename());
    if (!exact) continue;
    std::string name = std::move(*exact);
    auto tag = tag_from_mod_name(name);
    if (tag) out.push_back({std::move(name), std::move(*tag), it->path()});
  }
  std::sort(out.begin(), out.end(), [](const TaggedMod& a, const TaggedMod& b) { return a.name < b.name; });
  return out;
}

std::optional<std::vector<fs::path>> mod_parts(const fs::path& folder, std::string_view name) {
  const fs::path first = folder / core::path_from_utf8(name);
  if (!is_file(first)) return std::nullopt;
  std::vector<fs::path> parts = {first};
  // Parts are `a.fifamod`, `a.fifamod.1`, `a.fifamod.2` and so on. The first gap ends the list, so
  // a `.3` without a `.2` is not seen.
  for (unsigned i = 1;; ++i) {
    fs::path next = folder / core::path_from_utf8(fmt::format("{}.{}", name, i));
    if (!is_file(next)) break;
    parts.push_back(std::move(next));
  }
  return parts;
}

// Hashes the parts in the given order as one stream and keeps the first four digest bytes as eight
// lower-case hex digits, the length of the tag in a file name.
std::expected<std::string, std::string> mod_hash_tag(const std::vector<fs::path>& parts) {
  auto d = core::Sha256::start();
  if (!d) return std::unexpected(d.error());
  std::vector<char> buf(kHashBlockBytes);
  for (const fs::path& p : parts) {
    if (auto r = hash_file(p, *d, buf); !r) return std::unexpected(r.error());
  }
  const core::Sha256Digest digest = d->finish();
  return fmt::format("{:02x}{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2], digest[3]);
}

std::uint64_t total_size(const std::vector<fs::path>& parts) {
  std::uint64_t sum = 0;
  for (const fs::path& p : parts) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    // A part whose size cannot be read adds nothing; the sum feeds only the dry run's estimate.
    if (!ec) sum += n;
  }
  return sum;
}

StepOutcome verify_mod_hashes(const PackInfo& pack, const fs::path& library, const std::optional<ModLibrary>& found,
                              bool dry_run, const platform::Machine& machine, std::vector<std::string>& warnings) {
  if (!pack.pack_id) return {StepStatus::Skipped, texts::kHashNoPackCode};
  const fs::path marker = pack.mm_dir / "da_kiem_ma_bam.txt";

  // A dry run goes through the same early exits but hashes nothing and writes nothing; it reports
  // the mod count and the size in GiB, so 1610612736 bytes give 1.5.
  if (dry_run) {
    const fs::path own = pack.mm_dir / "mod_cua_bo" / core::path_from_utf8(*pack.pack_id);
    if (!is_dir(own)) return {StepStatus::Skipped, texts::kHashNoModsFolder};
    if (read_pack_code(marker) == *pack.pack_id)
      return {StepStatus::Skipped, texts::hash_checked_before(*pack.pack_id)};
    const auto mods = list_tagged_mods(own);
    if (mods.empty()) return {StepStatus::Skipped, texts::kHashDryRunNoTaggedMods};
    std::uint64_t bytes = 0;
    for (const TaggedMod& m : mods)
      if (auto parts = mod_parts(own, m.name)) bytes += total_size(*parts);
    return {StepStatus::Done,
            texts::hash_dry_run(mods.size(), static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0))};
  }

  const std::string code(core::trim(*pack.pack_id));
  if (code.empty()) return {StepStatus::Done, texts::kHashEmptyPackCode};
  const fs::path own = pack.mm_dir / "mod_cua_bo" / core::path_from_utf8(code);
  if (!is_dir(own)) return {StepStatus::Done, texts::kHashNoModsFolder};
  if (read_pack_code(marker) == code) return {StepStatus::Done, texts::hash_checked_before(code)};
  const auto mods = list_tagged_mods(own);
  if (mods.empty()) return {StepStatus::Done, texts::kHashNoTaggedMods};

  HashCheckRun run = check_tagged_mods(own, library, mods, machine.links);
  // The marker makes later runs skip the check, so it is held back after a failure or a broken mod
  // and those are checked again. Deleted library copies do not hold it back, because the pack's
  // own copies matched by then.
  if (run.outcome != HashOutcome::Failed && run.outcome != HashOutcome::Broken) {
    if (auto w = core::write_file(marker, code + "\r\n"); !w) {
      run.outcome = HashOutcome::Failed;
      run.message = texts::hash_marker_not_written(w.error());
    }
  }
  // Library copies deleted by the check are loaded again from the pack in this run, whatever
  // the outcome, so no mod stays missing from the library.
  if (run.outcome == HashOutcome::Broken || run.store_deleted) {
    // A dry run has returned long before, so this sync is a real one. Only its warnings are passed
    // on; its own detail text is dropped.
    ModSyncResult again = sync_mod_library(pack, found, false, machine);
    warnings.insert(warnings.end(), again.warnings.begin(), again.warnings.end());
  }
  switch (run.outcome) {
    case HashOutcome::Fine:
    case HashOutcome::StoreCleaned:
      return {StepStatus::Done, std::move(run.message)};
    case HashOutcome::Failed: {
      std::string detail = texts::hash_check_failed(run.message);
      warnings.push_back(detail);
      return {StepStatus::Warn, std::move(detail)};
    }
    case HashOutcome::Broken:
      break;
  }
  // The warning is copied before the same message is moved into the result.
  warnings.push_back(run.message);
  return {StepStatus::Error, std::move(run.message)};
}

}  // namespace vnk::launch
