/*
 * Checks the guards on pay details against a real books fixture: who may change their own pay,
 * which new accounts wait for a second person, and which notices and audit rows are left behind.
 * Tests that depend on who is acting set the session actor, and the employee's user_id or the
 * session claim decides whose record it is. The control is then called directly or through
 * confirmPayDetailChange. Results are read back as joined SQL text, so the exact wording of
 * refusals and notices is part of what is tested.
 */
#include "db/hr/pay_controls/pay_controls.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/base/write_transaction.hpp"
#include "db/hr_links/employee_claim.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/testing/payroll_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::member_actor;

class PayControlsTest : public test_support::PayrollTest {
 public:
  // Both a work email and a personal phone are stored, so a test can tell which contact a notice
  // picks and can remove the first to see the second used.
  void SetUp() override {
    PayrollTest::SetUp();
    EmployeeInput amina = test_support::pay_record("Amina Wanjiru", 5'000'000);
    amina.personal_phone = "0711000111";
    amina.work_email = "amina@duka.example";
    store_employee("e-amina", amina);
  }

  // Reads the record afresh on every call, so an UPDATE a test has just run is seen. A failed load
  // fails the test and returns an empty record instead of dereferencing an empty result.
  StoredEmployee amina() {
    auto loaded = load_employee(books(), "e-amina");
    EXPECT_TRUE(loaded);
    return loaded ? *loaded : StoredEmployee{};
  }

  // Folds the three outcomes into one string so a table of cases can compare them: an error as
  // "CODE: message", true as "own, told" and false as "not own".
  std::string own_check(std::string_view note) {
    const auto flag = check_own_pay_change(books(), amina(), note);
    if (!flag) return flag.error().code + ": " + flag.error().message;
    return *flag ? "own, told" : "not own";
  }

  // The stored record is read before the write begins and passed in, because the control compares
  // the new method with the one the employee had.
  core::Status change_to(const PayrollPaymentMethod& method) {
    const StoredEmployee stored = amina();
    return write_transaction(books(), [&](BooksContext& write) {
      return record_pay_detail_change(write, stored, method, PayDetailSource::Hr);
    });
  }
};

TEST_F(PayControlsTest, NobodyChangesTheirOwnPayUnnoticed) {
  const std::string forbidden =
      "HR_FORBIDDEN: You can't change your own pay or bank details. Ask another person with "
      "payroll access.";
  const std::string note_needed =
      "NOTE_REQUIRED: You're changing your own pay or bank details. Add a note; the other people "
      "with payroll access are told.";
  exec("UPDATE employees SET user_id='m-1' WHERE id='e-amina'");
  struct Case {
    const char* who;
    std::optional<core::Actor> actor;
    std::optional<std::string> claim;
    const char* note;
    std::string expected;
  };
  // The Owner is given no permissions, only the role, and the role alone turns the refusal into a
  // demand for a note.
  core::Actor owner = member_actor({});
  owner.role = "Owner";
  core::Actor other = member_actor({"payroll.edit"});
  other.id = "m-2";
  // m-2 appears twice to separate the two ways a record is one's own: with the claim "e-amina" the
  // change is refused, without it the same member is "not own" and needs no note. The owner's note
  // of two blanks counts as no note.
  const std::vector<Case> cases = {
      {"a member linked to the record", member_actor({"payroll.edit"}), {}, "raise", forbidden},
      {"a member claiming the record", other, "e-amina", "raise", forbidden},
      {"another member", other, {}, "", "not own"},
      {"the owner, linked, without a note", owner, {}, "  ", note_needed},
      {"the owner, linked, with a note", owner, {}, "annual review", "own, told"},
  };
  for (const Case& c : cases) {
    // Actor and claim are both set on each round, an empty claim included, so nothing carries over
    // from the case before.
    books().session_actor = c.actor;
    set_session_employee_claim(books(), c.claim);
    EXPECT_EQ(own_check(c.note), c.expected) << c.who;
  }
  // With no actor the session acts as the device owner, and the record is still linked to m-1, so
  // the two do not match.
  books().session_actor.reset();
  set_session_employee_claim(books(), std::nullopt);
  EXPECT_EQ(own_check(""), "not own") << "the device owner is linked to no login";
}

TEST_F(PayControlsTest, NewAccountDetailsWaitForASecondPerson) {
  books().session_actor = member_actor({"payroll.edit"});
  ASSERT_TRUE(change_to(MpesaPayment{.number = "0722000222"}));
  EXPECT_EQ(
      rows_text(
          "SELECT kind||' '||employee_id||' '||channel||' '||recipient||' '||text FROM hr_notices"),
      "hr.pay_details.changed e-amina email amina@duka.example Your salary payment "
      "details were changed in Tavoro. If you didn't ask for this, tell HR now.");
  // A held change is a row whose confirmed_at is still NULL; changed_by keeps who made it, which
  // the confirmation below is checked against.
  EXPECT_EQ(rows_text("SELECT source||' '||changed_by FROM pay_detail_changes WHERE confirmed_at "
                      "IS NULL"),
            "hr m-1");

  // m-1 made the change and cannot release it, even with a note. Only the actor's id differs in
  // the second call, so it is the second person that counts.
  EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-amina"}, {"note", "ok"}}}),
            "HR_FORBIDDEN: A second person with payroll access must confirm new account details.");
  books().session_actor->id = "m-2";
  EXPECT_EQ(ok("confirmPayDetailChange", {Json{{"id", "e-amina"}, {"note", "called her"}}}),
            Json(nullptr));
  EXPECT_EQ(rows_text("SELECT confirmed_by||' '||note FROM pay_detail_changes"), "m-2 called her");
}

TEST_F(PayControlsTest, OnlyANewAccountIsHeldAndTheSameMethodRecordsNothing) {
  // One row of three counts: notices, held changes and audit entries. "1 0 1" reads as one person
  // told, nothing held, one audit entry.
  const std::string counts =
      "SELECT (SELECT COUNT(*) FROM hr_notices) AS a,(SELECT COUNT(*) FROM pay_detail_changes) AS "
      "b,(SELECT COUNT(*) FROM audit_log WHERE action='hr.pay_details.changed') AS c";
  ASSERT_TRUE(change_to(amina().data.payment_method));
  EXPECT_EQ(rows_text(counts), "0 0 0") << "the same bank account again";
  // Without the work email the notice falls back to the phone. Cash names no account, so the
  // change is told and audited but does not wait for anyone.
  exec("UPDATE employees SET data_json=json_remove(data_json,'$.workEmail') WHERE id='e-amina'");
  ASSERT_TRUE(change_to(CashPayment{}));
  EXPECT_EQ(rows_text(counts), "1 0 1") << "cash: told and audited, nothing held";
  EXPECT_EQ(rows_text("SELECT channel||' '||recipient FROM hr_notices"), "phone 0711000111");
}

TEST_F(PayControlsTest, AnOwnerNoticeGoesToThoseWithPayrollAccess) {
  ASSERT_TRUE(write_transaction(books(), [](BooksContext& write) {
    return notify_owner_self_change(write, "e-amina", kOwnerChangedOwnPay);
  }));
  // On the members channel the recipient is a permission, not an address, and sent_at stays NULL
  // for a notice that has only been queued.
  EXPECT_EQ(
      rows_text("SELECT kind||' '||channel||' '||recipient||' '||text||' "
                "'||ifnull(sent_at,'unsent') FROM "
                "hr_notices"),
      "hr.pay.owner_self_change members payroll.edit The Owner changed their own pay. unsent");
  // A text of 1001 characters is refused, and the count of 1 afterwards shows that only the
  // earlier notice is stored.
  const auto too_long = write_transaction(books(), [](BooksContext& write) {
    return insert_hr_notice(write, "hr.x", std::nullopt, HrNoticeChannel::Phone, "0711",
                            std::string(1001, 'a'));
  });
  EXPECT_FALSE(too_long);
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM hr_notices"), "1");
}

TEST_F(PayControlsTest, TheOwnerReleasingTheirOwnNewDetailsTellsTheOthers) {
  // 'device-owner' is the user id that a session without an actor matches. The member makes the
  // change and the device owner releases it, so the second-person rule is met, yet the release
  // still concerns the owner's own pay and needs a note.
  exec("UPDATE employees SET user_id='device-owner' WHERE id='e-amina'");
  books().session_actor = member_actor({"payroll.edit"});
  ASSERT_TRUE(change_to(MpesaPayment{.number = "0722000222"}));
  books().session_actor.reset();
  EXPECT_EQ(refusal("confirmPayDetailChange", {Json{{"id", "e-amina"}, {"note", ""}}}),
            "NOTE_REQUIRED: You're changing your own pay or bank details. Add a note; the other "
            "people with payroll access are told.");
  EXPECT_EQ(ok("confirmPayDetailChange", {Json{{"id", "e-amina"}, {"note", "my new line"}}}),
            Json(nullptr));
  EXPECT_EQ(rows_text("SELECT text FROM hr_notices WHERE channel='members'"),
            "The Owner released a payment to their own new account details.");
  EXPECT_EQ(rows_text("SELECT confirmed_by FROM pay_detail_changes"), "device-owner");
}

}  // namespace
}  // namespace tavoro::db
