// Delivering HR's notices: the person looking after people lists the unsent ones
// they can deliver (every e-mail and phone notice, and the members notices of a
// permission they hold) and marks each sent once.
#include "db/hr/notices/notice_delivery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class NoticeDeliveryTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    set_module("hr", true);
    put("e-1", test_support::person("Wanjiru"));
    exec(
        "INSERT INTO hr_notices(id,kind,employee_id,channel,recipient,text,created_at,sent_at) "
        "VALUES"
        "('n-1','hr.pay_details.changed','e-1','email','w@home.example','Your salary payment "
        "details were changed.','2026-01-02T08:00:00Z',NULL),"
        "('n-2','hr.pay.owner_self_change','e-1','members','payroll.edit','The Owner changed "
        "their own pay.','2026-01-02T09:00:00Z',NULL),"
        "('n-3','hr.letter.requested','e-1','members','hr.edit','Wanjiru asked for a "
        "letter.','2026-01-02T10:00:00Z',NULL),"
        "('n-4','shift_changed','e-1','phone','0711000001','Your shift moved.',"
        "'2026-01-01T07:00:00Z','2026-01-01T08:00:00Z')");
  }

  std::vector<std::string> listed() {
    std::vector<std::string> ids;
    for (const Json& notice : ok("hrNotices", {})) ids.push_back(notice["id"]);
    return ids;
  }
};

TEST_F(NoticeDeliveryTest, EachCallerListsWhatTheyCanDeliver) {
  // The device owner holds every permission; a sent notice is never listed.
  EXPECT_EQ(listed(), (std::vector<std::string>{"n-1", "n-2", "n-3"}));
  as_hr({"hr.view", "hr.edit"});
  EXPECT_EQ(listed(), (std::vector<std::string>{"n-1", "n-3"}));
  as_hr({"hr.view", "hr.edit", "payroll.edit"});
  EXPECT_EQ(listed(), (std::vector<std::string>{"n-1", "n-2", "n-3"}));
  // Payroll's people are told of the owner's own pay without any HR grant.
  as_hr({"payroll.view", "payroll.edit"});
  EXPECT_EQ(listed(), (std::vector<std::string>{"n-2"}));
  as_hr({"hr.view"});
  EXPECT_EQ(listed(), (std::vector<std::string>{}));
  EXPECT_EQ(refusal("markHrNoticeSent", {"n-1"}), "NOT_FOUND: Notice not found");
}

TEST_F(NoticeDeliveryTest, ANoticeIsMarkedSentOnceBySomeoneWhoCouldSeeIt) {
  as_hr({"hr.view", "hr.edit"});
  // A members notice of a permission the caller lacks reads as unknown.
  for (const char* id : {"n-2", "n-404"}) {
    EXPECT_EQ(refusal("markHrNoticeSent", {id}), "NOT_FOUND: Notice not found") << id;
  }
  EXPECT_EQ(rows_text("SELECT count(*) FROM hr_notices WHERE sent_at IS NOT NULL"), "1");

  const Json marked = ok("markHrNoticeSent", {"n-1"});
  EXPECT_EQ(marked["sentAt"], test_support::kFixedNow);
  EXPECT_EQ(marked["recipient"], "w@home.example");
  EXPECT_EQ(listed(), (std::vector<std::string>{"n-3"}));
  // Again, from this window or another: the first time stands, one audit event.
  EXPECT_EQ(ok("markHrNoticeSent", {"n-1"})["sentAt"], test_support::kFixedNow);
  EXPECT_EQ(ok("markHrNoticeSent", {"n-4"})["sentAt"], "2026-01-01T08:00:00Z");
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.noticeId') FROM audit_log WHERE "
                      "action='hr.notice.sent'"),
            "n-1");
  EXPECT_EQ(refusal("markHrNoticeSent", {Json(7)}), "INVALID_INPUT: Enter a text value");
}

}  // namespace
}  // namespace tavoro::db
