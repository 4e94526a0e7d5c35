/*
 * Checks that an update package is read strictly and that installing it over a program folder
 * either completes or leaves the old files. The reading tests build archive bytes in memory and
 * hand them to read_update_package. The installing tests go through the UpdateInstall fixture,
 * which sets up a small program folder on disk, and compare file contents after the call as well
 * as the returned status. Entries hold views into the package's bytes, so the package string has
 * to stay alive while its entries are in use.
 */
#include "desktop/lib/update_package.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/lib/testing/ustar_writer.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::desktop {
namespace {

using testing::UstarWriter;

// Reads in binary mode so the bytes come back unchanged. A file that cannot be opened gives an
// empty string, which fails a comparison with any non-empty text.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of the statement, so the text is written out before
// the next line runs. The parent folder must already exist.
void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The third entry passes "share" separately from "icon.png", as the header's prefix field, so the
// reader has to join the two with "/". The folder's trailing slash is expected to be gone from its
// path.
TEST(UpdatePackage, FilesAndFoldersAreReadInOrderWithTheirExecutableBit) {
  const std::string package = UstarWriter()
                                  .file("tavoro", "#!program", 0755)
                                  .folder("share/")
                                  .entry("icon.png", "png", '0', 0644, "share")
                                  .finish();
  // The package needs a name of its own: the content checked below is a view into it and would
  // dangle had a temporary been passed.
  const auto entries = read_update_package(package);
  ASSERT_TRUE(entries.has_value()) << entries.error().message;
  ASSERT_EQ(entries->size(), 3U);
  EXPECT_EQ((*entries)[0].path, "tavoro");
  EXPECT_TRUE((*entries)[0].executable);
  EXPECT_EQ((*entries)[0].content, "#!program");
  EXPECT_EQ((*entries)[1].path, "share");
  EXPECT_TRUE((*entries)[1].folder);
  EXPECT_EQ((*entries)[2].path, "share/icon.png");
  EXPECT_FALSE((*entries)[2].executable);
}

TEST(UpdatePackage, AnythingThatCouldReachOutsideTheFolderOrIsDamagedIsRefused) {
  std::string bad_checksum = UstarWriter().file("tavoro", "x", 0755).finish();
  // Changes the first byte of the name after the checksum was computed: 't' is 116 and 'T' is 84,
  // so the header now sums to 32 less than it records.
  bad_checksum[0] = 'T';
  // One header block of 512 bytes and one padded content block make 1,024 bytes, followed by the
  // end marker. Cutting at 600 stops inside the content block; cutting at 1,024 keeps the whole
  // file but loses the end marker.
  const std::string whole = UstarWriter().file("tavoro", "program", 0755).finish();
  for (const auto& [why, package] : std::vector<std::pair<std::string, std::string>>{
           {"absolute", UstarWriter().file("/usr/bin/tavoro", "x").finish()},
           {"parent", UstarWriter().file("../tavoro", "x").finish()},
           {"parent inside", UstarWriter().file("share/../../x", "x").finish()},
           {"parent in the prefix", UstarWriter().entry("x", "x", '0', 0644, "..").finish()},
           {"empty part", UstarWriter().file("share//x", "x").finish()},
           {"symbolic link", UstarWriter().entry("tavoro", {}, '2', 0777).finish()},
           {"hard link", UstarWriter().entry("tavoro", {}, '1', 0777).finish()},
           {"device", UstarWriter().entry("tty", {}, '3', 0600).finish()},
           {"named twice", UstarWriter().file("tavoro", "a").file("tavoro", "b").finish()},
           {"checksum", bad_checksum},
           {"cut short", whole.substr(0, 600)},
           {"no end", whole.substr(0, 1024)},
           {"nothing in it", std::string(1024, '\0')},
           {"not an archive", "tavoro 0.4.0"},
       }) {
    const auto entries = read_update_package(package);
    // Stops at the first package that is accepted, since the next line reads error(), which needs
    // a failed result.
    ASSERT_FALSE(entries.has_value()) << why;
    EXPECT_EQ(entries.error().message, kPackageUnreadable) << why;
  }
}

class UpdateInstall : public ::testing::Test {
 protected:
  UpdateInstall() {
    // Creates program_ on the way to "share", so the writes below find both folders.
    std::filesystem::create_directories(program_ / "share");
    write_file(program_ / "tavoro", "old program");
    write_file(program_ / "share" / "icon.png", "old icon");
    write_file(program_ / "notes.txt", "the user's own file");
  }
  // Keeps a copy of the package in the fixture, because the returned entries view its bytes and
  // the caller's string is often a temporary. A package that cannot be read records a test failure
  // and gives no entries.
  std::vector<PackageEntry> entries(const std::string& package) {
    packages_.push_back(package);
    auto read = read_update_package(packages_.back());
    EXPECT_TRUE(read.has_value());
    return read ? *read : std::vector<PackageEntry>{};
  }

  // Declared before program_, whose initializer calls folder_.path(); members are initialized in
  // declaration order.
  fakes::TempDir folder_;
  std::filesystem::path program_ = folder_.path() / "program";
  std::vector<std::string> packages_;
};

TEST_F(UpdateInstall, ThePackageReplacesTheProgramsFilesAndLeavesTheRest) {
  const auto status = install_update_package(entries(UstarWriter()
                                                         .file("tavoro", "new program", 0755)
                                                         .file("share/icon.png", "new icon")
                                                         .file("share/new/help.html", "help")
                                                         .finish()),
                                             program_, "tavoro");
  ASSERT_TRUE(status.has_value()) << status.error().message;
  EXPECT_EQ(read_file(program_ / "tavoro"), "new program");
  EXPECT_EQ(read_file(program_ / "share" / "icon.png"), "new icon");
  // "share/new" is not in the starting folder, so the install has to create it.
  EXPECT_EQ(read_file(program_ / "share" / "new" / "help.html"), "help");
  EXPECT_EQ(read_file(program_ / "notes.txt"), "the user's own file");
  // The old file was written without an executable bit, so finding one here shows that it came
  // from the package's mode 0755.
  const auto perms = std::filesystem::status(program_ / "tavoro").permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
  EXPECT_FALSE(std::filesystem::exists(program_ / ".tavoro-update")) << "nothing left behind";
}

TEST_F(UpdateInstall, AFailureHalfWayPutsBackEveryFileItReplaced) {
  // The third file cannot take its place: a folder of the user's stands there.
  std::filesystem::create_directories(program_ / "share" / "blocked");
  // A rename cannot put a regular file over a folder, so "share/blocked" fails while the two
  // entries before it are valid replacements.
  const auto status = install_update_package(entries(UstarWriter()
                                                         .file("tavoro", "new program", 0755)
                                                         .file("share/icon.png", "new icon")
                                                         .file("share/blocked", "a file")
                                                         .finish()),
                                             program_, "tavoro");
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message, kInstallFailed);
  // The status alone would not reveal a half-finished install, so the old contents are compared
  // too.
  EXPECT_EQ(read_file(program_ / "tavoro"), "old program");
  EXPECT_EQ(read_file(program_ / "share" / "icon.png"), "old icon");
  EXPECT_TRUE(std::filesystem::is_directory(program_ / "share" / "blocked"));
  EXPECT_FALSE(std::filesystem::exists(program_ / ".tavoro-update"));
}

// The first package lacks the program and the second carries it without the executable bit. The
// third has a valid program but also a path under ".tavoro-update", the name the tests above
// expect to be gone after an install.
TEST_F(UpdateInstall, APackageWithoutTheProgramIsRefusedBeforeAnythingChanges) {
  for (const std::string& package :
       {UstarWriter().file("share/icon.png", "new icon").finish(),
        UstarWriter().file("tavoro", "not executable").finish(),
        UstarWriter().file("tavoro", "x", 0755).file(".tavoro-update/x", "y").finish()}) {
    const auto status = install_update_package(entries(package), program_, "tavoro");
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(read_file(program_ / "tavoro"), "old program");
    EXPECT_EQ(read_file(program_ / "share" / "icon.png"), "old icon");
  }
}

}  // namespace
}  // namespace tavoro::desktop
