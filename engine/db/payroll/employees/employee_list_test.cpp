/*
 * Checks the employee list both through the `employees` method, against two stored people, and by
 * calling the redaction directly on a record. The method tests change the session actor between
 * calls to see which members disappear and when the call is refused. The direct test uses a grant
 * question that answers no to everything, a case the method can't reach because it demands
 * payroll.view first.
 */
#include "db/payroll/employees/employee_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::pay_record;

class EmployeesMethod : public test_support::PayrollTest {
 public:
  void SetUp() override {
    PayrollTest::SetUp();
    EmployeeInput wanjiru = pay_record("Wanjiru", 10'000'000);
    // Left out so that the list has a warning to report, which must survive the redaction of the
    // same member.
    wanjiru.kra_pin = std::nullopt;
    wanjiru.personal_phone = "0712345678";
    wanjiru.sex = "female";
    wanjiru.work_permit =
        WorkPermit{.number = "WP-1", .permit_class = "G", .expires_on = "2027-01-01"};
    wanjiru.recurring_items = {
        test_support::one_of(test_support::pay_item("house", PayItemKind::Earning,
                                                    PayItemTreatment::Ordinary, true, true),
                             2'000'000)};
    store_employee("e-1", wanjiru);
    // Lower case on purpose: in plain byte order "W" sorts before "a", so this person comes first
    // only when case is ignored.
    EmployeeInput akinyi = pay_record("akinyi", 5'000'000);
    akinyi.payment_method = MpesaPayment{.number = "0722000111"};
    // The stored record isn't marked inactive here; the list has to derive that from this date.
    akinyi.end_date = "2024-02-15";
    store_employee("e-2", akinyi);
  }
};

TEST_F(EmployeesMethod, TheDeviceOwnerSeesPayButNeverTheStatutoryNumbers) {
  const core::Json listed = ok("employees", {});
  ASSERT_EQ(listed.size(), 2U);
  EXPECT_EQ(listed[0]["id"], "e-2") << "name order, case aside";
  EXPECT_FALSE(listed[0]["data"]["active"].get<bool>()) << "left before the books' date";
  // From 0722000111 only the last three digits remain behind the bullets.
  EXPECT_EQ(listed[0]["data"]["paymentMethod"]["number"], "\u2022\u2022\u2022 111");
  const core::Json& wanjiru = listed[1]["data"];
  for (const char* key : {"kraPin", "identityNumber", "nssfNumber", "shaNumber"}) {
    EXPECT_TRUE(wanjiru[key].is_null()) << key;
  }
  // The work permit was stored in SetUp, so its absence shows the redaction at work and not an
  // empty record.
  EXPECT_FALSE(wanjiru.contains("workPermit"));
  EXPECT_EQ(wanjiru["paymentMethod"]["account"], "\u2022\u2022\u2022 789");
  EXPECT_EQ(wanjiru["paymentMethod"]["bank"], "01");
  EXPECT_EQ(wanjiru["basicPay"], 10'000'000);
  EXPECT_EQ(wanjiru["sex"], "female");
  EXPECT_EQ(listed[1]["warnings"], core::Json::array({"Missing KRA PIN"}))
      << "the warnings still tell what the reply withholds";
}

TEST_F(EmployeesMethod, AMemberSeesOnlyWhatTheGrantsAllow) {
  ctx->session_actor = test_support::member_actor({"payroll.view", "hr.view"});
  const core::Json listed = ok("employees", {});
  const core::Json& wanjiru = listed[1]["data"];
  // With hr.view the phone comes back whole; without it the same number would end in a masked 678.
  EXPECT_EQ(wanjiru["personalPhone"], "0712345678");
  EXPECT_FALSE(wanjiru.contains("sex")) << "without hr.sensitive";

  // hr.view alone doesn't open the list: the refusal comes from the payroll.view check ahead of
  // any read, so there is no partly redacted reply.
  ctx->session_actor = test_support::member_actor({"hr.view"});
  EXPECT_EQ(refusal("employees", {}),
            "HR_FORBIDDEN: You don't have access to this. Ask the owner for the right role.");
}

TEST(EmployeeRedaction, WithoutPayrollViewThePayIsBlanked) {
  EmployeeInput record = pay_record("Wanjiru", 10'000'000);
  record.disability_exemption = true;
  record.disability_expiry = "2026-01-01";
  record.personal_phone = "0712345678";
  std::vector<std::string> asked;
  // Records each question before refusing it, so the test can check the order and that no grant is
  // asked about twice.
  redact_employee_fields(record, [&](std::string_view grant) {
    asked.emplace_back(grant);
    return false;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"hr.view", "payroll.view", "hr.sensitive"}));
  EXPECT_EQ(record.basic_pay, 0);
  // The payment method is replaced as a whole, so not even a masked account is left.
  EXPECT_TRUE(std::holds_alternative<CashPayment>(record.payment_method));
  EXPECT_FALSE(record.disability_exemption);
  EXPECT_FALSE(record.disability_expiry);
  EXPECT_EQ(record.personal_phone, "\u2022\u2022\u2022 678");
  EXPECT_FALSE(record.phone) << "an absent phone stays absent";
}

}  // namespace
}  // namespace tavoro::db
