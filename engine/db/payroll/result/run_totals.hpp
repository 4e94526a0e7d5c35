// What the pay-run code leans on: a run's totals added up from its lines'
// results, the legal caps on deductions as overridable warnings, and the run
// context (identity, period, kind, frequency and the settings frozen on it).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/settings/payroll_settings.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

struct PayrollTotals {
  core::Amount gross = 0;
  core::Amount paye = 0;
  core::Amount nssf = 0;  // both shares
  core::Amount shif = 0;
  core::Amount housing = 0;  // both shares
  core::Amount nita = 0;
  core::Amount voluntary = 0;
  core::Amount net = 0;
  core::Amount employer_costs = 0;

  bool operator==(const PayrollTotals&) const = default;
};

core::Json payroll_totals_to_json(const PayrollTotals& totals);

// A warning that cites the statute and can be overridden with a note.
struct PayrollWarning {
  std::string code{};
  std::string text{};
  std::string law{};
  bool overridable = true;

  bool operator==(const PayrollWarning&) const = default;
};

core::Json payroll_warning_to_json(const PayrollWarning& warning);

// The sums over the lines' results after overrides; `voluntary` counts the
// deduction items with no account, neither loan nor advance, not taxable.
core::Result<PayrollTotals> sum_payroll_totals(std::span<const PayrollLine> lines);

// The cap warnings in line order, a line's total-cap warning before its
// loan-cap one; only strictly more than a cap warns, and a cap of 0 is off.
core::Result<std::vector<PayrollWarning>> deduction_caps_with(const pack_ke::DeductionCaps& caps,
                                                              std::span<const PayrollLine> lines);
// The same with the caps of the book's HR rules.
core::Result<std::vector<PayrollWarning>> deduction_caps(BooksContext& books,
                                                         std::span<const PayrollLine> lines);

struct PayrollRunContext {
  std::string id{};
  std::string period{};        // YYYY-MM
  std::string period_start{};  // YYYY-MM-DD
  std::string period_end{};
  PayrollRunKind kind = PayrollRunKind::Regular;
  PayFrequency frequency = PayFrequency::Monthly;
  PayrollSettings settings{};
};

// A run's stored settings; INVALID_INPUT "Payroll run not found" for no row.
core::Result<PayrollSettings> load_payroll_run_settings(BooksContext& books,
                                                        std::string_view run_id);
// The run context of the run row (id, period, dates, kind, frequency) with the
// settings stored on the run, whatever the book's settings say now.
core::Result<PayrollRunContext> effective_payroll_settings(BooksContext& books,
                                                           std::string_view run_id);
// The run's prepared_by or prepared_at column when the run is marked prepared.
core::Result<std::optional<std::string>> read_prepared_field(const RowMap& run_row,
                                                             std::string_view column,
                                                             bool prepared);

}  // namespace tavoro::db
