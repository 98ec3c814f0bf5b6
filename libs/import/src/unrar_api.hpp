// Private glue over the UnRAR library's public API: the archive handle, the header record and
// the callback parts that the listing, the password test and the extraction share.
#pragma once

#include <cstring>
#include <filesystem>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif
#include <unrar/dll.hpp>

#include "error.hpp"

namespace vnk::import::detail {

inline constexpr std::size_t kNameUnits = 1024;
inline constexpr std::size_t kLinkUnits = 1024;
inline constexpr std::size_t kVolumeNameUnits = 2048;

// The library's answer for an archive that needs a password or was given a wrong one.
inline bool is_password_code(int code) { return code == ERAR_MISSING_PASSWORD || code == ERAR_BAD_PASSWORD; }

// The path's metadata can be read, links followed.
inline bool metadata_readable(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  return !ec;
}

// What every callback of one library pass records. The library calls back synchronously on
// the thread that made the call; a fault is kept here and raised again after the call.
struct CallbackState {
  std::string_view password;
  std::optional<std::wstring> missing_volume;
  bool password_supplied = false;
  bool password_refused = false;
  std::exception_ptr fault;

  // Answers the password requests and the request for an absent volume; other messages
  // give nothing.
  std::optional<int> answer_common(UINT msg, LPARAM p1, LPARAM p2);
  std::optional<fs::path> take_missing_volume();
  void rethrow_fault();
};

// Calls State::on_message, keeping any fault away from the library.
template <class State>
int CALLBACK callback(UINT msg, LPARAM user, LPARAM p1, LPARAM p2) {
  if (user == 0) return 0;
  auto* state = reinterpret_cast<State*>(user);
  try {
    return state->on_message(msg, p1, p2);
  } catch (...) {
    state->fault = std::current_exception();
    return -1;
  }
}

// The library opens volume files by name and waits on whatever it opens, holding the lock all
// the while: so only regular files are handed to it. The error for the first volume, none
// when it is a regular file.
std::optional<ImportError> unreadable_first_volume(const fs::path& first);
// The same for every further volume the library may open once the archive at `first` is open
// with `open_flags`: each next volume name, as long as a file of that name exists.
std::optional<ImportError> unreadable_later_volume(const fs::path& first, unsigned open_flags);

// An archive opened through RAROpenArchiveEx; closed when destroyed. An archive whose volume
// files are not all regular files is not opened (or closed again) and names the refusal.
class Archive {
 public:
  template <class State>
  Archive(const fs::path& first, const std::wstring& wide_path, unsigned mode, State& state) {
    refused_ = unreadable_first_volume(first);
    if (refused_) {
      raw_result_ = ERAR_EOPEN;
      return;
    }
    RAROpenArchiveDataEx data;
    std::memset(&data, 0, sizeof data);
    data.ArcNameW = const_cast<wchar_t*>(wide_path.c_str());
    data.OpenMode = mode;
    data.Callback = &callback<State>;
    data.UserData = reinterpret_cast<LPARAM>(&state);
    handle_ = RAROpenArchiveEx(&data);
    raw_result_ = static_cast<int>(data.OpenResult);
    flags_ = data.Flags;
    if (handle_ != nullptr && (refused_ = unreadable_later_volume(first, flags_))) close();
  }
  ~Archive() { close(); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  void close() {
    if (handle_ != nullptr) RARCloseArchive(handle_);
    handle_ = nullptr;
  }
  bool opened() const { return handle_ != nullptr; }
  const std::optional<ImportError>& refused() const { return refused_; }
  int raw_result() const { return raw_result_; }
  unsigned flags() const { return flags_; }
  HANDLE handle() const { return handle_; }
  int process(int operation) { return RARProcessFileW(handle_, operation, nullptr, nullptr); }

 private:
  HANDLE handle_ = nullptr;
  int raw_result_ = 0;
  unsigned flags_ = 0;
  std::optional<ImportError> refused_;
};

// One entry header, zeroed before every read, with its link-target buffer.
class Header {
 public:
  Header() : data_(std::make_unique<RARHeaderDataEx>()), link_(std::make_unique<wchar_t[]>(kLinkUnits)) {}
  int read(Archive& archive) {
    std::memset(data_.get(), 0, sizeof(RARHeaderDataEx));
    std::memset(link_.get(), 0, kLinkUnits * sizeof(wchar_t));
    data_->RedirName = link_.get();
    data_->RedirNameSize = kLinkUnits;
    return RARReadHeaderEx(archive.handle(), data_.get());
  }
  const RARHeaderDataEx& operator*() const { return *data_; }
  const RARHeaderDataEx* operator->() const { return data_.get(); }
  std::string name() const;
  std::uint64_t unpacked_size() const {
    return static_cast<std::uint64_t>(data_->UnpSize) | (static_cast<std::uint64_t>(data_->UnpSizeHigh) << 32);
  }
  bool is_folder() const { return (data_->Flags & RHDF_DIRECTORY) != 0; }
  bool is_link() const { return data_->RedirType != 0; }

 private:
  std::unique_ptr<RARHeaderDataEx> data_;
  std::unique_ptr<wchar_t[]> link_;
};

}  // namespace vnk::import::detail
