// What the payroll screens ask of HR beside a run: people who share a payment
// or identity detail, and how a run's pay differs, person by person, from the
// previous regular run of its frequency, with the back pay HR's events give.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {

// One warning per bank account, M-PESA number, ID number or KRA PIN that two or
// more active employees share, in order of kind and value.
core::Result<std::vector<PayrollWarning>> duplicate_pay_details(BooksContext& books);

enum class PayChangeKind : std::uint8_t { Joined, Left, Changed };

struct PayrollChangeRow {
  std::string employee_id{};
  std::string name{};
  PayChangeKind kind = PayChangeKind::Changed;
  core::Amount previous_gross = 0;
  core::Amount gross = 0;
  core::Amount previous_net = 0;
  core::Amount net = 0;
  std::vector<std::string> added{};
  std::vector<std::string> removed{};
};

struct PayrollChangeReport {
  std::optional<std::string> previous_run_id{};
  std::optional<std::string> previous_label{};
  std::vector<PayrollChangeRow> rows{};
  std::vector<ArrearsFeed> arrears{};
};

core::Result<PayrollChangeReport> payroll_change_report(BooksContext& books,
                                                        std::string_view run_id);
core::Json payroll_change_report_json(const PayrollChangeReport& report);

// refreshPayrollHr, checkDeductionCaps, checkDuplicatePayDetails and
// payrollChangeReport.
BindingTable hr_payroll_check_bindings();

}  // namespace tavoro::db
