/*
 * Runs SelfUpdater from end to end against a loopback HTTPS server, with a test certificate
 * authority, a generated signing key and a temporary folder. The fixture serves two routes: a
 * manifest that each test sets, and one fixed package. A test publishes a version through offer()
 * or writes manifest_ itself, builds a SelfUpdater with updater(), and then calls check(),
 * download() and install() in that order, because each step needs the result of the one before.
 * Results are judged by the returned error and by what lies on disk afterwards.
 */
#include "desktop/lib/self_update.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "desktop/lib/testing/ustar_writer.hpp"
#include "desktop/lib/update_package.hpp"
#include "fakes/loopback_https_server.hpp"
#include "fakes/minisign_key.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::desktop {
namespace {

// The program entry carries mode 0755 because an install needs an executable file under the
// program's name. The second file sits in a subfolder, so the install has to create that folder.
// Each entry takes a 512-byte header and one 512-byte content block, and the end adds 1024 bytes:
// 3072 in all.
const std::string kPackage = testing::UstarWriter()
                                 .file("tavoro", "the new program", 0755)
                                 .file("share/help.html", "help")
                                 .finish();

class SelfUpdateTest : public ::testing::Test {
 protected:
  // folder_ is declared before authority_, so the folder exists when the authority is created in
  // it. Routes are added before the server starts.
  SelfUpdateTest()
      : authority_(fakes::TestAuthority::create(folder_.path())),
        key_(fakes::MinisignKey::generate()),
        server_(authority_) {
    server_.routes().Get(std::string(kUpdateManifestPath),
                         [this](const httplib::Request&, httplib::Response& response) {
                           // Reads manifest_ at each request, so a test can change the offer while
                           // the server runs.
                           response.set_content(manifest_, "application/json");
                         });
    server_.routes().Get("/desktop/package.tar.gz",
                         [](const httplib::Request&, httplib::Response& response) {
                           response.set_content(std::string(kPackage), "application/octet-stream");
                         });
    server_.start();
  }

  // An empty url or signature means the good default, so a test passes just the part it wants to
  // spoil. The signature travels base64-encoded inside the manifest.
  void offer(std::string_view version, std::string url = {}, std::string signature = {}) {
    if (url.empty()) url = server_.origin() + "/desktop/package.tar.gz";
    if (signature.empty()) signature = key_.sign(kPackage);
    nlohmann::ordered_json json{
        {"version", version},
        {"notes", "Faster reports"},
        {"pub_date", "2026-12-01T09:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", url}, {"signature", fakes::base64_encode(signature)}}}}}};
    manifest_ = json.dump();
  }

  // The running version is 0.3.0, which makes 0.4.0 an update. The default executable lies in a
  // "program" folder that the fixture does not create; a test that installs there creates it
  // first.
  SelfUpdater updater(std::size_t max_package_bytes = kMaxPackageBytes,
                      std::optional<std::filesystem::path> executable = std::nullopt) {
    return SelfUpdater(SelfUpdateSettings{
        .download_service = server_.origin(),
        .public_key = key_.public_key_setting(),
        .test_ca_file = authority_.ca_cert.string(),
        .running_version = *screens::parse_version("0.3.0"),
        .local_data = folder_.path() / "local",
        .executable =
            executable ? executable : std::optional(folder_.path() / "program" / "tavoro"),
        .max_package_bytes = max_package_bytes,
    });
  }

  std::filesystem::path staged(std::string_view version) const {
    return folder_.path() / "local" / kUpdatesFolder / version / kStagedPackageName;
  }

  fakes::TempDir folder_;
  fakes::TestAuthority authority_;
  fakes::MinisignKey key_;
  fakes::LoopbackHttpsServer server_;
  std::string manifest_;
};

TEST_F(SelfUpdateTest, ANewerVersionIsDownloadedVerifiedAndStaged) {
  offer("0.4.0");
  SelfUpdater self = updater();
  const auto update = self.check();
  // The outer value says that the check worked, the inner one that it found an update.
  ASSERT_TRUE(update.has_value());
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ(screens::version_text((*update)->version), "0.4.0");
  EXPECT_EQ((*update)->notes, "Faster reports");
  const auto path = self.download();
  ASSERT_TRUE(path.has_value()) << path.error().message;
  EXPECT_EQ(*path, staged("0.4.0"));
  std::ifstream in(*path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kPackage);
  // The staged file is still an archive, so it must not be executable.
  const auto perms = std::filesystem::status(*path).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST_F(SelfUpdateTest, TheSameOrAnOlderVersionIsNoUpdate) {
  // The versions are equal, older, and a pre-release, which ranks below its own release:
  // 0.3.0-rc.1 comes before 0.3.0. After such a check there is nothing to fetch, so download()
  // answers as if no check had been made.
  for (std::string_view version : {"0.3.0", "0.2.9", "0.3.0-rc.1"}) {
    offer(version);
    SelfUpdater self = updater();
    const auto update = self.check();
    ASSERT_TRUE(update.has_value()) << version;
    EXPECT_FALSE(update->has_value()) << version;
    EXPECT_EQ(self.download().error().message, kUpdateNotChecked);
  }
}

TEST_F(SelfUpdateTest, ABadSignatureIsRefusedAndNothingIsStaged) {
  const auto other = fakes::MinisignKey::generate();
  // In turn: the right key over other bytes, a different key that bears the right key's id, and
  // the right key with the legacy algorithm. check() still succeeds for each, since the signature
  // is judged at download.
  for (const std::string& signature :
       {key_.sign("another package"), other.with_key_id_of(key_).sign(kPackage),
        key_.sign(kPackage, fakes::SignatureAlgorithm::Legacy)}) {
    offer("0.4.0", {}, signature);
    SelfUpdater self = updater();
    ASSERT_TRUE(self.check().has_value());
    const auto path = self.download();
    ASSERT_FALSE(path.has_value());
    EXPECT_EQ(path.error().message, kUpdateSignatureInvalid);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "local" / kUpdatesFolder));
  }
}

TEST_F(SelfUpdateTest, HostileManifestsAreRefused) {
  const std::string port = std::to_string(server_.port());
  // The cases vary the scheme, the host name, the port, the whole host and the user part. All must
  // fail in check(), before a download is tried.
  for (const std::string& url : std::vector<std::string>{
           "http://127.0.0.1:" + port + "/desktop/package.tar.gz",
           "https://localhost:" + port + "/desktop/package.tar.gz",
           "https://127.0.0.1:1/desktop/package.tar.gz", "https://evil.example/package.tar.gz",
           "https://user@127.0.0.1:" + port + "/desktop/package.tar.gz"}) {
    offer("0.4.0", url);
    const auto update = updater().check();
    ASSERT_FALSE(update.has_value()) << url;
    EXPECT_EQ(update.error().message, kUpdateManifestInvalid);
  }
  // These texts bypass offer(): one is not JSON, one has a "v" before its version, and one lists
  // no linux-x86_64 package.
  for (std::string text : {"not json", R"({"version":"v0.4.0","platforms":{}})",
                           R"({"version":"0.4.0","platforms":{"windows-x86_64":{}}})"}) {
    manifest_ = text;
    EXPECT_FALSE(updater().check().has_value()) << text;
  }
}

TEST_F(SelfUpdateTest, AnOversizePackageIsRefused) {
  offer("0.4.0");
  // The limit is one byte under the package size, 3071 against 3072, so this is the smallest
  // excess.
  SelfUpdater self = updater(kPackage.size() - 1);
  ASSERT_TRUE(self.check().has_value());
  const auto path = self.download();
  ASSERT_FALSE(path.has_value());
  EXPECT_EQ(path.error().code, DesktopErrorCode::TooLarge);
  EXPECT_FALSE(std::filesystem::exists(staged("0.4.0")));
}

TEST_F(SelfUpdateTest, TheDownloadedProgramIsInstalledOverThePerUserFolder) {
  const auto program = folder_.path() / "program";
  std::filesystem::create_directories(program);
  std::ofstream(program / "tavoro") << "the old program";
  offer("0.4.0");
  SelfUpdater self = updater();
  // Installing before a download must fail and leave the updater usable for the steps that follow.
  EXPECT_EQ(self.install().error().message, kUpdateNotDownloaded);
  ASSERT_TRUE(self.check().has_value());
  ASSERT_TRUE(self.download().has_value());
  const auto installed = self.install();
  ASSERT_TRUE(installed.has_value()) << installed.error().message;
  std::ifstream in(program / "tavoro", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the new program");
  EXPECT_TRUE(std::filesystem::exists(program / "share" / "help.html"));
}

TEST_F(SelfUpdateTest, AnInstallIsRefusedWhereItCannotOrMustNotReplaceTheProgram) {
  offer("0.4.0");
  {
    // No folder this user may write: a program installed for every user.
    SelfUpdater self = updater(kMaxPackageBytes, folder_.path() / "elsewhere" / "tavoro");
    ASSERT_TRUE(self.check().has_value());
    ASSERT_TRUE(self.download().has_value());
    EXPECT_EQ(self.install().error().message, kInstallUnavailable);
  }
  {
    // The staged package changed after its download: it is no longer the publisher's.
    std::filesystem::create_directories(folder_.path() / "program");
    SelfUpdater self = updater();
    ASSERT_TRUE(self.check().has_value());
    const auto path = self.download();
    ASSERT_TRUE(path.has_value());
    // The temporary stream closes at the end of the statement, so the added bytes are on disk
    // before install() reads the package. The expected error shows that install() verifies the
    // signature again.
    std::ofstream(*path, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(self.install().error().message, kUpdateSignatureInvalid);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "program" / "tavoro"));
  }
}

}  // namespace
}  // namespace tavoro::desktop
