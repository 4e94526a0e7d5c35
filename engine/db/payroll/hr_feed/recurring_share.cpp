#include "db/payroll/hr_feed/recurring_share.hpp"

#include <array>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"

namespace tavoro::db {
namespace {

core::Result<std::string> month_last_day(std::string_view day) {
  const core::CalendarDay date = TAVORO_TRY(core::date_from_text(day));
  const std::uint32_t last = core::days_in_month(date.year, date.month);
  return std::string(day.substr(0, 8)) + (last < 10 ? "0" : "") + std::to_string(last);
}

// What the lines pay of each earning of `left`, by the earning's id.
core::Status add_lines_paid(BooksContext& books, const HrEmployeeView& view,
                            const std::vector<std::string>& line_ids,
                            std::vector<RecurringLeft>& left) {
  for (const std::string& id : line_ids) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection, "SELECT data_json FROM payroll_lines WHERE id=? AND employee_id=?",
        {SqlValue(id), SqlValue(view.id)}));
    if (!row) return std::unexpected(core::storage_error());
    const std::string text = TAVORO_TRY(row_string(*row, "data_json"));
    const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
    for (const PayrollItem& item : line.input.items) {
      if (item.definition.kind != PayItemKind::Earning) continue;
      for (RecurringLeft& one : left) {
        if (one.item.definition.id != item.definition.id) continue;
        const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
        one.paid = TAVORO_TRY(money_add(one.paid, amount));
      }
    }
  }
  return {};
}

}  // namespace

core::Result<std::vector<RecurringLeft>> final_period_recurring_left(
    BooksContext& books, const HrEmployeeView& view, std::span<const PayrollItem> recurring,
    const FinalPeriodPay& account) {
  std::vector<RecurringLeft> left;
  if (view.frequency != PayFrequency::Monthly && view.frequency != PayFrequency::AdHoc) {
    return left;
  }
  if (account.last < account.first) return left;
  const std::string start = account.last.substr(0, 8) + "01";
  const std::string end = TAVORO_TRY(month_last_day(account.last));
  for (const PayrollItem& item : recurring) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    const core::Amount owed = TAVORO_TRY(
        recurring_days_worth(books, view, item, start, end, account.first, account.last));
    left.push_back(RecurringLeft{.item = item, .owed = owed});
  }
  if (left.empty()) return left;
  TAVORO_TRY(add_lines_paid(books, view, account.paid_line_ids, left));
  return left;
}

core::Result<core::Amount> recurring_days_worth(BooksContext& books, const HrEmployeeView& view,
                                                const PayrollItem& item,
                                                std::string_view period_start,
                                                std::string_view period_end,
                                                const std::string& first, const std::string& last) {
  const core::Amount whole = TAVORO_TRY(payroll_item_amount(item));
  if (last < first || whole == 0) return core::Amount{0};
  const std::array<PaySegment, 1> one{PaySegment{.start_date = std::string(period_start),
                                                 .end_date = std::string(period_end),
                                                 .basic_pay = whole}};
  return period_days_pay(books, view, one, period_start, period_end, first, last);
}

core::Status share_recurring_earnings(BooksContext& books, const HrEmployeeView& view,
                                      std::string_view period_start, std::string_view period_end,
                                      const std::string& first, const std::string& last,
                                      std::span<PayrollItem> items) {
  if (view.frequency == PayFrequency::Daily) return {};
  for (PayrollItem& item : items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    item.rate =
        TAVORO_TRY(recurring_days_worth(books, view, item, period_start, period_end, first, last));
    item.units_milli = 1000;
  }
  return {};
}

}  // namespace tavoro::db
