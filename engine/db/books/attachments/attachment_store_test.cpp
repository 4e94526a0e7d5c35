/*
 * Runs the attachment methods against a test book, most of them by method name with JSON
 * arguments, so argument parsing, the store's checks and the reply's shape are tested together.
 * The fixture seeds one January and one March entry, and a test then locks January, files people
 * records or limits the caller to some branches. Replies are compared with the expected text or
 * error, and the attachments table is counted to show that a refused call left nothing behind. The
 * size limits go straight to the store function instead. Ids count up from id-0001 in each test,
 * so the order of uploads decides which id a later step names.
 */
#include "db/books/attachments/attachment_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/books/money/testing/journal_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::EntryRow;
using test_support::LineRow;

// The two seeded entries lie on either side of 2024-01-31, the date the lock test uses: e-jan
// falls inside the locked period and e-mar stays open.
class Attachments : public test_support::DispatchTest {
 protected:
  // The chart goes in before the sales because their lines name its accounts acc-bank and
  // acc-sales.
  void SetUp() override {
    DispatchTest::SetUp();
    test_support::insert_money_chart(db());
    insert_sale("e-jan", "2024-01-10");
    insert_sale("e-mar", "2024-03-10");
  }

  // The lines balance, 500 against -500, and both carry the same branch. Without a branch argument
  // neither line has one, which matters for members limited to some branches.
  void insert_sale(std::string id, std::string date, std::optional<std::string> branch = {}) {
    test_support::insert_entry(db(), EntryRow{std::move(id),
                                              std::move(date),
                                              "Till takings",
                                              {LineRow{"acc-bank", 500, std::nullopt, branch},
                                               LineRow{"acc-sales", -500, std::nullopt, branch}}});
  }

  // A stored file with its id, through the method.
  std::string add(std::string_view input) {
    // The input is a single JSON object; the brackets turn it into the argument list. A failed
    // upload is recorded and gives an empty id, so the calling test runs on.
    const auto added = call("addAttachment", "[" + std::string(input) + "]");
    EXPECT_TRUE(added) << added.error().code << " " << added.error().message;
    return added ? (*added)["id"].get<std::string>() : std::string();
  }

  // An empty message checks the code alone. The assertion on a reply that wrongly succeeded leaves
  // only this helper, not the test that called it; its dump is evaluated only in that case, when
  // there is a value to print.
  static void expect_error(const core::Result<Json>& reply, std::string_view code,
                           std::string_view message = {}) {
    ASSERT_FALSE(reply) << reply->dump();
    EXPECT_EQ(reply.error().code, code);
    if (!message.empty()) {
      EXPECT_EQ(reply.error().message, message);
    }
  }

  // Counts money and people files alike.
  std::int64_t files() { return count("SELECT COUNT(*) FROM attachments"); }
};

TEST_F(Attachments, UploadLinkListReadAndDelete) {
  // Nine bytes: the eight of the PNG signature and a zero, which is enough for the file to be
  // shown inline.
  const std::string id = add(R"({"mime":"image/png","bytes":[137,80,78,71,13,10,26,10,0]})");
  EXPECT_EQ(id, "id-0001");
  const auto read = call("getAttachment", R"(["id-0001"])");
  ASSERT_TRUE(read);
  // The dumped text is compared, so the order of the members is checked along with their values.
  // The time is that of the test's clock, not of the machine.
  EXPECT_EQ(read->dump(), R"({"id":"id-0001","entryId":null,"mime":"image/png","size":9,)"
                          R"("createdAt":"2024-03-01T09:30:00.000Z","disposition":"inline",)"
                          R"("contentType":"image/png","bytes":[137,80,78,71,13,10,26,10,0]})");

  ASSERT_TRUE(call("linkAttachment", R"(["id-0001","e-mar"])"));
  const auto listed = call("listAttachments", R"(["e-mar"])");
  ASSERT_TRUE(listed);
  // A listed file now carries its entry, but neither the bytes nor how to show them.
  EXPECT_EQ(listed->dump(), R"([{"id":"id-0001","entryId":"e-mar","mime":"image/png","size":9,)"
                            R"("createdAt":"2024-03-01T09:30:00.000Z"}])");
  // An unknown entry gives an empty list, not an error.
  EXPECT_EQ(call("listAttachments", R"(["no-such-entry"])")->dump(), "[]");

  EXPECT_EQ(*call("deleteAttachment", R"(["id-0001"])"), nullptr);
  EXPECT_EQ(*call("getAttachment", R"(["id-0001"])"), nullptr);
  EXPECT_EQ(*call("deleteAttachment", R"(["id-0001"])"), nullptr)
      << "an unknown id deletes nothing";
  EXPECT_EQ(files(), 0);
}

TEST_F(Attachments, TextBytesAreTheFileAndScriptableTypesAreOfferedAsDownloads) {
  // Bytes given as text are stored one per character here: this string has 19, the size expected
  // below.
  add(R"({"entryId":"e-mar","mime":"image/svg+xml","bytes":"<svg onload='x()'/>"})");
  const auto read = call("getAttachment", R"(["id-0001"])");
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["entryId"], "e-mar");
  EXPECT_EQ((*read)["size"], 19);
  EXPECT_EQ((*read)["disposition"], "attachment");
  EXPECT_EQ((*read)["contentType"], "application/octet-stream");
  EXPECT_EQ((*read)["mime"], "image/svg+xml") << "the declared type is kept as stored";
}

TEST_F(Attachments, SizeAndTypeChecks) {
  const std::vector<std::uint8_t> largest(kMaxAttachmentBytes, 7);
  // Calls the store function directly with raw bytes and no entry, so neither the JSON arguments
  // nor the lock plays a part.
  const auto store = [&](std::span<const std::uint8_t> bytes, std::string_view mime) {
    return check_entry_attachment(books(), NewAttachment{bytes, mime, std::nullopt});
  };
  EXPECT_TRUE(store(largest, "application/pdf"));
  // One byte over the limit, 1572865 in all; the limit itself was accepted just above.
  const std::vector<std::uint8_t> over(kMaxAttachmentBytes + 1, 7);
  const auto too_large = store(over, "application/pdf");
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message, "Attachments can be at most 1572864 bytes");
  const auto empty = store({}, "application/pdf");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "The file is empty");
  // The bytes are of an allowed size because the size checks come first and would otherwise hide
  // the type error.
  const auto bad_type = store(largest, "image");
  ASSERT_FALSE(bad_type);
  EXPECT_EQ(bad_type.error().message, "Unknown file type");
  // Only the first call stored a file; the three refusals wrote nothing.
  EXPECT_EQ(files(), 1);

  // The last type is exactly at the limit: 2 bytes for "a/" and 126 more make 128.
  for (const std::string& accepted :
       {std::string("image/jpeg"), std::string("application/pdf"), std::string("image/svg+xml"),
        std::string("application/vnd.ms-excel"), "a/" + std::string(126, 'b')}) {
    EXPECT_TRUE(is_media_type(accepted)) << accepted;
  }
  // Covers a missing slash, an empty half, spaces, a parameter, a digit before the slash, a second
  // slash and, with 2 + 127 = 129 bytes, one byte too many.
  for (const std::string& refused :
       {std::string("image"), std::string("/pdf"), std::string("image/"), std::string("im age/png"),
        std::string("image/png;q=1"), std::string("image/p g"), std::string("im4ge/png"),
        std::string("image/png/x"), "a/" + std::string(127, 'b')}) {
    EXPECT_FALSE(is_media_type(refused)) << refused;
  }
}

TEST_F(Attachments, MalformedArgumentsGetTheStandardMessage) {
  // In turn: no bytes, bytes as an object, an unknown member, no type and no argument at all.
  for (std::string_view args :
       {R"([{"mime":"image/png"}])", R"([{"mime":"image/png","bytes":{"0":1}}])",
        R"([{"mime":"image/png","bytes":[1],"name":"x"}])", R"([{"bytes":[1]}])", "[]"}) {
    expect_error(call("addAttachment", args), "INVALID_INPUT", core::kCheckFields);
  }
  expect_error(call("linkAttachment", R"(["id-0001"])"), "INVALID_INPUT", core::kCheckFields);
}

TEST_F(Attachments, LockedEntriesKeepTheirFiles) {
  test_support::lock_books_to(db(), "2024-01-31");
  const std::string locked =
      "Books are locked up to 2024-01-31; this transaction cannot be changed";
  expect_error(call("addAttachment", R"([{"entryId":"e-jan","mime":"image/png","bytes":[1]}])"),
               "PERIOD_LOCKED", locked);
  // An entry that does not exist is reported as such, even while a lock is in force.
  expect_error(call("addAttachment", R"([{"entryId":"e-nope","mime":"image/png","bytes":[1]}])"),
               "INVALID_INPUT", "Entry not found");
  EXPECT_EQ(files(), 0);

  // Without an entry the lock does not matter.
  add(R"({"mime":"image/png","bytes":[1]})");
  expect_error(call("linkAttachment", R"(["id-0001","e-jan"])"), "PERIOD_LOCKED", locked);
  // Both ids are unknown and the entry is the one reported, which fixes the order of the checks.
  expect_error(call("linkAttachment", R"(["id-9999","e-nope"])"), "INVALID_INPUT",
               "Entry not found");
  expect_error(call("linkAttachment", R"(["id-9999","e-mar"])"), "INVALID_INPUT",
               "Attachment not found");

  // A file already in the locked period cannot be moved out of it or deleted.
  exec("UPDATE attachments SET entry_id='e-jan' WHERE id='id-0001'");
  // The target e-mar is open, so the refusal comes from the entry the file would leave.
  expect_error(call("linkAttachment", R"(["id-0001","e-mar"])"), "PERIOD_LOCKED", locked);
  expect_error(call("deleteAttachment", R"(["id-0001"])"), "PERIOD_LOCKED", locked);
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE entry_id='e-jan'"), 1);
}

TEST_F(Attachments, FilesOfAnEntryComeOldestFirstThenInStoringOrder) {
  // The clock is set back after the first upload, so the order of the ids and the order of the
  // times disagree.
  host->now = "2024-03-01T10:00:00.000Z";
  add(R"({"entryId":"e-mar","mime":"image/png","bytes":[1]})");
  host->now = "2024-03-01T09:00:00.000Z";
  add(R"({"entryId":"e-mar","mime":"image/png","bytes":[2]})");
  add(R"({"entryId":"e-mar","mime":"image/png","bytes":[3]})");
  const auto listed = call("listAttachments", R"(["e-mar"])");
  ASSERT_TRUE(listed);
  std::vector<std::string> ids;
  for (const Json& file : *listed) ids.push_back(file["id"].get<std::string>());
  // id-0002 and id-0003 share 09:00 and keep their storing order; id-0001, stored first but at
  // 10:00, comes last.
  EXPECT_EQ(ids, (std::vector<std::string>{"id-0002", "id-0003", "id-0001"}));
}

TEST_F(Attachments, PeopleFilesFollowTheHrGrants) {
  // The row is written straight into the table, with scope hr and no entry.
  exec(
      "INSERT INTO attachments(id,mime,bytes,created_at,scope) "
      "VALUES('hr-1','application/pdf',x'25504446','2024-03-01T09:30:00.000Z','hr')");
  // The caller here is still the device owner, so this refusal rests on the file's scope and not
  // on a missing grant.
  expect_error(call("linkAttachment", R"(["hr-1","e-mar"])"), "INVALID_INPUT",
               "This file belongs to a people record");
  EXPECT_TRUE(call("getAttachment", R"(["hr-1"])")) << "the device owner holds every grant";

  // Money grants alone do not open a people file. The steps below add hr.view, which allows
  // reading but not deleting, and then hr.edit, which allows deleting.
  books().session_actor = test_support::member_actor({"money.view", "money.edit"});
  const std::string_view forbidden =
      "You don't have access to this. Ask the owner for the right role.";
  expect_error(call("getAttachment", R"(["hr-1"])"), "HR_FORBIDDEN", forbidden);
  books().session_actor = test_support::member_actor({"money.view", "money.edit", "hr.view"});
  EXPECT_TRUE(call("getAttachment", R"(["hr-1"])"));
  expect_error(call("deleteAttachment", R"(["hr-1"])"), "HR_FORBIDDEN", forbidden);
  books().session_actor =
      test_support::member_actor({"money.view", "money.edit", "hr.view", "hr.edit"});
  EXPECT_TRUE(call("deleteAttachment", R"(["hr-1"])"));
  EXPECT_EQ(files(), 0);
}

// The entries carry b-west or b-east on both lines, while b-head is the default branch and has no
// entry.
TEST_F(Attachments, ABranchMemberFilesUnderTheirBranchAndReachesOnlyIt) {
  test_support::insert_dimension(db(), "b-west", "branch", "WEST");
  test_support::insert_dimension(db(), "b-east", "branch", "EAST");
  test_support::insert_dimension(db(), "b-head", "branch", "HQ", false, true);
  insert_sale("e-west", "2024-03-11", "b-west");
  insert_sale("e-east", "2024-03-11", "b-east");
  const std::string_view outside = "This is outside the branches you work in.";

  // The default branch lies outside this member's scope: the first live branch
  // of the scope by code is taken.
  books().session_actor = test_support::member_actor({"money.view", "money.edit"},
                                                     std::vector<std::string>{"b-west", "b-east"});
  // The stamp follows the member and not the entry: the lines are on b-west, yet EAST sorts before
  // WEST, so the file is filed under b-east.
  add(R"({"entryId":"e-west","mime":"image/png","bytes":[1]})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE id='id-0001' AND branch_id='b-east'"), 1);
  books().session_actor =
      test_support::member_actor({"money.view", "money.edit"}, std::vector<std::string>{"b-west"});
  expect_error(call("addAttachment", R"([{"entryId":"e-east","mime":"image/png","bytes":[1]}])"),
               "BRANCH_FORBIDDEN", outside);
  // Lines without a branch lie outside a limited scope.
  expect_error(call("addAttachment", R"([{"entryId":"e-mar","mime":"image/png","bytes":[1]}])"),
               "BRANCH_FORBIDDEN", outside);
  add(R"({"entryId":"e-west","mime":"image/png","bytes":[2]})");
  // This member has one branch only, so the stamp and the entry's branch agree. The id is id-0002
  // because the two refused uploads used up no id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE id='id-0002' AND branch_id='b-west'"), 1);

  // id-0001 was filed under b-east, so this member may neither open nor delete it.
  expect_error(call("getAttachment", R"(["id-0001"])"), "BRANCH_FORBIDDEN", outside);
  expect_error(call("deleteAttachment", R"(["id-0001"])"), "BRANCH_FORBIDDEN", outside);
  EXPECT_TRUE(call("getAttachment", R"(["id-0002"])"));

  // The device owner files without a branch.
  books().session_actor.reset();
  // With no session actor the caller is the device owner, whose upload to an entry of any branch
  // passes and leaves the branch null.
  add(R"({"entryId":"e-east","mime":"image/png","bytes":[3]})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE id='id-0003' AND branch_id IS NULL"), 1);
}

}  // namespace
}  // namespace tavoro::db
