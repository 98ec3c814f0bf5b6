#include <atomic>
#include <filesystem>

#include "program/app.hpp"
#include "program/app_state.hpp"
#include "program/commands.hpp"
#include "program/events.hpp"
#include "update/update.hpp"
#include "program/error_log.hpp"
#include "vnk/launch/env.hpp"
#include "vnk/update/updater.hpp"
#include "vnk/core/files.hpp"

namespace vnk::app {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::milliseconds kProgressInterval{80};
constexpr std::string_view kTooLargeText = "bộ cài đặt lớn hơn 512 MiB.";

// One install at a time, for the whole process.
std::atomic<bool> g_install_running{false};

// Clears the install flag on every way out of a call that took it.
struct InstallClaim {
  ~InstallClaim() { g_install_running.store(false); }
};

Answer refuse(std::string_view text) { return std::unexpected(std::string(text)); }

std::string installer_start_text(const platform::StartFailure& failure) {
  if (failure.kind == platform::StartFailure::Kind::ElevationRefused) return std::string(kInstallerElevationRefusedText);
  return "Không cài đặt được bản cập nhật: " + launch::start_failure_text(failure);
}

// The download into the installer's private file, with its progress events, and the check of
// its signature read back from that file; the failure's text.
std::expected<void, std::string> download_verified(App& app, const update::UpdaterSettings& settings,
                                                   const update::FoundUpdate& found, update::InstallerFile& file) {
  const platform::Clock& clock = app.services.machine->clock;
  DownloadProgress progress(clock.steady_now());
  auto body = update::download_installer(settings, found, file, [&](std::size_t piece, std::optional<std::uint64_t> length) {
    if (auto e = progress.piece(piece, length, clock.steady_now())) emit_update_progress(app.shell, e->downloaded, e->total);
  });
  if (!body) return std::unexpected(install_error_text(body.error().kind, body.error().text));
  const DownloadProgress::Event last = progress.finish();
  emit_update_progress(app.shell, last.downloaded, last.total);
  if (auto ok = update::verify_installer(settings, found, file); !ok)
    return std::unexpected(install_error_text(ok.error().kind, ok.error().text));
  return {};
}

}  // namespace

DownloadProgress::DownloadProgress(steady_clock::time_point start) : last_(start - std::chrono::seconds(1)) {}

std::optional<DownloadProgress::Event> DownloadProgress::piece(std::size_t size, std::optional<std::uint64_t> announced,
                                                               steady_clock::time_point now) {
  downloaded_ += size;
  if (announced) total_ = announced;
  const bool complete = total_ && downloaded_ >= *total_;
  if (!complete && now - last_ < kProgressInterval) return std::nullopt;
  last_ = now;
  return Event{downloaded_, total_};
}

DownloadProgress::Event DownloadProgress::finish() const { return Event{downloaded_, total_.value_or(downloaded_)}; }

std::string install_error_text(update::UpdateFailureKind kind, std::string_view updater_text) {
  using K = update::UpdateFailureKind;
  if (kind == K::Signature) return std::string(kBadSignatureText);
  if (kind == K::Network) return std::string(kDownloadFailedText);
  if (kind == K::TooLarge) return "Không tải được bản cập nhật: " + std::string(kTooLargeText);
  return "Không tải được bản cập nhật: " + std::string(updater_text);
}

Answer cmd_install_update(App& app, const core::Json&) {
  if (app.state.import_running.load()) return refuse(kInstallDuringImportText);
  if (g_install_running.exchange(true)) return refuse(kInstallRunningText);
  InstallClaim claim;

  const update::UpdaterSettings settings = updater_settings(app, std::chrono::milliseconds(0), std::nullopt);
  auto found = update::check_for_release(settings, running_version());
  if (!found) return std::unexpected(update_error_text(found.error().kind));
  if (!*found) return refuse(kAlreadyNewestText);

  // The installer goes straight into its private file as it arrives; the file is dropped on
  // every way out but the installation.
  auto installer = update::InstallerFile::create(std::filesystem::temp_directory_path(), (*found)->version);
  if (!installer) return std::unexpected("Không tải được bản cập nhật: " + installer.error());
  if (auto ok = download_verified(app, settings, **found, *installer); !ok) return std::unexpected(ok.error());
  // An import that started during the download wins: nothing is installed.
  if (app.state.import_running.load()) return refuse(kInstallDuringImportText);

  auto file = installer->keep();
  if (!file) return std::unexpected("Không cài đặt được bản cập nhật: " + file.error());
  platform::ProcessStartRequest start{.program = *file, .args = {"/" + settings.install_mode}, .working_dir = file->parent_path()};
  auto started = platform::start_process(*app.services.process_starts, start);
  if (!started) return std::unexpected(installer_start_text(started.error()));
  // The guard goes only now: a start that failed leaves this instance as it was.
  app.exit_cleanup();
  // The program starts again once the installer has ended, from a copy outside its folder; this
  // instance ends now, so that the installer can replace its file.
  auto waits = app.services.relauncher->after(*started, file->parent_path());
  if (!waits) {
    log_error_line(app.state.folders, "Không hẹn được lần mở lại sau khi cài đặt: " + waits.error());
    app.shell.request_exit(0);
  } else if (*waits) {
    app.shell.request_exit(0);
  } else {
    app.shell.restart();
  }
  return answer_null();
}

}  // namespace vnk::app
