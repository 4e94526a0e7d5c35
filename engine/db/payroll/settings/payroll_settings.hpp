// The book's payroll settings (stored under the meta key payroll.settings, the
// fixed defaults when never saved) and the copy each run keeps; the two
// settings methods. The company check payroll insists on is the books'
// require_company.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {

inline constexpr std::string_view kPayrollSettingsKey = "payroll.settings";

struct PayrollSettings {
  bool approval_required = false;
  std::map<std::string, std::string> mappings{};  // account role word to account id
  std::uint32_t weekly_periods = 52;
  std::uint32_t daily_periods = 260;
  ShortRunBasis short_run_basis = ShortRunBasis::MonthToDate;
  PostOn post_on = PostOn::PeriodEnd;

  bool operator==(const PayrollSettings&) const = default;
};

inline constexpr std::uint32_t kMaxPeriodsPerYear = 366;
inline constexpr std::size_t kMaxSettingsMappings = 32;

// All six members required; a failure is INVALID_INPUT naming the member.
core::Result<PayrollSettings> payroll_settings_from_json(const core::Json& value);
core::Result<PayrollSettings> read_payroll_settings_text(std::string_view text);
// The six members in order, mappings in ascending role order.
core::Json payroll_settings_to_json(const PayrollSettings& settings);

// The book's settings, the defaults when none are stored; a stored document
// that does not read is INVALID_DATABASE.
core::Result<PayrollSettings> load_payroll_settings(BooksContext& books);
// A run's own copy from its settings_json column.
core::Result<PayrollSettings> run_settings_from_row(const RowMap& row);

// The settings as saved: the periods 1 to 366 and at most 32 mappings ("Choose
// 1–366 periods per year"), each mapping an account role to a live account.
core::Result<PayrollSettings> save_payroll_settings(BooksContext& books,
                                                    const core::Json& argument);

}  // namespace tavoro::db
