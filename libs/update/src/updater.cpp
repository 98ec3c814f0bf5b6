/*
 * Looks for a newer release, downloads its installer and checks the installer's signature.
 * check_for_release takes the first feed that can be fetched and read, and yields a FoundUpdate
 * that the other two steps use. download_installer only streams bytes into an InstallerFile;
 * verify_installer must follow it, reading that same file back. Failures from the network, the
 * feed, the disk and the signature all leave as UpdateFailure with a kind the caller can tell
 * apart.
 */
#include "vnk/update/updater.hpp"

#include <fmt/format.h>

#include "vnk/update/http.hpp"
#include "vnk/update/minisign.hpp"

namespace vnk::update {
namespace {

// Kinds that need their own answer are mapped one by one; the remaining ones are listed without a
// default, so a compiler can warn when a new kind is added, and they end as Network.
UpdateFailure network_failure(const HttpFailure& f) {
  switch (f.kind) {
    case HttpFailureKind::Refused: return {UpdateFailureKind::InsecureAddress, f.text, f.received};
    case HttpFailureKind::TooLarge: return {UpdateFailureKind::TooLarge, f.text, f.received};
    case HttpFailureKind::Sink: return {UpdateFailureKind::Io, f.text, f.received};
    case HttpFailureKind::Setup:
    case HttpFailureKind::Unsent:
    case HttpFailureKind::Status:
    case HttpFailureKind::Body: break;
  }
  return {UpdateFailureKind::Network, f.text, f.received};
}

HttpRequest request_for(const UpdaterSettings& s, std::string url, std::string accept, std::size_t limit) {
  HttpRequest r;
  r.url = std::move(url);
  r.user_agent = s.user_agent;
  r.headers = {"Accept: " + accept};
  r.timeout = s.timeout;
  r.max_body = limit;
  r.allow_loopback_http = s.allow_http;
  r.ca_file = s.ca_file;
  r.accept_status = [](long status) { return status >= 200 && status <= 299; };
  return r;
}

// Endpoints are asked in order and the first readable feed wins, without comparing versions
// between endpoints. When all fail, just the last failure is returned: a timeout followed by a
// malformed feed is reported as InvalidFeed.
std::expected<UpdateFeed, UpdateFailure> fetch_feed(const UpdaterSettings& s) {
  if (s.endpoints.empty()) return std::unexpected(UpdateFailure{UpdateFailureKind::NoEndpoint, "no update endpoint"});
  UpdateFailure last{UpdateFailureKind::NoEndpoint, "no update endpoint"};
  for (const std::string& endpoint : s.endpoints) {
    auto reply = http_get(request_for(s, endpoint, "application/json", kFeedLimit));
    if (!reply) {
      last = network_failure(reply.error());
      continue;
    }
    auto feed = parse_update_feed(reply->body);
    if (!feed) {
      last = UpdateFailure{UpdateFailureKind::InvalidFeed, fmt::format("the feed cannot be read: {}", feed.error())};
      continue;
    }
    return std::move(*feed);
  }
  return std::unexpected(last);
}

}  // namespace

std::expected<std::string, UpdateFailure> machine_target() {
#if defined(__x86_64__) || defined(_M_X64)
  constexpr std::string_view arch = "x86_64";
#else
  return std::unexpected(UpdateFailure{UpdateFailureKind::UnsupportedArch, "this processor is not supported"});
#endif
#if defined(_WIN32)
  return fmt::format("windows-{}", arch);
#elif defined(__linux__)
  return fmt::format("linux-{}", arch);
#else
  return std::unexpected(UpdateFailure{UpdateFailureKind::UnsupportedOs, "this operating system is not supported"});
#endif
}

std::expected<std::optional<FoundUpdate>, UpdateFailure> check_for_release(const UpdaterSettings& s,
                                                                           const Version& current) {
  // Settled before any request, so an unsupported machine fails without touching the network.
  auto target = machine_target();
  if (!target) return std::unexpected(target.error());
  auto feed = fetch_feed(s);
  if (!feed) return std::unexpected(feed.error());
  // An empty optional means the check worked and nothing newer exists, which is distinct from a
  // failure. Because this precedes the installer lookup, a feed lacking this platform is an error
  // only when its version is newer.
  if (compare_versions(feed->version, current) <= 0) return std::optional<FoundUpdate>();
  auto entry = feed_entry_for(*feed, *target);
  if (!entry)
    return std::unexpected(
        UpdateFailure{UpdateFailureKind::TargetNotFound, fmt::format("the feed has no installer for {}", *target)});
  // The feed's own version text is carried along, as verify_installer hands it to the signature
  // check.
  return std::optional<FoundUpdate>(
      FoundUpdate{version_text(current), feed->version_text, feed->notes, feed->pub_date, std::move(*entry)});
}

std::expected<std::uint64_t, UpdateFailure> download_installer(const UpdaterSettings& s, const FoundUpdate& update,
                                                               InstallerFile& into, const PieceCallback& on_piece) {
  HttpRequest r = request_for(s, update.installer.url, "application/octet-stream", kInstallerLimit);
  std::uint64_t written = 0;
  // An error returned here ends the transfer and comes back as a Sink failure, which
  // network_failure turns into Io. The captured locals stay valid because http_get finishes before
  // this function returns. Pieces appended before a failure are not removed here.
  r.on_data = [&into, &written](std::string_view piece) -> std::expected<void, std::string> {
    if (auto ok = into.append(piece); !ok) return std::unexpected("the installer cannot be written: " + ok.error());
    written += piece.size();
    return {};
  };
  r.on_piece = on_piece;
  auto reply = http_get(r);
  if (!reply) return std::unexpected(network_failure(reply.error()));
  return written;
}

std::expected<void, UpdateFailure> verify_installer(const UpdaterSettings& s, const FoundUpdate& update,
                                                    InstallerFile& installer) {
  std::uint64_t size = 0;
  // Keeps a read error apart from the verifier's own result, which carries only a text and could
  // not tell a disk fault from a bad signature.
  std::optional<std::string> unread;
  auto ok = verify_minisign_pieces(
      s.public_key, update.installer.signature,
      [&](const DataPiece& take) -> std::expected<void, std::string> {
        auto read = installer.read_back([&](std::string_view piece) {
          size += piece.size();
          take(piece);
        });
        if (!read) unread = "the installer cannot be read back: " + read.error();
        return read;
      },
      update.version);
  // Checked before `ok`, otherwise an unreadable file would be reported as a Signature failure.
  if (unread) return std::unexpected(UpdateFailure{UpdateFailureKind::Io, *unread, size});
  if (!ok) return std::unexpected(UpdateFailure{UpdateFailureKind::Signature, ok.error(), size});
  return {};
}

}  // namespace vnk::update
