/*
 * Drives the saveEmployee command through the HR fixture, then checks the employee row, its
 * stamps, the audit log and the refusal texts. The usual path is to save a person with saved_new,
 * turn the stored form into what a client might send back (masked, with keys left out, or
 * redacted) and save that again. Results are read from the database, since a reply does not show
 * everything that was stored. Where a test changes the clock or the caller's rights, it does so
 * after the first save, so that only the edit runs under the new ones.
 */
#include "db/hr/employees/employee_save.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::person;

// Three bullets and a space; the tests append the tail that stays visible, so a masked
// "0123456789" is sent as the bullets followed by "789".
constexpr std::string_view kMaskBullets = "\u2022\u2022\u2022 ";

// Holds all four values that masked_form replaces, so a test can tell a kept number from an
// overwritten one.
EmployeeInput banked(std::string name) {
  EmployeeInput record = person(std::move(name));
  record.kra_pin = "A123456789B";
  record.identity_number = "12345678";
  record.work_permit = WorkPermit{"WP-1", "G", "2026-01-01"};
  record.payment_method = BankPayment{"01", "001", "0123456789", std::nullopt};
  return record;
}

class SaveTest : public test_support::HrTest {
 protected:
  // A new person saved; the stored record's written form (replies carry the
  // record redacted).
  Json saved_new(const EmployeeInput& record) {
    const Json reply = ok("saveEmployee", {employee_input_to_json(record)});
    return stored(reply["id"].get<std::string>());
  }

  // The stored form with its masked values as the profile form sends them back.
  Json masked_form(const Json& data) {
    // Fits only a form made from banked: each tail below is the last three characters of the value
    // set there, as "P-1" is of "WP-1".
    Json form = data;
    form["kraPin"] = std::string(kMaskBullets) + "89B";
    form["identityNumber"] = std::string(kMaskBullets) + "678";
    form["workPermit"]["number"] = std::string(kMaskBullets) + "P-1";
    form["paymentMethod"]["account"] = std::string(kMaskBullets) + "789";
    return form;
  }

  // The newest save's list of changed keys as JSON text, such as ["paymentMethod"]. Rows are
  // ordered by rowid because the tests' clock can stand still between two saves.
  std::string last_saved_fields() {
    return rows_text(
        "SELECT json_extract(detail,'$.fields') AS f FROM audit_log WHERE action="
        "'hr.employee.saved' ORDER BY rowid DESC LIMIT 1");
  }
};

TEST_F(SaveTest, AnUnchangedFormWithMaskedValuesChangesNothing) {
  const Json data = saved_new(banked("Wanjiru"));
  const std::string id = data["id"];
  const std::string stamps = column(id, "data_clock_json");
  // With the clock moved on, a renewed stamp would differ from the first, so equal stamps show
  // that no key was stamped again.
  host->now = "2024-03-02T08:00:00.000Z";
  ok("saveEmployee", {masked_form(data)});
  EXPECT_EQ(stored(id), data);
  EXPECT_EQ(column(id, "data_clock_json"), stamps);
  // A save that changes nothing is still audited, with an empty list of fields.
  EXPECT_EQ(last_saved_fields(), "[]");
}

TEST_F(SaveTest, AMaskedAccountKeepsOnlyTheStoredNumberBesideANewBankAndBranch) {
  const Json data = saved_new(banked("Wanjiru"));
  Json form = masked_form(data);
  form["paymentMethod"]["bank"] = "11";
  form["paymentMethod"]["branch"] = "002";
  ok("saveEmployee", {form});
  // The new bank and branch are taken while the account is again the full stored number. The audit
  // below names the top-level key once, not the two details inside it.
  EXPECT_EQ(
      stored(form["id"].get<std::string>())["paymentMethod"].dump(),
      R"({"kind":"bank","bank":"11","branch":"002","account":"0123456789","accountName":null})");
  EXPECT_EQ(last_saved_fields(), R"(["paymentMethod"])");
}

TEST_F(SaveTest, AMaskedNumberOfAnotherKindGoesOnAsSent) {
  const Json data = saved_new(banked("Wanjiru"));
  Json form = masked_form(data);
  // The stored method is a bank account, so it has no M-Pesa number to put in place of the masked
  // one.
  form["paymentMethod"] = Json{{"kind", "mpesa"}, {"number", std::string(kMaskBullets) + "789"}};
  ok("saveEmployee", {form});
  EXPECT_EQ(stored(form["id"].get<std::string>())["paymentMethod"]["number"],
            std::string(kMaskBullets) + "789");
}

TEST_F(SaveTest, ChangesThatBelongToEventsAreRefusedByName) {
  Json form = saved_new(person("Wanjiru"));
  // Set in the opposite order to the refusal, which names both keys in byte order, basicPay first.
  form["jobTitle"] = "Chef";
  form["basicPay"] = 90'000;
  EXPECT_EQ(refusal("saveEmployee", {form}),
            "INVALID_INPUT: basicPay, jobTitle change through events. Use Record change "
            "(recordEmployeeEvent) for job, branch, manager, status and contract, or Record pay "
            "change (recordPayChange) for pay.");
}

// The built-in HR role sees no pay or payment details: it saves the record as
// its profile shows it, and what it cannot see stays as stored, whether it is
// left out or sent as the redacted reply carried it.
TEST_F(SaveTest, ACallerWhoCannotSeePayCorrectsTheDetailsItSees) {
  EmployeeInput paid = banked("Wanjiru");
  paid.basic_pay = 4'500'000;
  paid.recurring_items = {test_support::one_of(
      test_support::pay_item("house", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true),
      500'000)};
  const Json data = saved_new(paid);
  const std::string id = data["id"];
  // The rights are narrowed only after the first save, because a record with pay and a bank
  // account cannot be added without a payroll right.
  as_hr({"hr.view", "hr.edit", "hr.sensitive"});
  Json left_out = masked_form(data);
  // A mix of keys that change only through events, such as basicPay, and keys a plain save may
  // change, such as kraPin; both sorts have to come back from the stored record.
  for (const char* key :
       {"basicPay", "recurringItems", "paymentMethod", "frequency", "resident",
        "disabilityExemption", "disabilityExpiry", "overtimeEligible", "workPermit", "kraPin"}) {
    left_out.erase(key);
  }
  left_out["personalPhone"] = "0799888776";
  Json redacted = masked_form(data);
  redacted["personalPhone"] = "0799888776";
  // Zero pay, no items and cash stand for what the caller is not shown. Read as real values they
  // would be a change of pay and of payment method.
  redacted["basicPay"] = 0;
  redacted["recurringItems"] = Json::array();
  redacted["paymentMethod"] = Json{{"kind", "cash"}};
  redacted["address"] = "Box 12, Nakuru";
  // The order counts: the second form repeats the phone number the first has already saved, so its
  // audit lists the address alone.
  for (const auto& [form, fields] :
       {std::pair{left_out, R"(["personalPhone"])"}, std::pair{redacted, R"(["address"])"}}) {
    ok("saveEmployee", {form});
    EXPECT_EQ(last_saved_fields(), fields);
    const Json now = stored(id);
    EXPECT_EQ(now["basicPay"], 4'500'000);
    EXPECT_EQ(now["recurringItems"], data["recurringItems"]);
    EXPECT_EQ(now["paymentMethod"], data["paymentMethod"]);
    EXPECT_EQ(now["workPermit"], data["workPermit"]) << "shown to nobody, left out: kept";
    EXPECT_EQ(now["kraPin"], data["kraPin"]);
  }
  EXPECT_EQ(stored(id)["personalPhone"], "0799888776");
  Json own = redacted;
  // Neither the stored 4,500,000 nor the redacted 0.
  own["basicPay"] = 5'000'000;
  EXPECT_EQ(refusal("saveEmployee", {own}).substr(0, 14), "INVALID_INPUT:")
      << "a pay of its own is not an echo: it goes to the checks, which refuse it";
}

TEST_F(SaveTest, ANewPersonWhoHasLeftIsStoredInactiveWithHireAndExit) {
  EmployeeInput left = person("Wanjiru");
  // The fixture's clock stands at 2024-03-01, so this day is already past and the record is stored
  // inactive without the test setting the flag.
  left.end_date = "2024-02-29";
  const Json data = saved_new(left);
  EXPECT_EQ(data["active"], false);
  EXPECT_EQ(rows_text("SELECT kind FROM employee_events ORDER BY effective_date"), "hire; exit");

  EmployeeInput inactive = person("Otieno");
  // Inactive without a last day leaves no date for an exit event, and the save refuses it.
  inactive.active = false;
  EXPECT_EQ(refusal("saveEmployee", {employee_input_to_json(inactive)}),
            "INVALID_INPUT: A new person starts as active. Add their last day if they have "
            "already left.");
}

TEST_F(SaveTest, TheNoteIsCheckedFirst) {
  EmployeeInput record = person("Wanjiru");
  // Two problems at once show the order of the checks: the weekly hours are reported only after
  // the note for the service date has passed.
  record.continuous_service_from = "2020-01-01";
  record.weekly_hours = 0;
  const Json form = employee_input_to_json(record);
  EXPECT_EQ(refusal("saveEmployee", {form, Json(std::string(1001, 'n'))}),
            "INVALID_INPUT: This text is too long. Shorten it and try again.");
  // A note of blanks alone counts as no note.
  EXPECT_EQ(refusal("saveEmployee", {form, Json("   ")}),
            "NOTE_REQUIRED: Add a note explaining the continuous service date.");
  EXPECT_EQ(refusal("saveEmployee", {form, Json("Transferred from the sister company")}),
            "INVALID_INPUT: Weekly hours must be from 1 to 168");
  // A service date equal to the start date needs no explanation, so this save passes without a
  // note.
  record.continuous_service_from = record.start_date;
  record.weekly_hours = 40;
  ok("saveEmployee", {employee_input_to_json(record)});
}

TEST_F(SaveTest, PayAndBankNeedPayrollEdit) {
  const Json data = saved_new(banked("Wanjiru"));
  ctx->session_actor = test_support::member_actor({"hr.edit", "hr.sensitive"});
  Json form = data;
  form["paymentMethod"]["account"] = "999";
  EXPECT_EQ(refusal("saveEmployee", {form}).substr(0, 13), "HR_FORBIDDEN:");
  EmployeeInput paid = person("Otieno");
  paid.basic_pay = 1;
  EXPECT_EQ(refusal("saveEmployee", {employee_input_to_json(paid)}).substr(0, 13), "HR_FORBIDDEN:");
  // Starts again from the stored form, so the address is the only change: a bank account in the
  // record is no obstacle while it stays the same.
  form = data;
  form["address"] = "Nakuru";
  ok("saveEmployee", {form});
  EXPECT_EQ(stored(form["id"].get<std::string>())["address"], "Nakuru");
}

}  // namespace
}  // namespace tavoro::db
