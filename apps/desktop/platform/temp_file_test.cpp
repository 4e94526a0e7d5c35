/*
 * Drives TempFile against a real folder and judges it by what is left on disk afterwards. Where
 * the outcome depends on dropping the object, the TempFile sits in an inner block, so its
 * destructor has already run when the folder is inspected. Tests about name clashes pass a
 * ScriptedRandom, which makes the drawn names predictable enough to occupy them beforehand.
 */
#include "desktop/platform/temp_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "desktop/platform/testing/scripted_random.hpp"
#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::platform {
namespace {

using testing::ScriptedRandom;
using testing::TempFolder;

// The span views the text's own storage without copying it, so the text must outlive the span; the
// string literals used here do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(TempFile, IsUniquelyNamedInItsFolderAndGoneWhenDropped) {
  TempFolder folder;
  std::filesystem::path path;
  {
    auto temp = TempFile::create_in(folder.path());
    ASSERT_TRUE(temp);
    path = temp->path();
    EXPECT_EQ(path.parent_path(), folder.path());
    const std::string name = path.filename().string();
    // Ten is the 4 characters of the prefix plus 6 random ones. The size is tested first, so
    // begin() + 4 stays within the name. The lambda takes unsigned char because isalnum is
    // undefined for negative values.
    EXPECT_TRUE(name.size() == 10 && name.starts_with(".tmp") &&
                std::all_of(name.begin() + 4, name.end(),
                            [](unsigned char c) { return std::isalnum(c) != 0; }))
        << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(folder.names().empty());
}

TEST(TempFile, PersistReplacesTheTargetWholeAndKeepsItsPermissions) {
  TempFolder folder;
  folder.write("report.json", "old content");
  ::chmod((folder / "report.json").c_str(), 0600);
  {
    auto temp = TempFile::create_in(folder.path());
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->write_all(bytes_of("new")));
    ASSERT_TRUE(temp->sync());
    ASSERT_TRUE(temp->persist(folder / "report.json"));
  }
  EXPECT_EQ(folder.read("report.json"), "new");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"report.json"});
  struct stat st {};
  ASSERT_EQ(::stat((folder / "report.json").c_str(), &st), 0);
  // Under a common umask of 022 a new file would have 0666 & ~022 = 0644, so 0600 here comes from
  // the replaced file's mode, which persist() copies before the rename.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TempFile, ATakenNameIsDrawnAgainAndNeverOpenedThroughALink) {
  TempFolder folder;
  // Bytes 0 draw ".tmpAAAAAA", bytes 1 ".tmpBBBBBB".
  ScriptedRandom random{{0}, {1}};
  // The link dangles: an open that followed it would create "elsewhere". O_EXCL refuses the taken
  // name instead, and the second draw is used.
  std::filesystem::create_symlink(folder / "elsewhere", folder / ".tmpAAAAAA");
  auto temp = TempFile::create_in(folder.path(), random);
  ASSERT_TRUE(temp);
  EXPECT_EQ(temp->path().filename(), ".tmpBBBBBB");
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

TEST(TempFile, CreationFailsWhenEveryNameIsTakenOrTheFolderIsMissing) {
  TempFolder folder;
  folder.write(".tmpAAAAAA", "");
  // The single block repeats, so all 32 attempts draw the same taken name and the last error is
  // returned.
  ScriptedRandom always_a{{0}};
  const auto taken = TempFile::create_in(folder.path(), always_a);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), std::errc::file_exists);
  EXPECT_FALSE(TempFile::create_in(folder / "missing"));
  ScriptedRandom broken{{0}};
  broken.failing = true;
  EXPECT_FALSE(TempFile::create_in(folder.path(), broken));
}

TEST(TempFile, AFailedPersistLeavesTheTargetAndRemovesTheTemporaryFile) {
  TempFolder folder;
  // A regular file cannot be renamed over a directory, so persist() fails here whatever rights the
  // test runs with.
  std::filesystem::create_directory(folder / "target");
  folder.write("target/inside", "kept");
  {
    auto temp = TempFile::create_in(folder.path());
    ASSERT_TRUE(temp);
    ASSERT_TRUE(temp->write_all(bytes_of("new")));
    EXPECT_FALSE(temp->persist(folder / "target"));
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"target"});
  EXPECT_EQ(folder.read("target/inside"), "kept");
}

TEST(TempFile, PersistOverALinkReplacesTheLinkNotWhatItPointsTo) {
  TempFolder folder;
  folder.write("private", "secret");
  std::filesystem::create_symlink(folder / "private", folder / "out.csv");
  auto temp = TempFile::create_in(folder.path());
  ASSERT_TRUE(temp);
  ASSERT_TRUE(temp->write_all(bytes_of("a,b")));
  ASSERT_TRUE(temp->persist(folder / "out.csv"));
  EXPECT_EQ(folder.read("private"), "secret");
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "out.csv"));
  EXPECT_EQ(folder.read("out.csv"), "a,b");
}

}  // namespace
}  // namespace tavoro::desktop::platform
