// Loan deductions above what the staff-loan accounts hold on the day the run posts.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {

struct LoanShortfall;

core::Result<std::vector<LoanShortfall>> payroll_loan_shortfalls(BooksContext& books,
                                                                 const PayrollSettings& settings,
                                                                 std::span<const PayrollLine> lines,
                                                                 std::string_view pay_date);

}  // namespace tavoro::db
