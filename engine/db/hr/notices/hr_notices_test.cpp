// Where a notice to an employee goes: an e-mail address before a phone, the
// personal one first, and never the work phone.
#include "db/hr/notices/hr_notices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

class HrNoticesTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    // The cases below pass their own record to post_hr_notice, so the contacts tried are those of
    // that record and not of this stored employee.
    put("e-1", test_support::person("Wanjiru"));
  }
};

TEST_F(HrNoticesTest, ANoticeGoesToTheFirstContactOfTheRecord) {
  struct Case {
    std::string name;
    void (*fill)(EmployeeInput&);
    std::string row;
  };
  const std::vector<Case> cases = {
      {"personal email before a work phone",
       [](EmployeeInput& r) {
         r.personal_email = "a@home.example";
         r.work_phone = "0711000001";
       },
       "email a@home.example"},
      {"a work email alone", [](EmployeeInput& r) { r.work_email = "a@work.example"; },
       "email a@work.example"},
      {"a personal phone before the main one",
       [](EmployeeInput& r) {
         r.phone = "0711000002";
         r.personal_phone = "0711000003";
       },
       "phone 0711000003"},
      {"a work phone alone", [](EmployeeInput& r) { r.work_phone = "0711000004"; }, ""},
  };
  for (const Case& c : cases) {
    // Emptied before each case, so the row read back can only come from the case at hand.
    exec("DELETE FROM hr_notices");
    // A fresh record each time keeps a contact filled by one case from deciding the next.
    EmployeeInput record = test_support::person("Wanjiru");
    c.fill(record);
    const auto posted = write_transaction(*ctx, [&](BooksContext& books) {
      return post_hr_notice(books, record, "e-1", "shift_changed", "Your shift moved.", kAuditOpen);
    });
    ASSERT_TRUE(posted) << c.name << ": " << posted.error().message;
    EXPECT_EQ(rows_text("SELECT channel||' '||recipient FROM hr_notices"), c.row) << c.name;
  }
  // The audit log is not emptied between cases, so this looks at all of them together: one kind is
  // expected, from the case with a work phone alone, which notice_contact does not read. The cases
  // that find a contact must add no event.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.kind') FROM audit_log WHERE "
                      "action='hr.notice.no_contact'"),
            "shift_changed");
}

}  // namespace
}  // namespace tavoro::db
