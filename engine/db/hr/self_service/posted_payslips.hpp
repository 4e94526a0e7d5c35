// The payslips an employee may see and open in self-service: those of pay runs
// posted to the books and not reversed, newest period first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct PostedPayslip {
  std::string run_id;
  std::string period;
  std::string pay_date;  // YYYY-MM-DD
  core::Amount net = 0;
};

// Runs whose period lies in the months of the two dates (either open), none
// at all while the payroll module is off.
core::Result<std::vector<PostedPayslip>> employee_posted_payslips(
    BooksContext& books, const std::string& employee_id,
    const std::optional<std::string>& start_date, const std::optional<std::string>& end_date);

// One item of myPayslips' reply: runId, period, payDate, netPay.
core::Json my_payslip_summary_json(const PostedPayslip& payslip);

}  // namespace tavoro::db
