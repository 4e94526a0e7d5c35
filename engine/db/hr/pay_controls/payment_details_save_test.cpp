// The pay controls as the employee save reaches them: a new account held for a
// second person and the previous contact told, one's own details guarded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;

class PaymentDetailsSaveTest : public test_support::HrTest {
 public:
  // The employee is created through saveEmployee, so the id comes from its reply, and only then
  // linked to m-1 by SQL.
  void SetUp() override {
    HrTest::SetUp();
    EmployeeInput record = test_support::person("Wanjiru");
    record.personal_email = "wanjiru@home.example";
    id = ok("saveEmployee", {employee_input_to_json(record)})["id"].get<std::string>();
    exec("UPDATE employees SET user_id='m-1' WHERE id='" + id + "'");
  }

  std::string id;

  // Starts from the stored record, so the payment method is the only thing the form changes.
  Json with_mpesa(std::string_view number) {
    Json form = stored(id);
    form["paymentMethod"] = Json{{"kind", "mpesa"}, {"number", number}};
    return form;
  }
};

TEST_F(PaymentDetailsSaveTest, ANewAccountIsHeldAndTheOwnOneGuarded) {
  books().session_actor = member_actor({"hr.edit", "payroll.edit"});
  EXPECT_EQ(refusal("saveEmployee", {with_mpesa("0722000222"), Json("new line")}),
            "HR_FORBIDDEN: You can't change your own pay or bank details. Ask another person with "
            "payroll access.");

  // The refused save changed nothing, so the same number is still new when m-2 sends it. It is not
  // m-2's own record, so an empty note is accepted.
  books().session_actor->id = "m-2";
  ok("saveEmployee", {with_mpesa("0722000222"), Json("")});
  EXPECT_EQ(rows_text("SELECT channel||' '||recipient FROM hr_notices"),
            "email wanjiru@home.example");
  EXPECT_EQ(rows_text("SELECT changed_by FROM pay_detail_changes WHERE confirmed_at IS NULL"),
            "m-2");

  // The record now belongs to the device owner. The number must differ from 0722000222, which the
  // last save stored, or there would be no change to guard. The blank note is refused first, then
  // the same form passes with a real one.
  books().session_actor.reset();
  exec("UPDATE employees SET user_id='device-owner' WHERE id='" + id + "'");
  EXPECT_EQ(refusal("saveEmployee", {with_mpesa("0733000333"), Json(" ")}),
            "NOTE_REQUIRED: You're changing your own pay or bank details. Add a note; the other "
            "people with payroll access are told.");
  ok("saveEmployee", {with_mpesa("0733000333"), Json("my new line")});
  EXPECT_EQ(rows_text("SELECT text FROM hr_notices WHERE channel='members'"),
            "The Owner changed their own payment details.");
}

}  // namespace
}  // namespace tavoro::db
