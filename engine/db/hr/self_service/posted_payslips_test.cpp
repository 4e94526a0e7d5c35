// The payslips self-service lists: posted and not reversed runs only, newest
// period and pay date first, periods matched by month, none while payroll is
// off, and a stored net pay that does not read failing the list.
#include "db/hr/self_service/posted_payslips.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/hr/testing/hr_fixture.hpp"

namespace tavoro::db {
namespace {

// Gives each test a book with one employee, emp-1, and helpers that write runs straight into the
// payroll tables and read them back through the list.
class PostedPayslipsTest : public test_support::HrTest {
 public:
  void SetUp() override {
    HrTest::SetUp();
    put("emp-1", test_support::person("Amina Otieno"));
    // Postings are stood in for by ids: the list reads only whether they are set.
    exec("PRAGMA foreign_keys=OFF");
  }

  // The entry and reversal go into the SQL as given, so a caller passes either NULL or an id that
  // carries its own quotes, such as "'e-1'". The net pay likewise lands in the line's JSON as raw
  // text, which lets a case store null or a quoted string in place of a number.
  void run(std::string_view id, std::string_view period, std::string_view pay_date,
           std::string_view entry, std::string_view reversal, std::string_view net = "5000",
           std::string_view employee = "emp-1") {
    exec(
        "INSERT INTO payroll_runs(id,period,frequency,pay_date,kind,status,totals_json,"
        "settings_json,business_name,entry_id,reversal_entry_id,created_at,period_start,"
        "period_end) VALUES('" +
        std::string(id) + "','" + std::string(period) + "','monthly','" + std::string(pay_date) +
        "','regular','paid','{}','{}','Duka'," + std::string(entry) + "," + std::string(reversal) +
        ",'2025-01-01','2025-01-01','2025-01-31');" +
        "INSERT INTO payroll_lines(id,run_id,employee_id,data_json) VALUES('l-" + std::string(id) +
        "','" + std::string(id) + "','" + std::string(employee) +
        "','{\"result\":{\"netPay\":" + std::string(net) + "}}')");
  }

  std::vector<std::string> listed(std::optional<std::string> start = std::nullopt,
                                  std::optional<std::string> end = std::nullopt) {
    const auto payslips = employee_posted_payslips(*ctx, "emp-1", start, end);
    // An EXPECT is used because gtest's ASSERT macros cannot return from a function that gives a
    // value; the check two lines on keeps a failed list from being dereferenced.
    EXPECT_TRUE(payslips) << payslips.error().message;
    std::vector<std::string> out;
    if (!payslips) return out;
    for (const PostedPayslip& p : *payslips) out.push_back(p.run_id + " " + p.period);
    return out;
  }
};

TEST_F(PostedPayslipsTest, OnlyPostedRunsNotReversedAreListedNewestFirst) {
  run("r-feb", "2025-02", "2025-02-28", "'e-1'", "NULL");
  // r-mar-b goes in before r-mar-a with the same period and pay date, so the id decides between
  // them; the bonus follows both because it was paid earlier, on the 20th.
  run("r-mar-b", "2025-03", "2025-03-31", "'e-2'", "NULL");
  run("r-mar-a", "2025-03", "2025-03-31", "'e-3'", "NULL");
  run("r-mar-bonus", "2025-03", "2025-03-20", "'e-4'", "NULL");
  run("r-draft", "2025-04", "2025-04-30", "NULL", "NULL");
  run("r-reversed", "2025-01", "2025-01-31", "'e-5'", "'e-6'");
  EXPECT_EQ(listed(), (std::vector<std::string>{"r-mar-a 2025-03", "r-mar-b 2025-03",
                                                "r-mar-bonus 2025-03", "r-feb 2025-02"}));
  // The start is cut to 2025-03, so the bonus paid on the 20th stays listed although the date
  // given is the 31st.
  EXPECT_EQ(listed("2025-03-31"), (std::vector<std::string>{"r-mar-a 2025-03", "r-mar-b 2025-03",
                                                            "r-mar-bonus 2025-03"}));
  // The end is cut to 2025-02 in the same way, which admits a run paid on the 28th under a bound
  // of the 1st.
  EXPECT_EQ(listed(std::nullopt, "2025-02-01"), (std::vector<std::string>{"r-feb 2025-02"}));
  const auto first = employee_posted_payslips(*ctx, "emp-1", std::nullopt, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(my_payslip_summary_json(first->front()), (core::Json{{"runId", "r-mar-a"},
                                                                 {"period", "2025-03"},
                                                                 {"payDate", "2025-03-31"},
                                                                 {"netPay", 5000}}));
  // The posted rows are still stored here, so the empty list comes from the module switch alone.
  set_module("payroll", false);
  EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST_F(PostedPayslipsTest, ANetPayThatDoesNotReadFailsTheList) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", "STORAGE_ERROR"},
      {"\"5000\"", "STORAGE_ERROR"},
      {"9007199254740992", "INVALID_AMOUNT"}};
  for (const auto& [net, code] : cases) {
    // Posted runs stay, so each case pays someone of its own.
    const std::string employee = "emp-" + std::to_string(net.size());
    put(employee, test_support::person(employee));
    run("r-" + employee, "2025-02", "2025-02-28", "'e-1'", "NULL", net, employee);
    const auto payslips = employee_posted_payslips(*ctx, employee, std::nullopt, std::nullopt);
    ASSERT_FALSE(payslips) << net;
    EXPECT_EQ(payslips.error().code, code) << net;
  }
}

}  // namespace
}  // namespace tavoro::db
