/*
 * Checks what is left of an employee record in a payroll reply for different callers. The first
 * fixture feeds hand-built JSON to the walk, to pin down which fields each grant opens and which
 * `data` members are rewritten, and also goes through the entry to see what a second redaction
 * does to a mask. The second fixture calls the method bodies directly, before the entry's walk,
 * and checks that their replies are already redacted. The caller is whatever session_actor holds
 * at the time of the call, so each test sets it before building the replies it judges by grant.
 */
#include "db/payroll/employees/reply_redaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/payroll/payroll.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"
#include "db/payroll/testing/posted_run.hpp"
#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {
namespace {

using test_support::pay_record;

// The mask put before the last three characters of a text: 0712345678 is shown as the three
// bullets, a space and 678.
const char* const kBullets = "\u2022\u2022\u2022 ";

// Fills the fields the grant table looks at, so that a null, a zero or a left-out member in the
// reply comes from the redaction and not from a value that was never there.
EmployeeInput full_record() {
  EmployeeInput record = pay_record("Wanjiru", 10'000'000);
  record.identity_number = "12345678";
  record.work_permit =
      WorkPermit{.number = "WP-1", .permit_class = "G", .expires_on = "2027-01-01"};
  record.date_of_birth = "1990-01-01";
  record.personal_email = "w@example.com";
  record.email = "wanjiru@example.com";
  record.personal_phone = "0712345678";
  record.phone = "0722000111";
  record.sex = "female";
  record.marital_status = "married";
  record.disability_exemption = true;
  record.disability_expiry = "2027-01-01";
  record.overtime_eligible = true;
  record.recurring_items = {test_support::one_of(
      test_support::pay_item("house", PayItemKind::Earning, PayItemTreatment::Ordinary, true, true),
      2'000'000)};
  return record;
}

class ReplyRedaction : public test_support::PayrollTest {
 public:
  // Takes the reply by value because the walk rewrites it in place; the caller's own JSON stays as
  // it was and can be compared with the result.
  core::Json redacted(core::Json reply) {
    const auto done = redact_employee_reply(reply, books());
    EXPECT_TRUE(done) << done.error().message;
    return reply;
  }
};

// What each grant set sees of one record: a cell is the member's JSON text in
// the reply, "-" when the member is left out.
TEST_F(ReplyRedaction, EachGrantSetSeesItsOwnFields) {
  // Cells are matched to these names by position. A member added here needs a cell at the same
  // place in owner_row and in each row that is written out below.
  const std::vector<std::string> members = {"kraPin",
                                            "identityNumber",
                                            "workPermit",
                                            "dateOfBirth",
                                            "email",
                                            "personalPhone",
                                            "basicPay",
                                            "recurringItems",
                                            "paymentMethod",
                                            "disabilityExemption",
                                            "disabilityExpiry",
                                            "overtimeEligible",
                                            "sex",
                                            "maritalStatus",
                                            "name"};
  // The account number is masked for the device owner too: only its last three digits, 789, follow
  // the bullets.
  const std::string account = std::string(R"({"kind":"bank","bank":"01","branch":"001",)") +
                              R"("account":")" + kBullets + R"(789","accountName":null})";
  // The identity number is null and the work permit is left out even here, although full_record
  // sets both: no grant in this table brings them back.
  const std::string owner_row[] = {"null",
                                   "null",
                                   "-",
                                   R"("1990-01-01")",
                                   R"("wanjiru@example.com")",
                                   R"("0712345678")",
                                   "10000000",
                                   "[1]",
                                   account,
                                   "true",
                                   R"("2027-01-01")",
                                   "true",
                                   R"("female")",
                                   R"("married")",
                                   R"("Wanjiru")"};
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> grants;  // none: the device owner
    std::vector<std::string> row;
  };
  const std::vector<std::string> owner(std::begin(owner_row), std::end(owner_row));
  // What the payment method reads as without payroll.view: the bank details are replaced by plain
  // cash, not masked.
  const std::string cash = R"({"kind":"cash"})";
  const std::vector<Case> cases = {
      {"the device owner", std::nullopt, owner},
      {"all three grants", std::vector<std::string>{"hr.view", "payroll.view", "hr.sensitive"},
       owner},
      {"no grant",
       std::vector<std::string>{},
       {"null", "null", "-", "-", "null", std::string("\"") + kBullets + "678\"", "0", "[0]", cash,
        "false", "null", "-", "-", "-", R"("Wanjiru")"}},
      {"hr.view and payroll.view",
       std::vector<std::string>{"hr.view", "payroll.view"},
       {"null", "null", "-", R"("1990-01-01")", R"("wanjiru@example.com")", R"("0712345678")",
        "10000000", "[1]", account, "true", R"("2027-01-01")", "true", "-", "-", R"("Wanjiru")"}},
      {"hr.sensitive alone",
       std::vector<std::string>{"hr.sensitive"},
       {"null", "null", "-", "-", "null", std::string("\"") + kBullets + "678\"", "0", "[0]", cash,
        "false", "null", "-", R"("female")", R"("married")", R"("Wanjiru")"}},
  };
  for (const Case& row : cases) {
    // The context is shared by all the cases, so the actor is set or cleared on each pass;
    // otherwise a case would run with the grants of the one before it.
    if (row.grants) {
      ctx->session_actor = test_support::member_actor(*row.grants);
    } else {
      ctx->session_actor.reset();
    }
    const core::Json reply = redacted(core::Json{{"data", employee_input_to_json(full_record())}});
    const core::Json& data = reply["data"];
    for (std::size_t i = 0; i < members.size(); ++i) {
      std::string seen = "-";
      if (data.contains(members[i])) {
        // Recurring items are compared by their number only: the one item of full_record gives
        // [1], a redacted list [0]. Other members are compared as JSON text, so a string keeps its
        // quotes and a null member reads "null", which is distinct from the "-" of a member left
        // out.
        seen = members[i] == "recurringItems" ? "[" + std::to_string(data[members[i]].size()) + "]"
                                              : data[members[i]].dump();
      }
      EXPECT_EQ(seen, row.row[i]) << row.name << ": " << members[i];
    }
  }
}

TEST_F(ReplyRedaction, OnlyDataMembersThatReadAsRecordsAreRewritten) {
  ctx->session_actor = test_support::member_actor({});
  const core::Json record = employee_input_to_json(full_record());
  // One unknown key, or one expected key missing, is enough for the JSON not to read as a record,
  // and the walk then leaves it exactly as it came.
  core::Json extra_key = record;
  extra_key["nickname"] = "Wa";
  core::Json no_active = record;
  no_active.erase("active");

  // Five places for a record: below an array and two objects, inside a `data` value that is no
  // record itself, twice in a form that can't be read, and under a member with another name.
  const core::Json reply = redacted(core::Json{
      {"rows", core::Json::array({core::Json{{"line", core::Json{{"data", record}}}}})},
      {"data", core::Json{{"inner", core::Json{{"data", record}}}}},
      {"misspelt", core::Json{{"data", extra_key}}},
      {"partial", core::Json{{"data", no_active}}},
      {"other", core::Json{{"employee", record}}},
  });
  EXPECT_EQ(reply["rows"][0]["line"]["data"]["basicPay"], 0) << "found at any depth";
  EXPECT_EQ(reply["data"]["inner"]["data"]["basicPay"], 0)
      << "a data value that is no record is still walked";
  EXPECT_EQ(reply["misspelt"]["data"], extra_key);
  EXPECT_EQ(reply["partial"]["data"], no_active);
  EXPECT_EQ(reply["other"]["employee"], record) << "only members named data are tried";

  // The walk tries the values of members named `data`, never the value it is handed, so a bare
  // record is not recognised.
  const core::Json whole = redacted(record);
  EXPECT_EQ(whole, record) << "a record that is the whole reply passes as it is";
}

TEST_F(ReplyRedaction, TheEntryRedactsEveryReplyAndASecondPassKeepsLongMasks) {
  EmployeeInput record = full_record();
  // Two characters are too short for a lasting mask. The first pass gives the bullets, a space and
  // 12; the second keeps the last three characters of that, the space and 12, behind new bullets,
  // hence the two spaces expected below.
  record.payment_method = MpesaPayment{.number = "12"};
  store_employee("e-1", record);
  // Through the entry the employees reply is walked after the method's own
  // redaction: a mask of three or more characters stays, a shorter text is
  // masked again.
  const core::Json listed = ok("employees", {});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["data"]["paymentMethod"]["number"], "\u2022\u2022\u2022  12");
  core::Json reply = core::Json{{"data", employee_input_to_json(full_record())}};
  ASSERT_TRUE(redact_reply(reply, books())) << "the links answer through payroll's side";
  EXPECT_EQ(reply["data"]["paymentMethod"]["account"], std::string(kBullets) + "789");
  // The account already ends in three characters after its mask, so another pass gives the same
  // text.
  const core::Json again = redacted(reply);
  EXPECT_EQ(again["data"]["paymentMethod"]["account"], std::string(kBullets) + "789");
}

class TypedRedaction : public test_support::PostedRunTest {
 public:
  // The reply as the method's body builds it, before the entry walks it.
  core::Json body_reply(std::string_view method, const std::vector<core::Json>& args) {
    // Looks the method up by name and calls its body directly, because a call through the entry
    // would also be walked and hide a body that redacts nothing. Bindings without a body are
    // passed over. An unknown method or a failed body marks the test as failed and gives a null
    // reply, in which no records are found.
    for (const BindingTable& table : payroll_bindings()) {
      for (const MethodBinding& binding : table) {
        if (binding.name != method || binding.body == nullptr) continue;
        auto reply = binding.body(books(), method, args);
        EXPECT_TRUE(reply) << method << ": " << reply.error().message;
        return reply ? std::move(*reply) : core::Json();
      }
    }
    ADD_FAILURE() << method << " is not bound";
    return core::Json();
  }

  core::Json walked(core::Json reply) {
    const auto done = redact_employee_reply(reply, books());
    EXPECT_TRUE(done) << done.error().message;
    return reply;
  }
};

// Gathers the `data` of each member named `employee`, at any depth. It goes on into the employee
// as well, so one nested inside another is found too.
void collect_employee_data(const core::Json& value, std::vector<core::Json>& found) {
  if (value.is_array()) {
    for (const core::Json& element : value) collect_employee_data(element, found);
  } else if (value.is_object()) {
    if (const auto employee = value.find("employee");
        employee != value.end() && employee->is_object() && employee->contains("data")) {
      found.push_back((*employee)["data"]);
    }
    for (const auto& member : value.items()) collect_employee_data(member.value(), found);
  }
}

// Runs, lines and payslips carry their employees redacted by the caller's
// grants as their methods build them, so the entry's walk, which finds records
// only where it can read them, finds nothing left to do.
TEST_F(TypedRedaction, EachPayrollReplyIsRedactedByItsRecordsBeforeTheWalk) {
  // The employee and both runs are made before the session is narrowed, so the setup does not
  // depend on the two grants given below.
  store_employee("e-wanjiru", full_record());
  const std::string draft = create();
  const std::string posted = create("2026-02", "2026-02-27");
  post(posted);
  const core::Json line = ok("payrollRun", {draft})["lines"][0];
  const std::string line_id = line["id"];
  // With payroll.view but neither hr.view nor hr.sensitive, the birth date and sex must be missing
  // and the phone masked.
  books().session_actor = test_support::member_actor({"payroll.view", "payroll.edit"});
  const struct {
    std::string method;
    std::vector<core::Json> args;
  } replies[] = {
      {"payrollRun", {draft}},
      {"payrollRuns", {}},
      {"previewPayrollLine", {line_id, line["input"]}},
      {"updatePayrollLine", {line_id, line["input"]}},
      {"payrollPayslip", {posted, "e-wanjiru"}},
      {"payrollRunPayslips", {posted, core::Json{{"limit", 10}}}},
      {"reversePayrollRun", {posted, "2026-03-31"}},
  };
  // The calls share the same two runs and go in the order listed: the posted run is reversed last,
  // after its payslips have been read.
  for (const auto& c : replies) {
    const core::Json reply = body_reply(c.method, c.args);
    std::vector<core::Json> records;
    collect_employee_data(reply, records);
    // Without this a reply that carries no employee would pass, since the loop below would have
    // nothing to check.
    ASSERT_FALSE(records.empty()) << c.method;
    for (const core::Json& data : records) {
      EXPECT_TRUE(data["kraPin"].is_null()) << c.method;
      EXPECT_FALSE(data.contains("dateOfBirth")) << c.method << " without hr.view";
      EXPECT_EQ(data["personalPhone"], std::string(kBullets) + "678") << c.method;
      EXPECT_FALSE(data.contains("sex")) << c.method << " without hr.sensitive";
    }
    // The walk must return the same JSON, which also shows that redacting an already redacted
    // record changes nothing.
    EXPECT_EQ(walked(reply), reply) << c.method;
  }
}

}  // namespace
}  // namespace tavoro::db
