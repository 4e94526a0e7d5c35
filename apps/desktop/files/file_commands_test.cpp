/*
 * Runs the three file commands end to end against a real temporary folder, with a scripted dialog
 * standing in for the user. Most tests follow the page's path: an answer is set on the dialog,
 * choose_file turns it into a token, the disk is sometimes changed in between, and the token is
 * then quoted to read or write. After refusals the tests also look at what is left behind, such as
 * live grants, dialog requests and files in the folder. The last test covers the parsing of
 * choose_file's arguments on its own.
 */
#include "desktop/files/file_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "desktop/files/granted_file.hpp"
#include "desktop/platform/testing/manual_clock.hpp"
#include "desktop/platform/testing/scripted_file_dialogs.hpp"
#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::files {
namespace {

using platform::Bytes;
using platform::testing::TempFolder;

DesktopError error_of(DesktopErrorCode code) {
  return desktop_error(code);
}

// Views the text without copying it, so the text must outlive the span; the string literals passed
// here do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Each test gets its own folder, grant store and dialog. The clock is never advanced in these
// tests, so no grant expires while one runs.
class FileCommandsTest : public ::testing::Test {
 protected:
  // Chooses `name` in the folder through the scripted dialog; the token.
  std::string choose(const std::string& name, FileKind kind, GrantAccess access) {
    dialogs.answer = std::optional(folder / name);
    auto chosen = choose_file(grants, dialogs, {kind, access, std::nullopt});
    // EXPECT and not ASSERT, because ASSERT may be used only in functions returning void. On
    // failure the empty token returned below is denied by the commands, so the test goes on
    // without dereferencing nothing.
    EXPECT_TRUE(chosen && *chosen) << name;
    return chosen && *chosen ? (*chosen)->token : std::string();
  }

  void make_sized_file(const std::string& name, std::uintmax_t size) {
    folder.write(name, "");
    // Grows the empty file to the wanted size with zero bytes, without building its content in
    // memory.
    std::filesystem::resize_file(folder / name, size);
  }

  TempFolder folder;
  platform::testing::ManualClock clock;
  // Keeps a reference to clock, so clock has to be declared before it and is destroyed after it.
  FileGrants grants{clock};
  platform::testing::ScriptedFileDialogs dialogs;
};

TEST_F(FileCommandsTest, ReadingIsForBackupsOnlyAndRefusedBeforeAnyDialog) {
  const auto refused = choose_file(grants, dialogs, {FileKind::Csv, GrantAccess::Read, {}});
  EXPECT_EQ(refused.error(), error_of(DesktopErrorCode::InvalidInput));
  const auto bad_name =
      choose_file(grants, dialogs, {FileKind::Csv, GrantAccess::Write, "report.CSV"});
  EXPECT_EQ(bad_name.error(), error_of(DesktopErrorCode::InvalidInput));
  // Neither the csv read nor the name with the wrong letter case got as far as the dialog, which
  // records each request it is shown.
  EXPECT_TRUE(dialogs.requests.empty());

  (void)choose_file(grants, dialogs, {FileKind::Backup, GrantAccess::Read, "Books.tavoro"});
  const platform::FileDialogRequest open{
      platform::DialogMode::Open, {{"Tavoro file", {"tavoro"}}}, "Books.tavoro"};
  // Stops here if no dialog was shown, as the next line would index an empty list.
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0], open);
  (void)choose_file(grants, dialogs, {FileKind::Spreadsheet, GrantAccess::Write, {}});
  EXPECT_EQ(dialogs.requests[1].mode, platform::DialogMode::Save);
  EXPECT_EQ(dialogs.requests[1].filters[0].extensions, std::vector<std::string>{"xlsx"});
}

TEST_F(FileCommandsTest, ACancelledOrFailedDialogMakesNoGrant) {
  // An answer that holds no path stands for the user cancelling, unlike the error set further
  // down.
  dialogs.answer = std::optional<std::filesystem::path>();
  const auto cancelled = choose_file(grants, dialogs, {FileKind::Csv, GrantAccess::Write, {}});
  // Cancelling is a success with nothing in it, so the outer result is checked first and the
  // optional inside it second.
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, std::nullopt);
  dialogs.answer = std::unexpected(std::make_error_code(std::errc::io_error));
  EXPECT_EQ(choose_file(grants, dialogs, {FileKind::Csv, GrantAccess::Write, {}}).error(),
            error_of(DesktopErrorCode::FileAccess));

  // A dialog that throws must give the same FILE_ACCESS as one that returns an error, because the
  // commands promise never to let an exception out.
  struct ThrowingDialogs final : platform::FileDialogs {
    platform::DialogAnswer choose(const platform::FileDialogRequest&) override {
      throw std::runtime_error("display gone");
    }
  } throwing;
  EXPECT_EQ(choose_file(grants, throwing, {FileKind::Csv, GrantAccess::Write, {}}).error(),
            error_of(DesktopErrorCode::FileAccess));
  EXPECT_EQ(grants.live_count(), 0u);
}

TEST_F(FileCommandsTest, ChosenPathsAreCheckedBeforeAGrantIsMade) {
  folder.write("Books.TAVORO", "x");
  folder.write("real.tavoro", "x");
  // The target is a plain file of the right kind, so the refusal can come only from the link.
  std::filesystem::create_symlink(folder / "real.tavoro", folder / "link.tavoro");
  folder.write("\xFF.tavoro", "x");
  const std::pair<std::string, DesktopErrorCode> cases[] = {
      {"Books.TAVORO", DesktopErrorCode::InvalidInput},
      {"link.tavoro", DesktopErrorCode::PermissionDenied},
      {"\xFF.tavoro", DesktopErrorCode::InvalidInput},  // not valid Unicode
  };
  for (const auto& [name, code] : cases) {
    dialogs.answer = std::optional(folder / name);
    EXPECT_EQ(choose_file(grants, dialogs, {FileKind::Backup, GrantAccess::Read, {}}).error(),
              error_of(code))
        << name;
  }
  // All three files exist and were chosen by the user, yet none of them took a place in the store.
  EXPECT_EQ(grants.live_count(), 0u);
}

TEST_F(FileCommandsTest, ASavedFileAppearsOnlyWhenWritten) {
  dialogs.answer = std::optional(folder / "Mauzo.csv");
  const auto chosen = choose_file(grants, dialogs, {FileKind::Csv, GrantAccess::Write, {}});
  ASSERT_TRUE(chosen && *chosen);
  // Comparing the dumped text also fixes the member order, token before name, and shows that no
  // path is sent to the page.
  EXPECT_EQ(serialize_file_selection(**chosen).dump(),
            R"({"token":")" + (*chosen)->token + R"(","name":"Mauzo.csv"})");
  // Choosing a name to save under creates nothing; the file appears with the write.
  EXPECT_TRUE(folder.names().empty());
  ASSERT_TRUE(write_selected_file(grants, (*chosen)->token, BodyForm::Raw, bytes_of("a,b\n")));
  // The exact listing would also reveal a temporary file left beside the saved one.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Mauzo.csv"});
  EXPECT_EQ(folder.read("Mauzo.csv"), "a,b\n");
}

TEST_F(FileCommandsTest, ReadsAWholeFileUpToTheLimit) {
  make_sized_file("exact.tavoro", kMaxFileBytes);
  // One byte past the limit. Choosing this file still succeeds, since size is not part of the path
  // check; the read is what answers TOO_LARGE.
  make_sized_file("over.tavoro", kMaxFileBytes + 1);
  const std::string exact = choose("exact.tavoro", FileKind::Backup, GrantAccess::Read);
  const std::string over = choose("over.tavoro", FileKind::Backup, GrantAccess::Read);
  const auto read = read_selected_file(grants, exact);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), kMaxFileBytes);
  EXPECT_EQ(read_selected_file(grants, over).error(), error_of(DesktopErrorCode::TooLarge));
}

// A grant records a path, not an open file, so what stands there can change before the token is
// quoted. A link or folder that has taken the name is PERMISSION_DENIED, as it would be when
// choosing, and a missing file is FILE_ACCESS.
TEST_F(FileCommandsTest, WhatIsAtTheGrantPathWhenReadIsCheckedAgain) {
  folder.write("a.tavoro", "x");
  folder.write("b.tavoro", "x");
  folder.write("c.tavoro", "x");
  folder.write("elsewhere", "private");
  const std::string linked = choose("a.tavoro", FileKind::Backup, GrantAccess::Read);
  const std::string foldered = choose("b.tavoro", FileKind::Backup, GrantAccess::Read);
  const std::string removed = choose("c.tavoro", FileKind::Backup, GrantAccess::Read);
  // The old file has to go first, because a link cannot be created under a name that exists.
  std::filesystem::remove(folder / "a.tavoro");
  std::filesystem::create_symlink(folder / "elsewhere", folder / "a.tavoro");
  std::filesystem::remove(folder / "b.tavoro");
  std::filesystem::create_directory(folder / "b.tavoro");
  std::filesystem::remove(folder / "c.tavoro");
  EXPECT_EQ(read_selected_file(grants, linked).error(),
            error_of(DesktopErrorCode::PermissionDenied));
  EXPECT_EQ(read_selected_file(grants, foldered).error(),
            error_of(DesktopErrorCode::PermissionDenied));
  EXPECT_EQ(read_selected_file(grants, removed).error(), error_of(DesktopErrorCode::FileAccess));
}

TEST_F(FileCommandsTest, AWriteUsesItsGrantUpBeforeLookingAtTheBody) {
  const std::string too_large = choose("a.csv", FileKind::Csv, GrantAccess::Write);
  // One byte over the limit, so the size check refuses it after the grant has been taken.
  const Bytes body(kMaxFileBytes + 1, 'x');
  EXPECT_EQ(write_selected_file(grants, too_large, BodyForm::Raw, body).error(),
            error_of(DesktopErrorCode::TooLarge));
  const std::string json_body = choose("a.csv", FileKind::Csv, GrantAccess::Write);
  EXPECT_EQ(write_selected_file(grants, json_body, BodyForm::Json, bytes_of("{}")).error(),
            error_of(DesktopErrorCode::InvalidInput));
  // The body is now acceptable, so a denial can only mean that the first, failed attempt already
  // spent the token.
  for (const std::string& used : {too_large, json_body}) {
    EXPECT_EQ(write_selected_file(grants, used, BodyForm::Raw, bytes_of("x")).error(),
              error_of(DesktopErrorCode::PermissionDenied));
  }
  EXPECT_TRUE(folder.names().empty());
}

TEST_F(FileCommandsTest, TheTokenHeaderMustBePresentAndPlainText) {
  const std::string token = choose("a.csv", FileKind::Csv, GrantAccess::Write);
  // Kept in a variable because the headers below are views; a view of the temporary sum would be
  // left dangling.
  const std::string with_line_break = token + "\n";
  // An absent header, the line break and the non-ASCII letter are stopped by the header check. The
  // empty value passes that check and is denied when it is parsed as a token.
  const std::optional<std::string_view> headers[] = {std::nullopt, "", with_line_break, "\xC3\xA9"};
  for (const auto& header : headers) {
    EXPECT_EQ(write_selected_file(grants, header, BodyForm::Raw, bytes_of("x")).error(),
              error_of(DesktopErrorCode::PermissionDenied));
  }
  // The token still works after four refusals, so none of them consumed its grant.
  EXPECT_TRUE(write_selected_file(grants, token, BodyForm::Raw, bytes_of("x")));
}

TEST_F(FileCommandsTest, AFailedReplaceKeepsTheTargetAndLeavesNoTemporaryFile) {
  folder.write("a.csv", "old");
  const std::string token = choose("a.csv", FileKind::Csv, GrantAccess::Write);
  // Something holds the name that a rename cannot replace.
  std::filesystem::remove(folder / "a.csv");
  // A folder takes the place of the chosen file after the grant is made, and a plain file cannot
  // be renamed over a folder.
  std::filesystem::create_directory(folder / "a.csv");
  folder.write("a.csv/kept", "old");
  EXPECT_EQ(write_selected_file(grants, token, BodyForm::Raw, bytes_of("new")).error(),
            error_of(DesktopErrorCode::FileAccess));
  // Only the folder is listed, so the temporary file was removed after the failed rename.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(folder.read("a.csv/kept"), "old");
}

TEST_F(FileCommandsTest, AWriteReplacesAnExistingFileWhole) {
  // Far longer than the three new bytes: writing in place without cutting the file would leave
  // 9,997 old ones behind "new".
  folder.write("a.csv", std::string(10'000, 'o'));
  const std::string token = choose("a.csv", FileKind::Csv, GrantAccess::Write);
  ASSERT_TRUE(write_selected_file(grants, token, BodyForm::Raw, bytes_of("new")));
  EXPECT_EQ(folder.read("a.csv"), "new");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"a.csv"});
}

TEST(ChooseFileArgs, UnknownWordsAndMembersAreArgumentFailures) {
  using nlohmann::ordered_json;
  // The proposed name is taken over as it stands here; its rules are applied later, by
  // choose_file.
  const auto read = read_choose_file_args(
      core::parse_json(R"({"kind":"archive","access":"write","suggestedName":"a.zip"})"));
  EXPECT_EQ(read, (ChooseFileArgs{FileKind::Archive, GrantAccess::Write, "a.zip"}));
  // Without suggestedName the arguments are still valid and the member stays empty.
  EXPECT_EQ(read_choose_file_args(core::parse_json(R"({"kind":"database","access":"write"})")),
            (ChooseFileArgs{FileKind::Database, GrantAccess::Write, std::nullopt}));
  // One fault a row: a kind in the wrong letter case, an unknown access, no access at all, an
  // extra member, and a name that is a number. The extra member is "path", so a page that tries to
  // name a path is refused and not quietly ignored.
  for (const char* bad : {
           R"({"kind":"Csv","access":"write"})",
           R"({"kind":"csv","access":"append"})",
           R"({"kind":"csv"})",
           R"({"kind":"csv","access":"write","path":"/etc/passwd"})",
           R"({"kind":"csv","access":"write","suggestedName":7})",
       }) {
    EXPECT_FALSE(read_choose_file_args(core::parse_json(bad))) << bad;
  }
}

}  // namespace
}  // namespace tavoro::desktop::files
