/*
 * Checks that proposals, stored changes and change records pass correctly between text, value tree
 * and struct, and that broken input is refused with an exact message. One request text feeds the
 * tests: it is embedded in the stored text, read by both proposal readers, and placed in the
 * record that goes into a reply. The stored form is compared byte for byte in its written order,
 * while value trees are compared as text with their members sorted by name.
 */
#include "changes/proposal_records.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/testing/plan_fixture.hpp"
#include "changes/testing/text_edits.hpp"

namespace tavoro::changes {
namespace proposal_test {

using testing::edited;

// Members stand in the writer's order and `turnId` is an explicit null, since the round trip
// compares bytes; with the null left out the text would still read but would not come back the
// same.
constexpr std::string_view kRequestText =
    R"({"callId":"call-1","threadId":"t-1","turnId":null,"title":"Issue it",)"
    R"("operations":[{"op":"invoice.issue","id":"inv-1"}],"typedMessages":["issue inv-1"]})";

// The plan part has to be exactly what the writer produces for `fixture_plan()`, or the byte
// comparison fails.
std::string stored_text() {
  return R"({"request":)" + std::string(kRequestText) + R"(,"plan":)" +
         testing::fixture_plan_text() + R"(,"undo_of":["chg-0"]})";
}

std::string written(const StoredChange& stored) {
  std::string out;
  write_stored_change_json(out, stored);
  return out;
}

TEST(ProposalRecords, StoredChangeReadsAndWritesBackByteForByte) {
  const auto stored = read_stored_change(stored_text());
  ASSERT_TRUE(stored.has_value()) << describe(stored.error());
  EXPECT_EQ(stored->plan, testing::fixture_plan());
  EXPECT_EQ(stored->request.thread_id, "t-1");
  EXPECT_EQ(written(*stored), stored_text());
  // An unknown `older` is slipped in ahead of `plan`. The whole result must equal the first read,
  // so skipping its array neither disturbs the members that follow nor leaves a trace.
  EXPECT_EQ(read_stored_change(edited(stored_text(), R"("plan":)", R"("older":[1],"plan":)")),
            stored);
}

// The proposal test reuses this type with `error` holding either an expected tree text or a
// message.
struct StoredCase {
  std::string text;
  std::string error;  // empty: reads
};

// An empty `undo_of` reads but an absent one does not, and `note` is refused inside the request
// and inside an operation. The cut at 38 characters falls within the key `threadId`: `{"request":`
// takes 11, `{"callId":"call-1",` takes 19, and 8 are left for `"threadI`. The trailing comma's
// column, 1696, depends on the length of the whole text, so it moves when the request or the
// fixture plan changes.
TEST(ProposalRecords, StoredChangeSkipsUnknownMembersOnlyAtItsOwnLevel) {
  const std::string stored = stored_text();
  const StoredCase cases[] = {
      {edited(stored, R"(,"undo_of":["chg-0"])", R"(,"undo_of":[])"), ""},
      {edited(stored, R"(,"undo_of":["chg-0"])", ""), "missing field `undo_of`"},
      {edited(stored, R"("callId":)", R"("note":1,"callId":)"),
       "unknown field `note`, expected one of `callId`, `threadId`, `turnId`, `title`, "
       "`operations`, `typedMessages`"},
      {edited(stored, R"("id":"inv-1")", R"("id":"inv-1","note":"x")"),
       "unknown field `note`, expected `id`"},
      {edited(stored, R"("undo_of":)", R"("undo_of":[],"undo_of":)"), "duplicate field `undo_of`"},
      {"[" + std::string(kRequestText) + "]",
       "invalid length 1, expected struct StoredChange with 3 elements"},
      {stored + "\n ", ""},
      {stored + ",", "trailing characters at line 1 column 1696"},
      {stored.substr(0, 38), "EOF while parsing a string at line 1 column 38"},
  };
  for (const auto& [text, error] : cases) {
    const auto read = read_stored_change(text);
    if (error.empty()) {
      // The message is streamed only when the check fails, so `error()` is not called on a read
      // that succeeded.
      EXPECT_TRUE(read.has_value()) << describe(read.error());
      continue;
    }
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(describe(read.error()), error);
  }
}

// The propose command reads a value tree, the stored record a document: the
// same rules either way.
TEST(ProposalRecords, ProposalReadsWithItsDefaultsOrFailsWithItsFault) {
  // Absent ids come out as null and absent typed messages as `[]`. The array form may drop only
  // its last element: five values read, four fail. `["c","t",[]]` fails on type because `[]` lands
  // in the third place, `turnId`.
  constexpr std::string_view kBare =
      R"({"callId":"c","operations":[],"threadId":null,"title":"t","turnId":null,)"
      R"("typedMessages":[]})";
  const StoredCase cases[] = {
      {R"({"callId":"c","title":"t","operations":[]})", std::string(kBare)},
      {R"({"operations":[],"threadId":null,"title":"t","callId":"c"})", std::string(kBare)},
      {R"(["c",null,null,"t",[]])", std::string(kBare)},
      {std::string(kRequestText), tree_text(read_value_tree(kRequestText).value())},
      {R"({"callId":"c","title":"t","operations":[],"typedMessages":null})",
       "invalid type: null, expected a sequence"},
      {R"(["c",null,null,"t"])", "invalid length 4, expected struct AiChangeSave with 6 elements"},
      {R"(["c","t",[]])", "invalid type: sequence, expected a string"},
      {R"(["c",null,null,"t",[],[],1])",
       "invalid length 7, expected struct AiChangeSave with 6 elements"},
      {R"({"callId":"c","operations":[]})", "missing field `title`"},
      {R"({"callid":"c","title":"t","operations":[]})",
       "unknown field `callid`, expected one of `callId`, `threadId`, `turnId`, `title`, "
       "`operations`, `typedMessages`"},
      {R"({"callId":"c","title":"t","operations":[{"op":"invoice.issue","id":"a"},)"
       R"({"op":"invoice.issue","id":"b"},{"op":"invoice.issue"}]})",
       "missing field `id`"},
      {R"("c")", "invalid type: string \"c\", expected struct AiChangeSave"},
  };
  for (const auto& [text, outcome] : cases) {
    const auto tree = read_value_tree(text);
    ASSERT_TRUE(tree.has_value()) << text;
    const auto from_tree = read_ai_change_save(*tree);
    const auto from_text = deserialize_ai_change_save(text);
    EXPECT_EQ(from_tree, from_text) << text;
    // A brace marks an expected tree text; none of the expected messages begins with one.
    if (outcome.starts_with("{")) {
      ASSERT_TRUE(from_tree.has_value()) << describe(from_tree.error());
      EXPECT_EQ(tree_text(serialize_ai_change_save(*from_tree)), outcome);
      continue;
    }
    ASSERT_FALSE(from_tree.has_value()) << text;
    EXPECT_EQ(describe(from_tree.error()), outcome) << text;
  }
}

TEST(ProposalRecords, ChangeRecordReachesTheReplyUnderChangeSortedByName) {
  AiChangeRecord record;
  record.id = "chg-1";
  record.request = deserialize_ai_change_save(kRequestText).value();
  record.preview_hash = std::string(64, 'a');
  record.preview = testing::fixture_preview();
  record.undo_of = {"chg-0"};
  record.created_at = "2026-03-01T10:00:00Z";
  const core::Json tree = serialize_ai_change_record(record);
  // `undo_of` appears as `undoOf` here, unlike in the stored text, and `auto_applied` as `auto`.
  // Fields not yet decided still show up, as nulls.
  std::string names;
  for (const auto& [name, value] : tree.items()) names += name + " ";
  EXPECT_EQ(names,
            "afterEffects auto autoAllowed createdAt decidedAt decidedBy id preview previewHash "
            "receipt request reviewed status undoOf ");
  EXPECT_TRUE(tree.at("decidedAt").is_null());
  EXPECT_TRUE(tree.at("decidedBy").is_null());
  EXPECT_TRUE(tree.at("receipt").is_null());
  EXPECT_EQ(tree.at("status"), "proposed");
  EXPECT_EQ(tree_text(tree.at("preview")), tree_text(ai_preview_to_value(record.preview)));

  record.status = ChangeStatus::Applied;
  record.auto_applied = true;
  record.receipt = AiReceipt{{}, {}, {"je-1"}, {}};
  core::Json reply = core::Json::object();
  put_member(reply, "message", core::Json(nullptr));
  put_member(reply, "code", core::Json(nullptr));
  // Put in last, yet first in the text: the reply sorts its members by name too.
  put_change_entry(reply, record);
  const std::string text = tree_text(reply);
  EXPECT_TRUE(text.starts_with(R"({"change":{"afterEffects":[],"auto":true,"autoAllowed":false,)"))
      << text;
  EXPECT_NE(text.find(R"("receipt":{"balancesAfter":[],"created":[],"documents":[],)"
                      R"("entryIds":["je-1"]},"request":)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("status":"applied")"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"(,"undoOf":["chg-0"]},"code":null,"message":null})")) << text;
}

}  // namespace proposal_test
}  // namespace tavoro::changes
