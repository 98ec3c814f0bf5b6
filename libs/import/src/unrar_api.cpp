#include "unrar_api.hpp"

#include <algorithm>
#include <cerrno>

#include "name.hpp"
#include "texts.hpp"
#include "unrar.hpp"
#include "vnk/core/fd_io.hpp"
#include "vnk/core/files.hpp"

namespace vnk::import::detail {
namespace {

// More volumes than any set is made of; the walk over the names ends here at the latest.
constexpr int kMostVolumes = 100000;

bool names_something(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

}  // namespace

std::optional<ImportError> unreadable_first_volume(const fs::path& first) {
  auto fd = core::open_regular_file(first);
  // A missing file is the library's to report, as it reports it.
  if (fd || fd.error() == ENOENT) return std::nullopt;
  return ImportError::io(texts::rar_not_opened(core::path_text(first)), core::os_error_text(fd.error()));
}

std::optional<ImportError> unreadable_later_volume(const fs::path& first, unsigned open_flags) {
  if ((open_flags & ROADF_VOLUME) == 0) return std::nullopt;
  const bool old_numbering = (open_flags & ROADF_NEWNUMBERING) == 0;
  fs::path volume = first;
  for (int i = 0; i < kMostVolumes; ++i) {
    fs::path next = next_volume_name(volume, old_numbering);
    // The library tries the old-style name of a new-style volume when the new one is missing.
    if (!names_something(next) && !old_numbering) next = next_volume_name(volume, true);
    if (!names_something(next)) return std::nullopt;
    if (auto refused = unreadable_first_volume(next)) return refused;
    volume = std::move(next);
  }
  return std::nullopt;
}

std::optional<int> CallbackState::answer_common(UINT msg, LPARAM p1, LPARAM p2) {
  switch (msg) {
    case UCM_NEEDPASSWORD:
      password_refused = true;
      return -1;
    case UCM_NEEDPASSWORDW:
      return supply_archive_password(password_supplied, password_refused, reinterpret_cast<wchar_t*>(p1),
                                     static_cast<long>(p2), password);
    case UCM_CHANGEVOLUMEW:
      if (p2 == RAR_VOL_ASK && p1 != 0) {
        const auto* name = reinterpret_cast<const wchar_t*>(p1);
        std::size_t n = 0;
        while (n < kVolumeNameUnits && name[n] != 0) ++n;
        missing_volume = std::wstring(name, n);
        return -1;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<fs::path> CallbackState::take_missing_volume() {
  if (!missing_volume) return std::nullopt;
  fs::path p = path_from_wide(*missing_volume);
  missing_volume.reset();
  return p;
}

void CallbackState::rethrow_fault() {
  if (fault) {
    std::exception_ptr f = fault;
    fault = nullptr;
    std::rethrow_exception(f);
  }
}

std::string Header::name() const {
  std::string name = wide_text(data_->FileNameW, kNameUnits);
#ifdef _WIN32
  // The Windows library hands names back with '\\' for the archive's '/'.
  std::replace(name.begin(), name.end(), '\\', '/');
#endif
  return name;
}

}  // namespace vnk::import::detail
