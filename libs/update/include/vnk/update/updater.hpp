// The self-updater: asks the update feed for a newer version, downloads the installer for this
// machine and verifies its signature, and lays a verified installer out for its start.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vnk/update/feed.hpp"
#include "vnk/update/semver.hpp"

namespace vnk::update {

// The most an installer may hold.
inline constexpr std::size_t kInstallerLimit = 512u << 20;

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // feed addresses, tried in turn
  std::string public_key;              // base64 minisign public key
  std::string install_mode = "passive";
  bool allow_http = false;             // plain http to 127.0.0.1
  std::chrono::milliseconds timeout{0};  // per request; 0: none
  std::optional<std::string> ca_file;    // a further trust anchor (tests)
  std::string user_agent;
};

enum class UpdateFailureKind {
  UnsupportedArch,
  UnsupportedOs,
  TargetNotFound,  // the feed has no installer for this machine's target
  NoEndpoint,
  Network,         // connection, TLS, time-out, body, a status outside 2xx
  InvalidFeed,     // not a feed document, or its version is no semantic version
  InsecureAddress,
  Signature,
  TooLarge,
  Io,
};

struct UpdateFailure {
  UpdateFailureKind kind;
  std::string text;            // the updater's own description
  std::uint64_t received = 0;  // installer bytes received before the failure
};

struct FoundUpdate {
  std::string current;  // the running version
  std::string version;  // the announced one, as the feed wrote it
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  FeedEntry installer;  // for this machine's target
};

// The feed's target name of this machine ("linux-x86_64", "windows-x86_64"), or the failure
// of a machine the updater does not serve.
std::expected<std::string, UpdateFailure> machine_target();

// Reads the feed: none when the announced version is not higher than `current`.
std::expected<std::optional<FoundUpdate>, UpdateFailure> check_for_release(const UpdaterSettings& settings,
                                                                           const Version& current);

// The installer's private file, written as the download arrives and read back for its check:
// "Vantora_<version>_setup.exe" in a new folder under `parent` that only its owner may reach
// (created exclusively, the file created new inside it, so nothing already there is written
// through). The file and its folder are removed when the object goes, unless kept.
class InstallerFile {
 public:
  static std::expected<InstallerFile, std::string> create(const std::filesystem::path& parent,
                                                          std::string_view version);
  InstallerFile(InstallerFile&&) noexcept;
  InstallerFile& operator=(InstallerFile&&) noexcept;
  ~InstallerFile();

  const std::filesystem::path& path() const;
  // Appends bytes; the system's text on failure.
  std::expected<void, std::string> append(std::string_view bytes);
  // Hands the file's content, from its start, to `take` in pieces of a bounded size.
  std::expected<void, std::string> read_back(const std::function<void(std::string_view)>& take);
  // Writes the file through to the disk and closes it; it and its folder stay. Answers its path.
  std::expected<std::filesystem::path, std::string> keep();

 private:
  struct Impl;
  explicit InstallerFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Downloads the installer (Accept: application/octet-stream, at most kInstallerLimit bytes)
// into `into` as it arrives, reporting every piece with the announced length. Answers the
// number of bytes written, not yet verified; memory stays bounded whatever the size.
using PieceCallback = std::function<void(std::size_t piece, std::optional<std::uint64_t> length)>;
std::expected<std::uint64_t, UpdateFailure> download_installer(const UpdaterSettings& settings,
                                                               const FoundUpdate& update, InstallerFile& into,
                                                               const PieceCallback& on_piece);
// Verifies the downloaded installer's signature, reading it back from its file, with the
// settings' key and the announced version.
std::expected<void, UpdateFailure> verify_installer(const UpdaterSettings& settings, const FoundUpdate& update,
                                                    InstallerFile& installer);

}  // namespace vnk::update
