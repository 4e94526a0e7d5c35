// The employee's own reads on a Kenyan book whose today is Friday 1 March 2024:
// how long a leaver may read, what the home counts, the team and its leave
// calendar as a manager and a teammate see them, and the payslips and P9 card
// of the caller alone.
#include "db/hr/self_service/self_service_reads.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"
#include "db/payroll/testing/pdf_text.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// refusal() is compared as one text of code, colon and message, so a check against this constant
// pins both.
constexpr std::string_view kArgumentRefusal =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

// Both half-day flags are off, so the leave runs over whole days from start to end, both included.
Json leave_input(std::string_view employee, std::string_view type, std::string_view start,
                 std::string_view end) {
  return Json{{"employeeId", employee},
              {"typeId", type},
              {"startDate", start},
              {"endDate", end},
              {"halfStart", false},
              {"halfEnd", false},
              {"reason", "Family"},
              {"attachmentId", nullptr},
              {"expectedReturnDate", nullptr},
              {"overrideNote", "Agreed with the team"}};
}

// Calls the reads by method name as a signed-in member and checks the replies. What follows act_as
// runs as that member, so the tests do their hiring, leave and pay runs before it.
class SelfServiceReadsTest : public test_support::PostedRunsOver<test_support::HrTest> {
 public:
  void SetUp() override {
    PostedRunsOver::SetUp();
    // The modules go on before the leave types are seeded. The tests then use types such as
    // lt:ke.annual without inserting them.
    for (const std::string_view id : {"hr", "approvals", "leave"}) set_module(id, true);
    ok("seedLeaveTypes", {});
  }

  // Pay is given in minor units: the default of 3'000'000 is 30,000.00 a month. Someone hired
  // without a manager gets an event with an empty payload.
  void hire(std::string_view id, std::string name, std::string start = "2024-01-01",
            std::optional<std::string> manager = std::nullopt, core::Amount basic = 3'000'000) {
    EmployeeInput input = test_support::pay_record(std::move(name), basic, start);
    input.manager_id = manager;
    put(id, input);
    // The hire sets the manager the state goes by.
    record_event(id, EventKind::Hire, start, manager ? Json{{"managerId", *manager}}.dump() : "{}");
  }

  // The signed-in member m-1, linked to this employee alone (to none for "").
  void act_as(std::string_view employee_id) {
    // The first update clears the link of every employee, so a test may call this again to become
    // someone else. An empty id matches no row in the second update, which leaves the member
    // linked to nobody.
    exec("UPDATE employees SET user_id=NULL; UPDATE employees SET user_id='m-1' WHERE id='" +
         std::string(employee_id) + "'");
    ctx->session_actor = test_support::member_actor({});
  }

  // Moves the host's clock to nine in the morning UTC of the given date; the tests may move it
  // backwards as well as forwards.
  void set_today(std::string_view date) { host->now = std::string(date) + "T09:00:00.000Z"; }

  // Gives the id of the new leave request, for tests that change it afterwards.
  std::string record(const Json& input) { return ok("recordLeave", {input}).value("id", ""); }

  // "<name> <start> <end> <label>" per entry of the caller's team calendar.
  std::string calendar(const Json& period) {
    // Entries are joined in the order of the reply, so comparing the text checks their order as
    // well as their content.
    std::string text;
    for (const Json& entry : ok("myTeamCalendar", {period})) {
      if (!text.empty()) text += "; ";
      text += entry["employee"]["name"].get<std::string>() + " " +
              entry["startDate"].get<std::string>() + " " + entry["endDate"].get<std::string>() +
              " " + entry["label"].get<std::string>();
    }
    return text;
  }

  // Baraka is paid from January 2026, Amina (100,000.00 a month, net 70,441.65)
  // from March: February's posted run is Baraka's alone, April's is a draft.
  struct PayRuns {
    std::string february, march, april;
  };
  // Leaves the clock at 15 April 2026 and the caller signed in as Amina. Her start on 1 March is
  // what keeps her out of the February run, so that run can serve as somebody else's posted
  // payslip.
  PayRuns pay_two_months() {
    set_today("2026-04-15");
    hire("e-baraka", "Baraka Otieno", "2026-01-01");
    hire("e-amina", "Amina Wanjiru", "2026-03-01", std::nullopt, 10'000'000);
    PayRuns runs{.february = create("2026-02", "2026-02-27"),
                 .march = create("2026-03", "2026-03-27"),
                 .april = ""};
    post(runs.february);
    post(runs.march);
    // This run is never posted, which makes it the draft that must stay out of the payslip list
    // and the yearly totals.
    runs.april = create("2026-04", "2026-04-24");
    act_as("e-amina");
    return runs;
  }

  // The file's content arrives as a JSON list of numbers; each is cast back to one char to rebuild
  // the raw PDF.
  static std::string bytes_of(const Json& file) {
    EXPECT_EQ(file["mime"], "application/pdf");
    std::string bytes;
    for (const Json& byte : file["bytes"]) bytes.push_back(static_cast<char>(byte.get<int>()));
    return bytes;
  }
};

TEST_F(SelfServiceReadsTest, ALeaverReadsUntilTheEndOfFebruaryAndADeathEndsTheLinkOnItsDay) {
  hire("e-left", "Otieno");
  record_event("e-left", EventKind::Exit, "2024-06-30", R"({"reason":"resignation"})");
  hire("e-died", "Achieng");
  record_event("e-died", EventKind::Exit, "2024-06-30", R"({"reason":"death"})");
  // home holds either the readOnly flag as text or the error code, so one column can state both
  // outcomes of myHome.
  struct Case {
    std::string_view employee;
    std::string_view today;
    std::string_view home;
  };
  // After a resignation on 30 June 2024 the last day still counts as employed, reading alone is
  // left from 1 July to 28 February 2025, and the link is gone on 1 March. After a death the link
  // is already gone on the exit day itself.
  for (const Case& c :
       {Case{"e-left", "2024-06-30", "readOnly false"},
        Case{"e-left", "2024-07-01", "readOnly true"},
        Case{"e-left", "2025-02-28", "readOnly true"}, Case{"e-left", "2025-03-01", "NOT_LINKED"},
        Case{"e-died", "2024-06-29", "readOnly false"}, Case{"e-died", "2024-06-30", "NOT_LINKED"},
        Case{"", "2024-03-01", "NOT_LINKED"}}) {
    act_as(c.employee);
    set_today(c.today);
    const auto home = run("myHome", {});
    const std::string seen = home
                                 ? "readOnly " + std::string((*home)["readOnly"] ? "true" : "false")
                                 : home.error().code;
    EXPECT_EQ(seen, c.home) << c.employee << " on " << c.today;
  }
}

TEST_F(SelfServiceReadsTest, TheHomeCountsWhatStillWaitsAndThePoliciesLeftToRead) {
  hire("e-1", "Wanjiru");
  hire("e-2", "Baraka");
  // Rows are numbered x0, x1 and so on within each call, so the values given leave out the id, and
  // the SQL passed in must name id as its first column.
  const auto insert_each = [&](std::string_view sql, std::vector<std::string> values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      exec(std::string(sql) + "('x" + std::to_string(i) + "'," + values[i] + ")");
    }
  };
  // Two of the member's own requests wait; one of the employee's profile
  // changes; one of their leave requests; one overtime claim.
  insert_each(
      "INSERT INTO requests(id,kind,data_json,created_at,requester_id,status) VALUES",
      {"'purchase','{}','2024-03-01','m-1','submitted'",
       "'purchase','{}','2024-03-01','m-1','pending_approval'",
       "'stock','{}','2024-03-01','m-1','approved'", "'stock','{}','2024-03-01','m-1','draft'",
       "'expense','{}','2024-03-01','m-2','submitted'"});
  insert_each(
      "INSERT INTO profile_change_requests(id,user_id,changes_json,created_at,employee_id,status) "
      "VALUES",
      {"'m-1','{}','2024-03-01','e-1','pending'", "'m-1','{}','2024-03-01','e-1','applied'",
       "'m-1','{}','2024-03-01','e-1','withdrawn'", "'m-2','{}','2024-03-01','e-2','pending'"});
  insert_each(
      "INSERT INTO leave_requests(id,type_id,start_date,end_date,days_milli,split_json,"
      "requester_id,created_at,updated_at,employee_id,status) VALUES",
      {"'lt:ke.annual','2024-03-04','2024-03-04',1000,'{}','m-1','x','x','e-1','submitted'",
       "'lt:ke.annual','2024-03-05','2024-03-05',1000,'{}','m-1','x','x','e-1','approved'",
       "'lt:ke.annual','2024-03-06','2024-03-06',1000,'{}','m-1','x','x','e-1','rejected'",
       "'lt:ke.annual','2024-03-07','2024-03-07',1000,'{}','m-1','x','x','e-1','cancelled'",
       "'lt:ke.annual','2024-03-04','2024-03-04',1000,'{}','m-2','x','x','e-2','submitted'"});
  insert_each(
      "INSERT INTO overtime_claims(id,employee_id,date,hours_milli,class,rate_bps,status,"
      "requester_id,created_at) VALUES",
      {"'e-1','2024-02-24',2000,'rest_day',20000,'submitted','m-1','x'",
       "'e-1','2024-02-25',2000,'rest_day',20000,'approved','m-1','x'",
       "'e-2','2024-02-24',2000,'rest_day',20000,'submitted','m-2','x'"});
  // Current: the handbook's issued first version (its second is a draft) and
  // the harassment policy's second; the dress code is read, safety archived.
  exec(
      "INSERT INTO hr_policies(id,kind,title,version,supersedes_id,body_md,issued_on,archived,"
      "created_at) VALUES"
      "('p-h1','harassment','Harassment',1,NULL,'Text','2024-01-02',0,'x'),"
      "('p-h2','harassment','Harassment',2,'p-h1','Text','2024-02-01',0,'x'),"
      "('p-b1','handbook','Handbook',1,NULL,'Text','2024-01-02',0,'x'),"
      "('p-b2','handbook','Handbook',2,'p-b1','Text',NULL,0,'x'),"
      "('p-s1','safety','Safety',1,NULL,'Text','2024-01-02',1,'x'),"
      "('p-d1','other','Dress code',1,NULL,'Text','2024-01-02',0,'x');"
      "INSERT INTO hr_policy_acks(policy_id,version,employee_id,acknowledged_at,method) VALUES"
      "('p-d1',1,'e-1','x','self'),('p-h1',1,'e-1','x','self'),('p-b1',1,'e-2','x','self')");

  act_as("e-1");
  // The five are two requests (submitted and pending approval), one profile change, one leave
  // request and one overtime claim. The four open rows of m-2 and e-2 would make it nine if the
  // caller were not told apart.
  const Json home = ok("myHome", {});
  EXPECT_EQ(home["pendingRequests"], 5);
  std::vector<std::string> to_read;
  for (const Json& policy : home["policiesToRead"]) {
    to_read.push_back(policy["id"].get<std::string>());
    EXPECT_EQ(policy["acknowledgedAt"], nullptr);
  }
  // The handbook is still unread because only e-2 acknowledged it. The harassment policy is due
  // again because e-1 acknowledged version 1 and the current one is version 2.
  EXPECT_EQ(to_read, (std::vector<std::string>{"p-b1", "p-h2"}));
  EXPECT_EQ(home["profile"]["id"], "e-1");
  EXPECT_EQ(home["leave"][0]["typeId"], "lt:ke.annual");
  // No pay run exists in this test, so both pay fields are null rather than zero or absent.
  EXPECT_EQ(home["lastNetPay"], nullptr);
  EXPECT_EQ(home["nextPayday"], nullptr);
  EXPECT_EQ(home["readOnly"], false);
  // Their own profile shows their pay, which a member without payroll rights
  // sees of nobody else.
  EXPECT_EQ(ok("myProfile", {})["state"]["pay"]["kind"], "value");
}

TEST_F(SelfServiceReadsTest, AManagerSeesCurrentReportsWithoutHealthLeaveAndWhoIsOutToday) {
  hire("e-boss", "Njeri");
  hire("e-a", "Achieng", "2024-01-01", "e-boss");
  hire("e-b", "Baraka", "2024-01-01", "e-boss");
  hire("e-gone", "Otieno", "2023-01-01", "e-boss");
  // Otieno left on 15 February, two weeks before today, and so is no longer a current report;
  // Kamau has no manager and never was one.
  record_event("e-gone", EventKind::Exit, "2024-02-15", R"({"reason":"resignation"})");
  hire("e-other", "Kamau");
  // This leave spans today, 1 March, so Achieng is out.
  record(leave_input("e-a", "lt:ke.annual", "2024-02-29", "2024-03-05"));
  const std::string early = record(leave_input("e-b", "lt:ke.annual", "2024-02-27", "2024-03-05"));
  // Baraka's leave was to last until 5 March as well; cut back to 29 February, it ends the day
  // before today, and he counts as in.
  ok("shortenLeave", {Json{{"id", early}, {"actualEndDate", "2024-02-29"}, {"note", "Back"}}});

  act_as("e-boss");
  std::string team;
  for (const Json& member : ok("myTeam", {})) {
    team +=
        member["employee"]["name"].get<std::string>() + (member["outToday"] ? " out: " : " in: ");
    for (const Json& balance : member["balances"])
      team += balance["typeId"].get<std::string>() + " ";
  }
  // HR's own balances of the same people carry sick and maternity leave.
  EXPECT_EQ(team,
            "Achieng out: lt:ke.annual lt:ke.paternity lt:ke.pre_adoptive Baraka in: "
            "lt:ke.annual lt:ke.paternity lt:ke.pre_adoptive ");
  // Achieng manages nobody, which gives an empty list and not an error.
  act_as("e-a");
  EXPECT_EQ(ok("myTeam", {}), Json::array());
}

TEST_F(SelfServiceReadsTest, TheTeamCalendarShowsTeammatesLeaveAsTheTeamMayKnowIt) {
  // Both types may be shown to the team, but only the rest cure is in the health class. The pair
  // shows that the health class wins: its label stays "Off" while the study leave is named.
  exec(
      "INSERT INTO leave_types(id,name,unit,entitlement_milli,accrual,pay_tiers_json,"
      "requires_document,health_class,show_type_to_team) VALUES"
      "('study','Study leave','working_days',0,'none','[]',0,0,1),"
      "('rest','Rest cure','working_days',0,'none','[]',0,1,1)");
  hire("e-boss", "Njeri");
  hire("e-me", "Wanjiru", "2024-01-01", "e-boss");
  hire("e-mate", "Kamau", "2024-01-01", "e-boss");
  // Otieno reports to Kamau and not to Njeri, so he is no teammate of the caller, and his study
  // leave in March must not appear.
  hire("e-far", "Otieno", "2024-01-01", "e-mate");
  hire("e-free", "Achieng");
  // Two people without a manager share the same empty field. Baraka's leave is there to show that
  // this does not make him a teammate of Achieng.
  hire("e-free2", "Baraka");
  for (const Json& input : {leave_input("e-mate", "lt:ke.annual", "2024-03-04", "2024-03-05"),
                            leave_input("e-mate", "study", "2024-03-11", "2024-03-12"),
                            leave_input("e-mate", "rest", "2024-03-18", "2024-03-19"),
                            leave_input("e-me", "study", "2024-03-25", "2024-03-26"),
                            leave_input("e-far", "study", "2024-03-13", "2024-03-14"),
                            leave_input("e-free2", "study", "2024-03-13", "2024-03-14")}) {
    record(input);
  }
  act_as("e-me");
  const Json march{{"startDate", "2024-03-01"}, {"endDate", "2024-03-31"}};
  // The caller's own study leave of 25 and 26 March is left out as well: the calendar holds
  // teammates only.
  EXPECT_EQ(calendar(march),
            "Kamau 2024-03-04 2024-03-05 Off; Kamau 2024-03-11 2024-03-12 Study leave; "
            "Kamau 2024-03-18 2024-03-19 Off");
  const Json first = ok("myTeamCalendar", {march})[0]["employee"];
  EXPECT_EQ(first["workEmail"], nullptr);
  EXPECT_EQ(first["workPhone"], nullptr);
  // The period is required here, whereas myPayslips takes a null argument as no limit.
  EXPECT_EQ(refusal("myTeamCalendar", {nullptr}), kArgumentRefusal);
  // These dates are in order but fifteen months apart, so it is the length that is refused.
  EXPECT_EQ(
      refusal("myTeamCalendar", {Json{{"startDate", "2024-03-01"}, {"endDate", "2025-06-01"}}}),
      "INVALID_INPUT: Choose up to a year, ending after the start");
  // Both Achieng and Baraka have no manager, and his leave falls inside this period, yet the reply
  // is empty.
  act_as("e-free");
  EXPECT_EQ(ok("myTeamCalendar", {march}), Json::array());
}

TEST_F(SelfServiceReadsTest, AMemberListsAndOpensOnlyTheirOwnPostedPayslips) {
  const PayRuns runs = pay_two_months();
  // Amounts in replies are minor units, so 7'044'165 is the net pay of 70,441.65.
  const Json march_slip{{"runId", runs.march},
                        {"period", "2026-03"},
                        {"payDate", "2026-03-27"},
                        {"netPay", 7'044'165}};
  EXPECT_EQ(ok("myPayslips", {nullptr}), Json::array({march_slip}));
  EXPECT_EQ(ok("myPayslips", {Json{{"startDate", "2026-03-15"}}}), Json::array({march_slip}));
  // A posted run for February does exist, but it holds Baraka's line alone, so Amina's list is
  // empty.
  EXPECT_EQ(ok("myPayslips", {Json{{"endDate", "2026-02-28"}}}), Json::array());
  EXPECT_EQ(ok("myHome", {})["lastNetPay"], 7'044'165);
  // The run id is given here as a one-item array, and the read takes it just as it takes an object
  // with runId.
  EXPECT_EQ(ok("myPayslipPdf", {Json::array({runs.march})})["name"], "payslip-2026-03.pdf");

  // Another employee's run, a draft and an unknown id are answered alike.
  for (const std::string& run_id : {runs.february, runs.april, std::string("r-none")}) {
    EXPECT_EQ(refusal("myPayslipPdf", {Json{{"runId", run_id}}}), "NOT_FOUND: Payslip not found")
        << run_id;
  }
  // A null, a missing id, an id of the wrong type and an unknown extra field are all refused
  // before any run is looked up, so they get the argument message and not NOT_FOUND.
  for (const Json& argument :
       {Json(nullptr), Json::object(), Json{{"runId", 5}}, Json{{"runId", runs.march}, {"x", 1}}}) {
    EXPECT_EQ(refusal("myPayslipPdf", {argument}), kArgumentRefusal) << argument.dump();
  }
  // These three do not pass as a year at all and get the general argument refusal; the whole
  // numbers in the next loop do pass, and are then refused for their range with a message of their
  // own.
  for (const Json& year : {Json(-1), Json("2026"), Json(4'294'967'296)}) {
    EXPECT_EQ(refusal("myP9", {Json{{"year", year}}}), kArgumentRefusal) << year.dump();
  }
  for (const std::int64_t year : {1899, 10'000, 70'000}) {
    EXPECT_EQ(refusal("myP9", {Json{{"year", year}}}),
              "INVALID_INPUT: Choose a year from 1900 to 9999")
        << year;
  }
  // The year is in range, but Amina was hired in 2026 and has no pay in 2025.
  EXPECT_EQ(refusal("myP9", {Json{{"year", 2025}}}), "NOT_FOUND: No recorded pay for this year");

  // March's run stays posted, so the changed answers come from the switch alone. The payslip is
  // refused as an unknown one would be, while the P9 card says that payroll is off.
  set_module("payroll", false);
  EXPECT_EQ(ok("myPayslips", {nullptr}), Json::array());
  EXPECT_EQ(refusal("myPayslipPdf", {Json{{"runId", runs.march}}}), "NOT_FOUND: Payslip not found");
  EXPECT_EQ(refusal("myP9", {Json{{"year", 2026}}}), "NOT_FOUND: Payroll is off for this book");
}

TEST_F(SelfServiceReadsTest, ThePrintedPayslipAndP9CardCarryTheCallersFigures) {
  const PayRuns runs = pay_two_months();
  const Json payslip = ok("myPayslipPdf", {Json{{"runId", runs.march}}});
  // The book records no PIN: the business line is its name alone.
  EXPECT_NE(bytes_of(payslip).find("(Duka) Tj"), std::string::npos);
  const std::string slip = test_support::pdf_text(bytes_of(payslip), "my-payslip");
  // The figures tie together: 100,000.00 less PAYE 19,308.35, NSSF 6,000.00, SHIF 2,750.00 and
  // levy 1,500.00 leaves 70,441.65. The yearly figures equal the month's because March is her only
  // posted month.
  for (std::string_view want :
       {"Pay period: March 2026", "Pay date: 27 Mar 2026", "Employee: Amina Wanjiru",
        "Basic pay: KSh 100,000.00", "Gross pay: KSh 100,000.00", "PAYE: KSh 19,308.35",
        "NSSF: KSh 6,000.00", "SHIF: KSh 2,750.00", "Housing levy: KSh 1,500.00",
        "Net pay: KSh 70,441.65", "Paid by: 01 ", "Gross this year: KSh 100,000.00",
        "PAYE this year: KSh 19,308.35"}) {
    EXPECT_NE(slip.find(want), std::string::npos) << want << " in\n" << slip;
  }

  const Json p9 = ok("myP9", {Json::array({2026})});
  EXPECT_EQ(p9["name"], "p9-2026.pdf");
  const std::string card = test_support::pdf_text(bytes_of(p9), "my-p9");
  // The chargeable pay is the gross less NSSF, SHIF and the levy: 100,000.00 - 6,000.00 - 2,750.00
  // - 1,500.00 = 89,750.00. The total repeats March, since April's draft adds nothing.
  for (std::string_view want :
       {"Employer: Duka", "Employee: Amina Wanjiru A123456789B",
        "Month 03: gross KSh 100,000.00, chargeable KSh 89,750.00, PAYE KSh 19,308.35",
        "Total: gross KSh 100,000.00, PAYE KSh 19,308.35"}) {
    EXPECT_NE(card.find(want), std::string::npos) << want << " in\n" << card;
  }
  EXPECT_EQ(card.find("Month 02"), std::string::npos) << "a month without pay is left off";

  // What the data export writes of the same payslip.
  const auto posted = employee_posted_payslips(books(), "e-amina", std::nullopt, std::nullopt);
  ASSERT_TRUE(posted);
  // The export takes the list and the employee separately, so both calls must name the same
  // person: the list supplies only the run ids, and the id picks the line within each run.
  const auto exported = export_payslips(books(), *posted, "e-amina");
  ASSERT_TRUE(exported) << exported.error().message;
  ASSERT_EQ(exported->size(), 1U);
  const Json data = serialize_payslip_data(exported->front());
  EXPECT_EQ(data["period"], "2026-03");
  // One month's gross in minor units, the same 100,000.00 that the printed payslip shows for the
  // year.
  EXPECT_EQ(data["ytd"]["gross"], 10'000'000);
  EXPECT_EQ(data["line"]["result"]["netPay"], 7'044'165);
}

}  // namespace
}  // namespace tavoro::db
