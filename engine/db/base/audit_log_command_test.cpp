/*
 * Runs auditLog through the command group's dispatcher against the fixture's book and checks the
 * replies: row shape, filters, paging, refusals and what a reader with given grants sees. Events
 * are mostly written through write_audit_log with a chosen clock and actor, while some tests
 * insert rows by SQL to get missing columns, bulk rows or broken content. The expected ids and
 * cursors rely on row ids counting up from 1 in the order of insertion.
 */
#include "db/base/audit_log_command.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/command_group.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class AuditLogCommandTest : public test_support::BooksTest {
 protected:
  // `named` is a detail member naming another record's kind, as {key, kind}.
  void event(const char* at, const char* action, std::optional<core::Actor> actor = {},
             std::pair<const char*, const char*> named = {}) {
    // The write takes its time and actor from the host and the context, so both are set before the
    // call. The actor is cleared afterwards so that later reads run as the device owner.
    host->now = at;
    ctx->session_actor = std::move(actor);
    Json detail{{"n", action}};
    if (named.first != nullptr) detail[named.first] = named.second;
    // Lives only for this call; its destructor takes it out of the registry again.
    const AuditAction declared{action, kAuditOpen};
    ASSERT_TRUE(write_audit_log(*ctx, declared, detail));
    ctx->session_actor.reset();
  }
  core::Result<Json> page(const std::vector<Json>& args) {
    GroupOutcome outcome = serve_assistant_and_approvals(*ctx, "auditLog", args);
    // The outcome has two layers: an error is the command's refusal, passed on to the test, while
    // an empty optional means the group gave no answer for this method, which fails the test and
    // yields a null Json.
    if (!outcome) return std::unexpected(outcome.error());
    EXPECT_TRUE(*outcome);
    return *outcome ? **outcome : Json();
  }
  // The actions of a page, newest first.
  std::vector<std::string> actions(const Json& query) {
    const core::Result<Json> reply = page({query});
    EXPECT_TRUE(reply) << (reply ? "" : reply.error().message);
    std::vector<std::string> listed;
    if (reply) {
      for (const Json& row : (*reply)["rows"]) listed.push_back(row["action"]);
    }
    return listed;
  }
  // Writes ids 1 to 4. The first two lie one millisecond apart on either side of midnight, which
  // puts the day filters to the test; a.two and a.four share the actor m1, and the other two have
  // none.
  void three_days() {
    event("2024-03-01T23:59:59.999Z", "a.one");
    event("2024-03-02T00:00:00.000Z", "a.two",
          core::Actor{"m1", "Wanjiku", core::ActorVia::assistant(), {}, {}, {}});
    event("2024-03-02T18:00:00.000Z", "a.three");
    event("2024-03-03T08:00:00.000Z", "a.four", core::Actor{"m1", "Wanjiku", {}, {}, {}, {}});
  }
};

using Actions = std::vector<std::string>;

TEST_F(AuditLogCommandTest, RowsComeNewestFirstWithTheirColumns) {
  three_days();
  // Leaves out detail and actor, to show that NULL columns come back as JSON null.
  ASSERT_TRUE(sql_execute(
      db(), "INSERT INTO audit_log(at,action) VALUES('2024-03-04T00:00:00Z','a.bare')"));
  const core::Result<Json> all = page({});
  ASSERT_TRUE(all);
  EXPECT_EQ((*all)["nextCursor"], Json(nullptr));
  ASSERT_EQ((*all)["rows"].size(), 5u);
  EXPECT_EQ((*all)["rows"][0], core::parse_json(R"({"id":"5","at":"2024-03-04T00:00:00Z",
      "action":"a.bare","detail":null,"actorId":null,"actorName":null,"via":null})"));
  // Index 3 is id 2, as the five rows run from id 5 down. The assistant shows in the detail's
  // actor name and in via, while actorName stays the member's plain name.
  EXPECT_EQ((*all)["rows"][3], core::parse_json(R"j({"id":"2","at":"2024-03-02T00:00:00.000Z",
      "action":"a.two","detail":{"n":"a.two","actor":{"id":"m1","name":"Wanjiku (assistant)",
      "via":"ai"}},"actorId":"m1","actorName":"Wanjiku","via":"ai"})j"));
  // A null argument gives the same page as no argument.
  EXPECT_EQ(page({nullptr}), all);
}

TEST_F(AuditLogCommandTest, FiltersByStoredDayAndActor) {
  three_days();
  // Both bounds are inclusive: the same day as from and to keeps that day's two events, and a.one,
  // at 23:59:59.999 the day before, stays out.
  EXPECT_EQ(actions({{"from", "2024-03-02"}, {"to", "2024-03-02"}}), (Actions{"a.three", "a.two"}));
  EXPECT_EQ(actions({{"from", "2024-03-02"}}), (Actions{"a.four", "a.three", "a.two"}));
  EXPECT_EQ(actions({{"to", "2024-03-01"}}), (Actions{"a.one"}));
  EXPECT_EQ(actions({{"actorId", "m1"}}), (Actions{"a.four", "a.two"}));
  EXPECT_EQ(actions({{"actorId", "m1"}, {"to", "2024-03-02"}}), (Actions{"a.two"}));
  EXPECT_EQ(actions({{"actorId", "m2"}}), Actions{});
}

TEST_F(AuditLogCommandTest, PagesFollowTheCursorToTheEnd) {
  three_days();
  // A null actorId counts as no filter, so all four events are paged.
  Json query = {{"limit", 2}, {"actorId", nullptr}};
  Actions seen;
  std::vector<Json> cursors;
  for (;;) {
    const core::Result<Json> reply = page({query});
    ASSERT_TRUE(reply);
    for (const Json& row : (*reply)["rows"]) seen.push_back(row["action"]);
    cursors.push_back((*reply)["nextCursor"]);
    if ((*reply)["nextCursor"].is_null()) break;
    query["cursor"] = (*reply)["nextCursor"];
  }
  EXPECT_EQ(seen, (Actions{"a.four", "a.three", "a.two", "a.one"}));
  // The first page shows ids 4 and 3 and hands out "3", the last id shown. The second page takes
  // ids below 3, shows 2 and 1, and finds nothing further, so its cursor is null.
  EXPECT_EQ(cursors, (std::vector<Json>{"3", nullptr}));
}

TEST_F(AuditLogCommandTest, TheLargestPageHoldsFiveHundredRows) {
  // Makes ids 1 to 501, one row more than the largest page.
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<501) "
      "INSERT INTO audit_log(at,action,detail) SELECT '2024-03-01T00:00:00Z','bulk','{}' FROM n"));
  const core::Result<Json> first = page({{{"limit", 500}}});
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["rows"].size(), 500u);
  // Ids 501 down to 2 fill the page, which leaves only id 1 below the cursor.
  EXPECT_EQ((*first)["nextCursor"], "2");
  const core::Result<Json> last = page({{{"limit", 500}, {"cursor", "2"}}});
  ASSERT_TRUE(last);
  ASSERT_EQ((*last)["rows"].size(), 1u);
  EXPECT_EQ((*last)["rows"][0]["id"], "1");
  EXPECT_EQ((*last)["nextCursor"], Json(nullptr));
}

TEST_F(AuditLogCommandTest, RefusedQueries) {
  const core::EngineError bad_limit = core::invalid_input("Choose an audit limit from 1 to 500");
  const core::EngineError bad_cursor = core::invalid_input("Invalid audit cursor");
  const core::EngineError fields = core::invalid_input(core::kCheckFields);
  struct Case {
    Json query;
    core::EngineError error;
  };
  // Queries with two faults pin the order of the checks: limit before cursor, and cursor before
  // the length of actorId. Wrong types, a negative limit, an unknown member and an argument that
  // is no record fail with kCheckFields instead, when the record is read.
  const std::vector<Case> cases = {
      {{{"limit", 0}}, bad_limit},
      {{{"limit", 501}}, bad_limit},
      {{{"limit", 0}, {"cursor", "x"}}, bad_limit},  // the limit is checked first
      {{{"from", "2024-03-02"}, {"to", "2024-03-01"}},
       core::invalid_input("The start date must be on or before the end date")},
      {{{"cursor", "0"}}, bad_cursor},
      {{{"cursor", "-1"}}, bad_cursor},
      {{{"cursor", "abc"}}, bad_cursor},
      {{{"cursor", ""}}, bad_cursor},
      {{{"cursor", "1.5"}}, bad_cursor},
      {{{"cursor", "99999999999999999999"}}, bad_cursor},
      {{{"cursor", "x"}, {"actorId", std::string(257, 'a')}}, bad_cursor},
      {{{"actorId", std::string(257, 'a')}}, core::invalid_input(core::kTextTooLong)},
      {{{"from", "2024-02-30"}},
       (core::EngineError{"INVALID_DATE", "Enter a valid date in YYYY-MM-DD format"})},
      {{{"limit", -1}}, fields},
      {{{"limit", 1.5}}, fields},
      {{{"cursor", 2}}, fields},
      {{{"page", 1}}, fields},
      {"recent", fields},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page({c.query}), std::unexpected(c.error)) << c.query.dump();
  // Exactly 256 bytes still pass. No row with id 7 has to exist, because the cursor is only an
  // upper bound.
  EXPECT_TRUE(page({{{"actorId", std::string(256, 'a')}, {"limit", 1}, {"cursor", "7"}}}));
}

// Each member of a detail is read with the grants of its classes, the record's
// classes where the action names its record; the event itself stays listed for
// every reader, and the actor's block with it.
TEST_F(AuditLogCommandTest, EachMemberIsReadWithTheGrantsOfItsClasses) {
  // The unlisted member note falls to the action's others, General, and so does the array detail
  // of the second event as a whole.
  const AuditAction action{"a.person",
                           FieldClass::General,
                           {{"id", kAuditOpen},
                            {"email", FieldClass::Personal},
                            {"gross", FieldClass::Pay},
                            {"sick", FieldClass::Health},
                            {"name", FieldClass::Directory},
                            {"amount", kOfRecord},
                            {"both", FieldClass::Pay | FieldClass::Identity}}};
  const Json detail{{"id", "e1"},  {"email", "a@b"}, {"gross", 5302967}, {"sick", "yes"},
                    {"name", "F"}, {"note", "n"},    {"amount", 1},      {"both", 2}};
  ctx->session_actor = core::Actor{"m9", "Achieng", {}, {}, {}, {}};
  // The last argument names the record's classes, so amount, marked kOfRecord, is read with the
  // grant for Pay.
  ASSERT_TRUE(write_audit_log(*ctx, action, detail, FieldClass::Pay));
  ASSERT_TRUE(write_audit_log(*ctx, action, Json::array({1})));
  ctx->session_actor.reset();
  const auto member = [](std::vector<std::string> grants) {
    return core::Actor{"m1", "Wanjiku", {}, {}, std::move(grants), {}};
  };
  struct Case {
    const char* reader;
    std::optional<core::Actor> actor;
    std::vector<std::string> members;  // in name order
    bool whole_read;                   // the detail that is not an object
  };
  // In these cases hr.view opens the General and Personal members, payroll.view opens Pay, and
  // adding hr.sensitive opens Health and Identity. The member both needs Pay and Identity
  // together, so HR with pay does not get it until hr.sensitive is added.
  const std::vector<Case> cases = {
      {"a viewer", member({"reports.view"}), {"actor", "id", "name"}, false},
      {"HR", member({"hr.view"}), {"actor", "email", "id", "name", "note"}, true},
      {"HR with pay",
       member({"hr.view", "payroll.view"}),
       {"actor", "amount", "email", "gross", "id", "name", "note"},
       true},
      {"HR with everything",
       member({"hr.view", "hr.sensitive", "payroll.view"}),
       {"actor", "amount", "both", "email", "gross", "id", "name", "note", "sick"},
       true},
      {"pay alone", member({"payroll.view"}), {"actor", "amount", "gross", "id", "name"}, false},
      {"the device owner",
       std::nullopt,
       {"actor", "amount", "both", "email", "gross", "id", "name", "note", "sick"},
       true},
  };
  for (const Case& c : cases) {
    // The actor set here is the reader; the events were written by m9, and the writer has no say
    // in what is read.
    ctx->session_actor = c.actor;
    const core::Result<Json> reply = page({});
    ctx->session_actor.reset();
    ASSERT_TRUE(reply) << c.reader;
    ASSERT_EQ((*reply)["rows"].size(), 2u) << c.reader;
    std::vector<std::string> members;
    // Newest first puts the array detail at index 0 and the object at index 1.
    for (const auto& [key, value] : (*reply)["rows"][1]["detail"].items()) members.push_back(key);
    // Sorting keeps the comparison free of the order in which the JSON holds its members.
    std::ranges::sort(members);
    EXPECT_EQ(members, c.members) << c.reader;
    // An array has no named members to take out, so it comes back whole or as null.
    EXPECT_EQ((*reply)["rows"][0]["detail"].is_null(), !c.whole_read) << c.reader;
  }
}

// A row whose classes name a word this build does not know is read by the
// device owner alone.
TEST_F(AuditLogCommandTest, AnUnknownClassWordKeepsItsMemberBack) {
  // The classes give a the unknown word "later" and have no entry for b. The unknown word holds a
  // back even from a reader with both HR grants, while b stays in the detail.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO audit_log(at,action,detail,detail_classes) VALUES"
                          "('2024-03-01','x','{\"a\":1,\"b\":2}','{\"a\":[\"later\"]}')"));
  ctx->session_actor = core::Actor{"m1", "Wanjiku", {}, {}, {"hr.view", "hr.sensitive"}, {}};
  EXPECT_EQ((*page({}))["rows"][0]["detail"], Json({{"b", 2}}));
  ctx->session_actor.reset();
  EXPECT_EQ((*page({}))["rows"][0]["detail"], Json({{"a", 1}, {"b", 2}}));
}

TEST_F(AuditLogCommandTest, AStoredDetailThatIsNotJsonIsAStorageFailure) {
  // A lone brace does not parse, and one such row fails the whole page instead of being skipped.
  ASSERT_TRUE(
      sql_execute(db(), "INSERT INTO audit_log(at,action,detail) VALUES('2024-03-01','x','{')"));
  EXPECT_EQ(page({}).error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
