/*
 * Drives the recordExport method through dispatch and reads every answer back as one short string,
 * so a test can compare the running count or the refusal in a single line. The count lives in
 * audit_log, where an allowed export leaves a row, so the order of calls within a test matters: an
 * export that succeeds uses up one place for the ones after it. Tests vary the cap in meta, the
 * host's clock and the session's actor, and check both the answer and what was recorded. The last
 * test looks kinds up directly, without any books.
 */
#include "db/sales/exports/record_export.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;
using test_support::SalesTest;

// Holds the request builders and the two ways of looking at a result: the answer itself and the
// rows it left in the audit log.
class RecordExportTest : public SalesTest {
 public:
  // The request travels as the single positional argument, so reading its fields is under test
  // along with the checks.
  core::Result<Json> record(const Json& request) {
    const std::vector<Json> args = {request};
    return dispatch(books(), "recordExport", args);
  }

  // "used/limit", or the refusal as "CODE: sentence".
  std::string outcome(const Json& request) {
    // A refusal and an allowance share one string form: the third export under a cap of 50 gives
    // "3/50", a missing grant gives "FORBIDDEN: ...".
    const auto answer = record(request);
    if (!answer) return answer.error().code + ": " + answer.error().message;
    return (*answer)["used"].dump() + "/" + (*answer)["limit"].dump();
  }

  // The default period is the longest that passes, the whole of a leap year, so a test that
  // changes one end can tip it over the limit.
  static Json invoices(std::string_view from = "2024-01-01", std::string_view to = "2024-12-31") {
    return {{"kind", "list.invoices"}, {"format", "csv"}, {"from", from}, {"to", to}};
  }

  // Carries no period, which suits kinds that need none; tests also pass other kinds here to leave
  // out a field those kinds require.
  static Json report(std::string_view kind = "report.balanceSheet") {
    return {{"kind", kind}, {"format", "pdf"}};
  }

  // Replaces the stored value, so one test can move the cap several times. The value is stored as
  // text, which lets tests store caps that are not numbers.
  void set_cap(std::string_view cap) {
    ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO meta(key,value) VALUES(?,?)",
                            {std::string("export.dailyCap"), std::string(cap)}));
  }

  // Counts across days and people, unlike the allowance, which counts one person's exports of one
  // day.
  std::int64_t recorded() {
    return count("SELECT COUNT(*) FROM audit_log WHERE action='export.file'");
  }
};

// The fiftieth export is of another kind than the 49 before it, so the cap must count the kinds
// together.
TEST_F(RecordExportTest, TheFiftiethExportOfTheDayIsTheLast) {
  for (int i = 1; i < 50; ++i) ASSERT_EQ(outcome(report()), std::to_string(i) + "/50");
  EXPECT_EQ(outcome(invoices()), "50/50");
  EXPECT_EQ(outcome(report()),
            "EXPORT_LIMIT: You've reached today's 50 exports. More are available tomorrow.");
  // Fifty rows after fifty-one calls: the refused call left none.
  EXPECT_EQ(recorded(), 50);
  // A member counts apart from the device owner.
  books().session_actor = member_actor({"reports.view"});
  EXPECT_EQ(outcome(report()), "1/50");
}

// A cap that is not a plain whole number in range falls back to the default of 50 instead of
// blocking exports or lifting the limit.
TEST_F(RecordExportTest, TheCapIsAWholeNumberFromOneToAThousand) {
  struct Case {
    const char* cap;
    const char* first;
  };
  // The cases share one day, so the used figure climbs from case to case and their order matters.
  // By the last case six exports are recorded, which is already past a cap of 5, hence the
  // refusal.
  const std::vector<Case> cases = {
      {"0", "1/50"},
      {"1001", "2/50"},
      {"five", "3/50"},
      {"5.0", "4/50"},
      {" 5", "5/50"},
      {"1000", "6/1000"},
      {"5",
       "EXPORT_LIMIT: You've reached today's 5 exports. "
       "More are available tomorrow."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    set_cap(c.cap);
    EXPECT_EQ(outcome(report()), c.first);
  }
  // Six were recorded and the refused one was not, so this is the seventh. Had the refusal been
  // counted, the answer would be EXPORT_LIMIT.
  set_cap("7");
  EXPECT_EQ(outcome(report()), "7/7");
}

// With a cap of one, a second export passes exactly when a new day has begun.
TEST_F(RecordExportTest, TheDayTurnsAtTheBooksMidnight) {
  set_cap("1");
  // 23:59 in Nairobi, and the same UTC day a minute later, which is Nairobi's next day.
  host->now = "2024-03-01T20:59:00.000Z";
  EXPECT_EQ(outcome(report()), "1/1");
  EXPECT_EQ(outcome(report()).substr(0, 12), "EXPORT_LIMIT");
  host->now = "2024-03-01T21:00:00.000Z";
  EXPECT_EQ(outcome(report()), "1/1");
  // Stored instants with their own offset fall on the day they name in the book's zone.
  ASSERT_TRUE(sql_execute(db(), "DELETE FROM audit_log"));
  // The log was emptied first, so this row alone can use up the cap. Its instant is 21:30 UTC on 1
  // March, but 00:30 on 2 March in Nairobi, the day the clock now stands in there.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO audit_log(at,action,detail) VALUES "
                          "('2024-03-02T00:30:00+03:00','export.file','{}')"));
  EXPECT_EQ(outcome(report()).substr(0, 12), "EXPORT_LIMIT");
}

// Several requests break more than one rule on purpose, so the expected message also fixes the
// order of the checks.
TEST_F(RecordExportTest, TheFirstFailingCheckIsReportedAndNothingIsRecorded) {
  books().session_actor = member_actor({"sales.view"});
  Json long_filters = invoices();
  // One character past the longest filter text that is accepted.
  long_filters["filters"] = std::string(501, 'f');
  const Json reversed = invoices("2024-02-01", "2024-01-31");
  Json subject = report("subject_records");
  // A supplier is a kind of subject the export does not take; the requests built from this one
  // change just the part they test.
  subject["subject"] = {{"kind", "supplier"}, {"id", "c-1"}};
  Json employee = subject;
  employee["subject"]["kind"] = "employee";
  Json long_subject = subject;
  // Still names a supplier, so the length of the id has to be reported before the kind of subject.
  long_subject["subject"]["id"] = std::string(257, 'i');
  Json extension = invoices();
  extension["kind"] = "ext_records";
  Json typed_extension = extension;
  typed_extension["recordType"] = "x.fleet.trip";
  Json no_to = invoices();
  no_to.erase("to");
  // Wrong in both kind and format; the kind is the one reported.
  Json docx_unknown = report("report.everything");
  docx_unknown["format"] = "docx";
  const std::string period_message = "INVALID_INPUT: Choose a period of up to 12 months.";
  struct Case {
    const char* name;
    Json request;
    std::string outcome;
  };
  // The member holds sales.view alone. The first rows fail while the argument is being read,
  // before any rule about kinds applies: 4,294,967,296 is one more than 32 bits can hold, and 30
  // February is no day. The docx row has no period either, so the format is checked before the
  // period. From 2024-01-01 to 2025-01-01 is 367 days with both ends counted, one more than the
  // leap year 2024 has.
  const std::vector<Case> cases = {
      {"not an object", "list.invoices", "INVALID_INPUT: " + std::string(core::kCheckFields)},
      {"unknown key", Json{{"kind", "list.invoices"}, {"format", "csv"}, {"sheet", 1}},
       "INVALID_INPUT: " + std::string(core::kCheckFields)},
      {"rows beyond 32 bits",
       Json{{"kind", "list.invoices"}, {"format", "csv"}, {"rows", 4'294'967'296}},
       "INVALID_INPUT: " + std::string(core::kCheckFields)},
      {"date of no day", invoices("2024-02-30"),
       "INVALID_DATE: Enter a valid date in YYYY-MM-DD format"},
      {"unknown kind first", docx_unknown, "INVALID_INPUT: This export is not available"},
      {"kinds match exactly", report("List.invoices"),
       "INVALID_INPUT: This export is not available"},
      {"docx", Json{{"kind", "list.invoices"}, {"format", "docx"}},
       "INVALID_INPUT: Choose PDF, Excel or CSV"},
      {"filters", long_filters, "INVALID_INPUT: " + std::string(core::kTextTooLong)},
      {"grant", report("list.employees"), "FORBIDDEN: This request is not available remotely"},
      {"start after end", reversed,
       "INVALID_INPUT: The start date must be on or before the end date"},
      {"no end", no_to, period_message},
      {"a year and a day", invoices("2024-01-01", "2025-01-01"),
       "INVALID_INPUT: Choose up to 12 months per file."},
      {"no record type", extension, "INVALID_INPUT: Choose the list to export"},
      {"no extension installed", typed_extension,
       "NOT_FOUND: That list is not installed in these books."},
      {"no subject", report("subject_records"),
       "INVALID_INPUT: Choose the person the request is about"},
      {"long subject id", long_subject, "INVALID_INPUT: " + std::string(core::kTextTooLong)},
      {"supplier", subject, "INVALID_INPUT: Choose a contact or an employee"},
      {"employee without hr.view", employee, "FORBIDDEN: This request is not available remotely"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.request), c.outcome);
  }
  // Checked once after the whole table, so a row written by any of the refusals would show.
  EXPECT_EQ(recorded(), 0);

  EXPECT_EQ(outcome(invoices()), "1/50");
  // From a leap day to the last day of the next February is 366 days with both ends counted, as
  // long as the whole of 2024.
  EXPECT_EQ(outcome(invoices("2024-02-29", "2025-02-28")), "2/50");
  books().session_actor = member_actor({"sales.view", "hr.view"});
  // The same request was refused in the table above; adding hr.view is what lets it through.
  EXPECT_EQ(outcome(employee), "3/50");
}

// The owner needs no listed grants, while a member or the assistant is held to theirs.
TEST_F(RecordExportTest, TheDeviceOwnerHoldsEveryGrantButTheAssistantMakesNoPack) {
  Json pack = invoices();
  pack["kind"] = "pack.accountant";
  pack["format"] = "zip";
  EXPECT_EQ(outcome(report("list.employees")), "1/50");
  EXPECT_EQ(outcome(pack), "2/50");
  Json about_contact = report("subject_records");
  about_contact["subject"] = {{"kind", "contact"}, {"id", "c-1"}};
  EXPECT_EQ(outcome(about_contact), "3/50");

  books().session_actor =
      test_support::actor_via(core::ActorVia::assistant(), {"reports.view", "sales.view"});
  // The assistant holds reports.view, the grant the pack needs, so this refusal comes from who is
  // asking and not from a missing grant.
  EXPECT_EQ(outcome(pack), "AI_CEILING: The accountant pack is made by the signed-in person.");
  books().session_actor = member_actor({"sales.view"});
  EXPECT_EQ(outcome(pack), "FORBIDDEN: This request is not available remotely");
  // A request about a contact needs more than sales.view, although that grant was enough to reach
  // the subject checks in the earlier test.
  EXPECT_EQ(outcome(about_contact), "FORBIDDEN: This request is not available remotely");
}

// The detail is compared as text, so the order of its members counts, and a field the request left
// out is written as null.
TEST_F(RecordExportTest, TheAuditEventNamesWhatWasExported) {
  Json full = invoices();
  full["rows"] = 12;
  full["filters"] = "Unpaid only";
  ASSERT_EQ(outcome(full), "1/50");
  ASSERT_EQ(outcome(report()), "2/50");
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log WHERE action='export.file' ORDER BY id"),
            R"({"kind":"list.invoices","format":"csv","from":"2024-01-01","to":"2024-12-31",)"
            R"("rows":12,"filters":"Unpaid only","recordType":null,"subject":null}; )"
            R"({"kind":"report.balanceSheet","format":"pdf","from":null,"to":null,"rows":null,)"
            R"("filters":null,"recordType":null,"subject":null})");
}

// The name does not settle the class: list.audit needs a period although list.employees does not.
// A trailing space is enough to miss.
TEST(ExportKinds, EveryKindIsFoundByItsExactName) {
  EXPECT_EQ(find_export_kind("report.customerStatement")->grant, "sales.view");
  EXPECT_EQ(find_export_kind("list.audit")->export_class, ExportClass::Dated);
  EXPECT_EQ(find_export_kind("subject_records")->export_class, ExportClass::SubjectRecords);
  EXPECT_EQ(find_export_kind("pack.accountant")->grant, "reports.view");
  EXPECT_EQ(find_export_kind("list.invoices "), nullptr);
  EXPECT_EQ(find_export_kind(""), nullptr);
}

}  // namespace
}  // namespace tavoro::db
