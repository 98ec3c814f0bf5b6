#include "unrar_api.hpp"

#include <algorithm>

#include "vnk/import/unrar.hpp"

namespace vnk::import::detail {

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
