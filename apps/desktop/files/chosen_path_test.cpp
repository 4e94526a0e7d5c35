/*
 * Pins down which proposed names and chosen paths are let through and which error the others get.
 * Names are tested as plain text against check_suggested_name, while check_chosen_path asks the
 * disk, so its tests first build real folders, links and a pipe in a TempFolder. The refusals sit
 * in tables of small Case records walked by one loop, so covering another input means adding a
 * row.
 */
#include "desktop/files/chosen_path.hpp"

#include <gtest/gtest.h>

#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::files {
namespace {

using platform::testing::TempFolder;

TEST(SuggestedName, FollowsTheNameRules) {
  struct Case {
    std::string name;
    FileKind kind;
    bool accepted;
  };
  // The length limit is tried from both sides: 176 letters plus the four bytes of ".csv" make 180
  // and pass, 177 make 181 and fail. The last row gives its length of 7 explicitly, because a
  // string built from the bare literal would end at the NUL and hold just "a".
  const Case cases[] = {
      {"Books 2026.tavoro", FileKind::Backup, true},
      {std::string(176, 'a') + ".csv", FileKind::Csv, true},  // 180 bytes
      {std::string(177, 'a') + ".csv", FileKind::Csv, false},
      {"Mauzo ya Nairobi \xE2\x80\x94 \xC3\xA9t\xC3\xA9.xlsx", FileKind::Spreadsheet, true},
      {".hidden.csv", FileKind::Csv, false},
      {"", FileKind::Csv, false},
      {".csv", FileKind::Csv, false},
      {"a.CSV", FileKind::Csv, false},
      {"a.csv.txt", FileKind::Csv, false},
      {"acsv", FileKind::Csv, false},
      {"a.csv", FileKind::Pdf, false},
      {"a:b.csv", FileKind::Csv, false},
      {"a\tb.csv", FileKind::Csv, false},
      {"a\x7F.csv", FileKind::Csv, false},
      {"a\xC2\x85.csv", FileKind::Csv, false},  // U+0085, a C1 control
      {"a\xC2\xA0.csv", FileKind::Csv, true},   // U+00A0 is past the controls
      {"a\xFF.csv", FileKind::Csv, false},      // not UTF-8
      {"../up.csv", FileKind::Csv, false},
      {"dir/a.csv", FileKind::Csv, false},
      {"dir\\a.csv", FileKind::Csv, false},
      {"a*.csv", FileKind::Csv, false},
      {"a?.csv", FileKind::Csv, false},
      {"a\".csv", FileKind::Csv, false},
      {"a<.csv", FileKind::Csv, false},
      {"a>.csv", FileKind::Csv, false},
      {"a|.csv", FileKind::Csv, false},
      {std::string("a\0b.csv", 7), FileKind::Csv, false},
  };
  for (const Case& c : cases) {
    const DesktopStatus checked = check_suggested_name(c.name, c.kind);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.name;
    // Whichever rule a name breaks, the error is the same, so the table needs no error column.
    if (!checked) {
      EXPECT_EQ(checked.error(), desktop_error(DesktopErrorCode::InvalidInput));
    }
  }
}

TEST(ChosenPath, GrantPathIsTheCanonicalFolderAndTheName) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_directory_symlink(folder / "real", folder / "alias");
  folder.write("real/books.tavoro", "x");
  // The temporary folder may itself be reached through a link, so the expected paths start from
  // its canonical form and not from folder.path().
  const std::filesystem::path canonical = std::filesystem::canonical(folder.path());
  // Both spellings lead to the folder "real": the first through "..", and "." parts, the second
  // through the link alone. The grant path must hold neither the link nor the dots.
  EXPECT_EQ(check_chosen_path(folder / "alias/../real/./books.tavoro", FileKind::Backup),
            canonical / "real/books.tavoro");
  EXPECT_EQ(check_chosen_path(folder / "alias/books.tavoro", FileKind::Backup),
            canonical / "real/books.tavoro");
  // A new file named in a save dialog.
  EXPECT_EQ(check_chosen_path(folder / "alias/new.csv", FileKind::Csv), canonical / "real/new.csv");
}

TEST(ChosenPath, RefusesWrongKindsOfPath) {
  TempFolder folder;
  folder.write("plain.csv", "a");
  std::filesystem::create_directory(folder / "folder.csv");
  std::filesystem::create_symlink(folder / "plain.csv", folder / "link.csv");
  // The target is never created. A check that followed the link would find nothing there and take
  // the path for a new file, so the link itself has to be looked at.
  std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.csv");
  folder.make_pipe("pipe.csv");
  folder.write("file", "not a folder");
  struct Case {
    std::filesystem::path path;
    DesktopErrorCode code;
  };
  // The NUL row is 19 bytes long and ends in ".csv", so its extension alone would let it pass. The
  // row ".csv" is a bare stem to std::filesystem, with no extension, and the row after it has an
  // empty file name.
  const Case cases[] = {
      {folder / "plain.CSV", DesktopErrorCode::InvalidInput},
      {folder / "plain.txt", DesktopErrorCode::InvalidInput},
      {folder / "plain", DesktopErrorCode::InvalidInput},
      {folder / ".csv", DesktopErrorCode::InvalidInput},
      {folder.path() / "", DesktopErrorCode::InvalidInput},
      {std::filesystem::path(std::string("/tmp/a\0/../../x.csv", 19)),
       DesktopErrorCode::InvalidInput},
      {"plain.csv", DesktopErrorCode::InvalidInput},  // no folder part
      {folder / "folder.csv", DesktopErrorCode::PermissionDenied},
      {folder / "link.csv", DesktopErrorCode::PermissionDenied},
      {folder / "dangling.csv", DesktopErrorCode::PermissionDenied},
      {folder / "pipe.csv", DesktopErrorCode::PermissionDenied},
      {folder / "missing/new.csv", DesktopErrorCode::FileAccess},
      {folder / "file/new.csv", DesktopErrorCode::FileAccess},
  };
  for (const Case& c : cases) {
    const auto checked = check_chosen_path(c.path, FileKind::Csv);
    // Stops at the first accepted path, since error() has a meaning only for a refusal.
    ASSERT_FALSE(checked) << c.path;
    EXPECT_EQ(checked.error(), desktop_error(c.code)) << c.path;
  }
}

}  // namespace
}  // namespace tavoro::desktop::files
