/*
 * Runs the reveal and its report through the bound methods on a payroll fixture, then looks at
 * audit_log itself. The first test walks a table of grants, employees and fields, comparing each
 * answer and the number of rows it added. The second moves the host clock between reveals and asks
 * for them by date and employee. Both depend on the two employees SetUp stores: e-1 with a payment
 * number, a permit and a sex, e-2 paid in cash.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

class FieldReveals : public test_support::PayrollTest {
 public:
  void SetUp() override {
    PayrollTest::SetUp();
    EmployeeInput banked = test_support::pay_record("Wanjiru", 10'000'000);
    banked.work_permit =
        WorkPermit{.number = "WP-1", .permit_class = "G", .expires_on = "2027-01-01"};
    banked.sex = "female";
    store_employee("e-1", banked);
    EmployeeInput cash = test_support::pay_record("Otieno", 9'000'000);
    cash.payment_method = CashPayment{};
    store_employee("e-2", cash);
  }

  // Folds value and error into one text, the error as "CODE: message", so one table column can
  // hold either.
  std::string reveal(std::string_view employee, std::string_view field) {
    const auto reply = run("revealEmployeeField", {core::Json::array({employee, field})});
    return reply ? reply->get<std::string>() : reply.error().code + ": " + reply.error().message;
  }

  std::int64_t reveals() {
    return count("SELECT count(*) FROM audit_log WHERE action='hr.field.revealed'");
  }
};

// Each reveal either answers the value with one audit row, or refuses with none.
TEST_F(FieldReveals, ASensitiveFieldIsShownOnlyToItsGrantsAndEveryShowingIsAudited) {
  struct Case {
    // Absent grants mean no session actor at all, not an actor without grants.
    std::optional<std::vector<std::string>> grants;
    const char* employee;
    const char* field;
    const char* outcome;
  };
  // Cases keep only a pointer into this text, so it must outlive the table.
  const std::string forbidden =
      "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.";
  const Case cases[] = {
      {std::vector<std::string>{"hr.sensitive"}, "e-1", "kraPin", "A123456789B"},
      {std::vector<std::string>{"hr.sensitive"}, "e-1", "sex", "female"},
      {std::vector<std::string>{"hr.sensitive"}, "e-1", "basicPay", forbidden.c_str()},
      {std::vector<std::string>{"hr.sensitive", "payroll.view"}, "e-1", "basicPay", "10000000"},
      {std::vector<std::string>{"hr.sensitive", "payroll.view"}, "e-1", "paymentMethod",
       "0123456789"},
      {std::vector<std::string>{"hr.view", "payroll.view"}, "e-1", "kraPin", forbidden.c_str()},
      {std::nullopt, "e-1", "workPermit",
       R"({"number":"WP-1","class":"G","expiresOn":"2027-01-01"})"},
      {std::nullopt, "e-1", "name", "INVALID_INPUT: Only masked fields are revealed"},
      {std::nullopt, "e-1", "nickname", "INVALID_INPUT: Only masked fields are revealed"},
      {std::nullopt, "e-2", "paymentMethod", "NOT_FOUND: Paid in cash"},
      {std::nullopt, "e-1", "identityNumber", "NOT_FOUND: Nothing is recorded for this field"},
      {std::nullopt, "e-9", "kraPin", "NOT_FOUND: Employee not found"},
  };
  for (const Case& row : cases) {
    if (row.grants) {
      ctx->session_actor = test_support::member_actor(*row.grants);
    } else {
      ctx->session_actor.reset();
    }
    // Counted afresh for every case, since the rows of earlier cases stay in the log.
    const std::int64_t before = reveals();
    const std::string outcome = reveal(row.employee, row.field);
    EXPECT_EQ(outcome, row.outcome) << row.field;
    // Errors are told from values by their ": "; the brace test keeps a JSON value counted as an
    // answer even if it held that pair.
    const bool answered = outcome.find(": ") == std::string::npos || outcome.starts_with("{");
    EXPECT_EQ(reveals() - before, answered ? 1 : 0) << row.field;
  }
  // The lowest id belongs to the first case, whose detail must hold e-1 and kraPin.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.employeeId') AS a,"
                      "json_extract(detail,'$.field') AS b FROM audit_log "
                      "WHERE action='hr.field.revealed' ORDER BY id LIMIT 1"),
            "e-1 kraPin");
}

TEST_F(FieldReveals, TheReportListsRevealsInTheRangeNewestFirstForOneEmployee) {
  ctx->session_actor = test_support::member_actor({"hr.sensitive", "payroll.view"});
  // Half an hour before midnight, so the report ending on 2024-03-01 shows that the end day counts
  // in full.
  host->now = "2024-03-01T23:30:00.000Z";
  EXPECT_EQ(reveal("e-1", "kraPin"), "A123456789B");
  host->now = "2024-03-02T08:00:00.000Z";
  EXPECT_EQ(reveal("e-1", "basicPay"), "10000000");
  EXPECT_EQ(reveal("e-2", "kraPin"), "A123456789B");
  // Each row becomes "employee/field", joined by spaces in reply order, so one comparison covers
  // content and order; an error becomes its code.
  const auto fields_of = [this](const core::Json& query) {
    const auto reply = run("fieldRevealReport", {query});
    if (!reply) return reply.error().code;
    std::string text;
    for (const core::Json& row : *reply) {
      text += (text.empty() ? "" : " ") + row["employeeId"].get<std::string>() + "/" +
              row["field"].get<std::string>();
    }
    return text;
  };
  EXPECT_EQ(fields_of(core::Json::object()), "e-2/kraPin e-1/basicPay e-1/kraPin");
  EXPECT_EQ(fields_of(core::Json{{"employeeId", "e-1"}}), "e-1/basicPay e-1/kraPin");
  EXPECT_EQ(fields_of(core::Json{{"endDate", "2024-03-01"}}), "e-1/kraPin");
  EXPECT_EQ(fields_of(core::Json{{"startDate", "2024-03-02"}, {"employeeId", "e-1"}}),
            "e-1/basicPay");
  EXPECT_EQ(fields_of(nullptr), "INVALID_INPUT");
  const core::Json row = ok("fieldRevealReport", {core::Json{{"endDate", "2024-03-01"}}})[0];
  // Compared as dumped text, so the key order set in serialize_field_reveal is pinned as well as
  // the values.
  EXPECT_EQ(row.dump(), R"({"employeeId":"e-1","field":"kraPin","actorId":"m-1",)"
                        R"("actorName":"Akinyi","at":"2024-03-01T23:30:00.000Z"})");
}

}  // namespace
}  // namespace tavoro::db
