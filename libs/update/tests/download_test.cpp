// The installer's download: streamed into its private file as it arrives, and its signature
// checked by reading that file back.
#include <gtest/gtest.h>

#include "support/rar_fixtures.hpp"
#include "support/update_site.hpp"
#include "vnk/core/files.hpp"
#include "vnk/update/updater.hpp"

using namespace vnk;

namespace {

// Member order matters: the certificates and the key are written into the scratch directory, and
// the site needs the certificates. Destruction runs the other way, so the site goes before the
// directory does.
struct Download {
  test::ScratchDir dir;
  test::TestCertificates certs = test::make_test_certificates(dir / "tls");
  test::MinisignKey key = test::make_minisign_key(dir / "keys");
  test::TestSite site{certs};
  update::UpdaterSettings settings;

  Download() {
    settings.public_key = key.public_b64;
    settings.ca_file = certs.ca_file.string();
    settings.user_agent = "Vantora-Test";
  }
  // The installer on the site, in pieces and without a length, and what announces it.
  update::FoundUpdate publish(const std::string& bytes, bool legacy_signature, const std::string& version = "0.2.0") {
    // The signature is made from this file on disk, so the bytes have to be written before
    // minisign_signature runs.
    const auto file = dir / "signed.exe";
    EXPECT_TRUE(core::write_file(file, bytes));
    test::SiteAnswer answer{200, bytes};
    answer.with_length = false;
    // A body of 300000 bytes at 16384 a piece goes out as 19 chunks, the last one short.
    answer.piece = 16384;
    site.put("/setup.exe", answer);
    return update::FoundUpdate{"0.1.0", version, std::nullopt, std::nullopt,
                               update::FeedEntry{site.origin() + "/setup.exe",
                                                 test::minisign_signature(key, file, "version:" + version, legacy_signature)}};
  }
};

std::string content_of(update::InstallerFile& file) {
  std::string out;
  EXPECT_TRUE(file.read_back([&](std::string_view piece) { out += piece; }));
  return out;
}

TEST(DownloadInstaller, StreamedIntoItsFileAndCheckedFromIt) {
  Download d;
  const std::string bytes = test::noise(300000, 5);
  // Both signature forms go through the same path; the failure message labels the legacy one Ed
  // and the other ED.
  for (bool legacy : {false, true}) {
    const update::FoundUpdate found = d.publish(bytes, legacy);
    auto file = update::InstallerFile::create(d.dir.path(), found.version);
    ASSERT_TRUE(file) << file.error();
    // Every piece is in the file by the time it is reported.
    std::uint64_t reported = 0;
    std::size_t pieces = 0, in_file = 0;
    auto written = update::download_installer(d.settings, found, *file, [&](std::size_t piece, std::optional<std::uint64_t>) {
      reported += piece;
      ++pieces;
      // Adds one when the file already holds all bytes reported so far. A piece reported before it
      // was written would leave this count below `pieces`.
      in_file += content_of(*file).size() == reported;
    });
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(*written, bytes.size());
    // With a single piece the check on the file's growth would show nothing about streaming.
    EXPECT_GT(pieces, 1u);
    EXPECT_EQ(in_file, pieces);
    EXPECT_EQ(content_of(*file), bytes);
    auto verified = update::verify_installer(d.settings, found, *file);
    EXPECT_TRUE(verified) << (verified ? "" : verified.error().text) << (legacy ? " (Ed)" : " (ED)");
  }
}

TEST(DownloadInstaller, ASignatureOfOtherBytesOrAnotherVersionFailsTheCheck) {
  Download d;
  const std::string bytes = test::noise(100000, 6);
  for (bool legacy : {false, true}) {
    // Signed for other bytes: the file on the site differs from what was signed.
    update::FoundUpdate found = d.publish(bytes, legacy);
    std::string other = bytes;
    // Flips one bit at an index inside the 100000 bytes, so the length stays the same and only the
    // content differs.
    other[77777] ^= 1;
    // Replaces the answer after publish has signed the original bytes, which leaves `found` with a
    // signature for other content.
    d.site.put("/setup.exe", {200, other});
    auto file = update::InstallerFile::create(d.dir.path(), found.version);
    ASSERT_TRUE(file);
    // The download is expected to succeed even with altered bytes, because checking them is left
    // to verify_installer. It also runs without a progress callback.
    ASSERT_TRUE(update::download_installer(d.settings, found, *file, nullptr));
    auto verified = update::verify_installer(d.settings, found, *file);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().kind, update::UpdateFailureKind::Signature);

    // The right bytes announced as another version.
    found = d.publish(bytes, legacy, "0.2.0");
    // The signature was made for 0.2.0 and the bytes match it, so the version is the only thing
    // left that can fail the check.
    found.version = "0.2.1";
    auto second = update::InstallerFile::create(d.dir.path(), found.version);
    ASSERT_TRUE(second);
    ASSERT_TRUE(update::download_installer(d.settings, found, *second, nullptr));
    auto wrong = update::verify_installer(d.settings, found, *second);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind, update::UpdateFailureKind::Signature);
  }
}

}  // namespace
