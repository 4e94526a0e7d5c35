#include "db/base/audit_log_command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ranges>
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
    host->now = at;
    ctx->session_actor = std::move(actor);
    Json detail{{"n", action}};
    if (named.first != nullptr) detail[named.first] = named.second;
    ASSERT_TRUE(write_audit_log(*ctx, action, detail));
    ctx->session_actor.reset();
  }
  core::Result<Json> page(const std::vector<Json>& args) {
    GroupOutcome outcome = serve_assistant_and_approvals(*ctx, "auditLog", args);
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
  ASSERT_TRUE(sql_execute(
      db(), "INSERT INTO audit_log(at,action) VALUES('2024-03-04T00:00:00Z','a.bare')"));
  const core::Result<Json> all = page({});
  ASSERT_TRUE(all);
  EXPECT_EQ((*all)["nextCursor"], Json(nullptr));
  ASSERT_EQ((*all)["rows"].size(), 5u);
  EXPECT_EQ((*all)["rows"][0], core::parse_json(R"({"id":"5","at":"2024-03-04T00:00:00Z",
      "action":"a.bare","detail":null,"actorId":null,"actorName":null,"via":null})"));
  EXPECT_EQ((*all)["rows"][3], core::parse_json(R"j({"id":"2","at":"2024-03-02T00:00:00.000Z",
      "action":"a.two","detail":{"n":"a.two","actor":{"id":"m1","name":"Wanjiku (assistant)",
      "via":"ai"}},"actorId":"m1","actorName":"Wanjiku","via":"ai"})j"));
  EXPECT_EQ(page({nullptr}), all);
}

TEST_F(AuditLogCommandTest, FiltersByStoredDayAndActor) {
  three_days();
  EXPECT_EQ(actions({{"from", "2024-03-02"}, {"to", "2024-03-02"}}), (Actions{"a.three", "a.two"}));
  EXPECT_EQ(actions({{"from", "2024-03-02"}}), (Actions{"a.four", "a.three", "a.two"}));
  EXPECT_EQ(actions({{"to", "2024-03-01"}}), (Actions{"a.one"}));
  EXPECT_EQ(actions({{"actorId", "m1"}}), (Actions{"a.four", "a.two"}));
  EXPECT_EQ(actions({{"actorId", "m1"}, {"to", "2024-03-02"}}), (Actions{"a.two"}));
  EXPECT_EQ(actions({{"actorId", "m2"}}), Actions{});
}

TEST_F(AuditLogCommandTest, PagesFollowTheCursorToTheEnd) {
  three_days();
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
  EXPECT_EQ(cursors, (std::vector<Json>{"3", nullptr}));
}

TEST_F(AuditLogCommandTest, TheLargestPageHoldsFiveHundredRows) {
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<501) "
      "INSERT INTO audit_log(at,action,detail) SELECT '2024-03-01T00:00:00Z','bulk','{}' FROM n"));
  const core::Result<Json> first = page({{{"limit", 500}}});
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["rows"].size(), 500u);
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
  EXPECT_TRUE(page({{{"actorId", std::string(256, 'a')}, {"limit", 1}, {"cursor", "7"}}}));
}

// What an event says of a person's case, leave, documents or pay is read with
// the grant of that record; the event itself stays listed for every reader. An
// event about another record (an approval of a document, a notice that could
// not be sent) names its kind, and is guarded as that record's own events are.
TEST_F(AuditLogCommandTest, APrivateMattersDetailNeedsTheGrantOfItsRecord) {
  const std::vector<std::string> actions = {
      "hr.case.opened",           "hr.case.step",      "hr.leave.submitted", "hr.leave.adjustment",
      "hr.safety.incident_saved", "hr.document.saved", "hr.field.revealed",  "hr.employee.saved",
      "hr.pay_details.changed",   "payroll.advance",   "hr.exit.settled",    "hr.employee.hired",
      "hr.leave_type.saved",      "sales.invoice"};
  for (const std::string& action : actions) event("2024-03-01T08:00:00Z", action.c_str());
  struct Named {
    const char* action;
    const char* key;
    const char* kind;
  };
  const std::vector<Named> named = {
      {"approval.submitted", "docKind", "exit"},
      {"approval.decided", "docKind", "leave_request"},
      {"approval.withdrawn", "docKind", "employee_change"},
      {"approval.decided", "docKind", "payroll_run"},
      {"approval.decided", "docKind", "bill"},
      {"hr.notice.no_contact", "kind", "exit_settlement"},
      {"hr.notice.no_contact", "kind", "hr.pay_details.change_requested"},
      {"hr.notice.no_contact", "kind", "shifts_published"}};
  for (const Named& one : named) {
    event("2024-03-01T09:00:00Z", one.action, std::nullopt, {one.key, one.kind});
  }
  const std::size_t listed = actions.size() + named.size();
  // What a row's detail is about: its action, and the kind of record it names.
  const auto about = [](const Json& row) -> std::string {
    std::string text = row["action"];
    for (const char* key : {"docKind", "kind"}) {
      if (row["detail"].contains(key)) text += " " + row["detail"][key].get<std::string>();
    }
    return text;
  };
  std::vector<std::string> everything;
  for (const Named& one : std::views::reverse(named)) {
    everything.push_back(std::string(one.action) + " " + one.kind);
  }
  everything.insert(everything.end(), actions.rbegin(), actions.rend());
  const auto member = [](std::vector<std::string> grants) {
    return core::Actor{"m1", "Wanjiku", {}, {}, std::move(grants), {}};
  };
  struct Case {
    const char* reader;
    std::optional<core::Actor> actor;
    std::vector<std::string> readable;  // newest first
  };
  const std::vector<Case> cases = {
      {"a viewer",
       member({"reports.view"}),
       {"hr.notice.no_contact shifts_published", "approval.decided bill", "sales.invoice",
        "hr.leave_type.saved", "hr.employee.hired"}},
      {"an accountant",
       member({"reports.view", "hr.view", "payroll.view"}),
       {"hr.notice.no_contact shifts_published",
        "hr.notice.no_contact hr.pay_details.change_requested",
        "hr.notice.no_contact exit_settlement", "approval.decided bill",
        "approval.decided payroll_run", "approval.submitted exit", "sales.invoice",
        "hr.leave_type.saved", "hr.employee.hired", "hr.exit.settled", "payroll.advance",
        "hr.pay_details.changed"}},
      {"HR without pay",
       member({"reports.view", "hr.view", "hr.sensitive"}),
       {"hr.notice.no_contact shifts_published", "approval.decided bill",
        "approval.decided leave_request", "sales.invoice", "hr.leave_type.saved",
        "hr.employee.hired", "hr.field.revealed", "hr.document.saved", "hr.safety.incident_saved",
        "hr.leave.adjustment", "hr.leave.submitted", "hr.case.step", "hr.case.opened"}},
      {"the device owner", std::nullopt, everything},
  };
  for (const Case& c : cases) {
    ctx->session_actor = c.actor;
    const core::Result<Json> reply = page({});
    ctx->session_actor.reset();
    ASSERT_TRUE(reply) << c.reader;
    ASSERT_EQ((*reply)["rows"].size(), listed) << c.reader;
    std::vector<std::string> readable;
    for (const Json& row : (*reply)["rows"]) {
      if (!row["detail"].is_null()) readable.push_back(about(row));
    }
    EXPECT_EQ(readable, c.readable) << c.reader;
  }
}

TEST_F(AuditLogCommandTest, AStoredDetailThatIsNotJsonIsAStorageFailure) {
  ASSERT_TRUE(
      sql_execute(db(), "INSERT INTO audit_log(at,action,detail) VALUES('2024-03-01','x','{')"));
  EXPECT_EQ(page({}).error().code, "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::db
