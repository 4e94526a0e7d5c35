#include "db/payroll/hr_feed/recurring_share.hpp"

#include <algorithm>
#include <array>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/spell_share.hpp"
#include "db/payroll/lines/line_input.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/supplementary/final_pay_cap.hpp"

namespace tavoro::db {
namespace {

// A standing line of the final period and its run's period.
struct PeriodLine {
  PayrollLine line{};
  std::string start{};
  std::string end{};
};

core::Result<std::vector<PeriodLine>> period_lines(BooksContext& books, const HrEmployeeView& view,
                                                   const std::vector<std::string>& line_ids) {
  std::vector<PeriodLine> lines;
  lines.reserve(line_ids.size());
  for (const std::string& id : line_ids) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT l.data_json,r.period_start,r.period_end FROM payroll_lines l JOIN payroll_runs r "
        "ON r.id=l.run_id WHERE l.id=? AND l.employee_id=?",
        {SqlValue(id), SqlValue(view.id)}));
    if (!row) return std::unexpected(core::storage_error());
    const std::string text = TAVORO_TRY(row_string(*row, "data_json"));
    PeriodLine one;
    one.start = TAVORO_TRY(row_string(*row, "period_start"));
    one.end = TAVORO_TRY(row_string(*row, "period_end"));
    one.line = TAVORO_TRY(deserialize_payroll_line(text));
    lines.push_back(std::move(one));
  }
  return lines;
}

// The entry of `left` for the earning, made owing nothing when it is new.
RecurringLeft& entry_of(std::vector<RecurringLeft>& left, const PayrollItem& item) {
  const auto known = std::ranges::find_if(
      left, [&](const RecurringLeft& one) { return one.item.definition.id == item.definition.id; });
  if (known != left.end()) return *known;
  return left.emplace_back(RecurringLeft{.item = item});
}

// The recurring earnings a line copied from her record when it was made: the
// earnings of its generated input that no HR record keys (overtime, leave,
// attendance) and no expense claim makes. One since taken off her record
// owes nothing for the days it no longer stands on, and what the line paid
// of it is paid past what is owed.
// A final pay's claw-back names the earning it takes back too. A final pay
// keeps no snapshot of what the feed generated: the earnings of the record
// it was made with that it pays are the ones it copied.
void add_carried_earnings(const PeriodLine& one, std::vector<RecurringLeft>& left) {
  for (const PayrollItem& item : one.line.employee.data.recurring_items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    const bool paid = std::ranges::any_of(one.line.input.items, [&](const PayrollItem& on) {
      return on.definition.kind == PayItemKind::Earning && on.definition.id == item.definition.id;
    });
    if (paid) entry_of(left, item);
  }
  for (const PayrollItem& item : one.line.input.items) {
    if (item.definition.kind != PayItemKind::Deduction) continue;
    const std::optional<std::string> taken = recurring_paid_ahead_item(item.definition.id);
    if (!taken) continue;
    PayrollItem earning = item;
    earning.definition.kind = PayItemKind::Earning;
    earning.definition.id = *taken;
    if (earning.definition.name.ends_with(kPaidAheadSuffix)) {
      earning.definition.name.resize(earning.definition.name.size() - kPaidAheadSuffix.size());
    }
    entry_of(left, earning);
  }
  if (!one.line.hr_snapshot) return;
  for (const PayrollItem& item : one.line.hr_snapshot->generated.items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    if (is_hr_generated_item(item.definition.id) || item.definition.id.starts_with("claim-")) {
      continue;
    }
    entry_of(left, item);
  }
}

// The earning as the line's record carried it: the days of its run before
// the final period are worth what the line priced them at, not the
// allowance her record has been changed to since.
const PayrollItem& as_carried(const PeriodLine& one, const PayrollItem& item) {
  const auto carried = std::ranges::find_if(
      one.line.employee.data.recurring_items,
      [&](const PayrollItem& on) { return on.definition.id == item.definition.id; });
  return carried == one.line.employee.data.recurring_items.end() ? item : *carried;
}

// What the lines pay of each earning of `left` for the final period's days,
// by the earning's id: each line's amount less the worth of its days before
// the period, and less what a final pay takes back of it as paid ahead.
core::Status add_lines_paid(BooksContext& books, const HrEmployeeView& view,
                            const std::vector<PeriodLine>& lines, const std::string& first,
                            std::vector<RecurringLeft>& left) {
  for (const PeriodLine& one_line : lines) {
    for (RecurringLeft& one : left) {
      core::Amount earned = 0;
      core::Amount taken_back = 0;
      for (const PayrollItem& item : one_line.line.input.items) {
        const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
        if (item.definition.kind == PayItemKind::Earning &&
            item.definition.id == one.item.definition.id) {
          earned = TAVORO_TRY(money_add(earned, amount));
        } else if (item.definition.kind == PayItemKind::Deduction &&
                   recurring_paid_ahead_of(item.definition.id, one.item.definition.id)) {
          taken_back = TAVORO_TRY(money_add(taken_back, amount));
        }
      }
      if (earned > 0) {
        const core::Amount before = TAVORO_TRY(recurring_worth_before(
            books, view, as_carried(one_line, one.item), one_line.start, one_line.end, first));
        earned = TAVORO_TRY(money_sub(earned, before));
      }
      const core::Amount paid =
          TAVORO_TRY(money_sub(std::max<core::Amount>(earned, 0), taken_back));
      one.paid = TAVORO_TRY(money_add(one.paid, paid));
    }
  }
  return {};
}

}  // namespace

std::string recurring_paid_ahead_id(std::string_view exit_id, std::string_view item_id) {
  return "exit:" + std::string(exit_id) + ":recurring:" + std::string(item_id);
}

std::optional<std::string> recurring_paid_ahead_item(std::string_view id) {
  constexpr std::string_view kExit = "exit:";
  constexpr std::string_view kInfix = ":recurring:";
  if (!id.starts_with(kExit)) return std::nullopt;
  const std::size_t at = id.find(kInfix, kExit.size());
  if (at == std::string_view::npos || at == kExit.size()) return std::nullopt;
  const std::string_view item = id.substr(at + kInfix.size());
  if (item.empty()) return std::nullopt;
  return std::string(item);
}

bool recurring_paid_ahead_of(std::string_view id, std::string_view item_id) {
  const std::optional<std::string> item = recurring_paid_ahead_item(id);
  return item && *item == item_id;
}

core::Result<std::vector<RecurringLeft>> final_period_recurring_left(
    BooksContext& books, const HrEmployeeView& view, const FinalPeriodPay& account) {
  std::vector<RecurringLeft> left;
  if (account.last < account.first) return left;
  const std::vector<FinalPeriodPiece> pieces =
      TAVORO_TRY(final_period_pieces(books, view, account.first, account.last));
  for (const FinalPeriodPiece& piece : pieces) {
    // Each piece at the earnings its line carries: those in force on its
    // period's last day, or on the last day of service.
    const PayEmployeeAsOf state =
        TAVORO_TRY(pay_employee_as_of(books, view.id, std::min(piece.end, account.last)));
    for (const PayrollItem& item : state.record.recurring_items) {
      if (item.definition.kind != PayItemKind::Earning) continue;
      const core::Amount worth = TAVORO_TRY(
          recurring_days_worth(books, view, item, piece.start, piece.end, piece.first, piece.last));
      RecurringLeft& one = entry_of(left, item);
      one.owed = TAVORO_TRY(money_add(one.owed, worth));
    }
  }
  const std::vector<PeriodLine> lines =
      TAVORO_TRY(period_lines(books, view, account.paid_line_ids));
  for (const PeriodLine& one : lines) add_carried_earnings(one, left);
  if (left.empty()) return left;
  TAVORO_TRY(add_lines_paid(books, view, lines, account.first, left));
  return left;
}

core::Result<core::Amount> recurring_days_worth(BooksContext& books, const HrEmployeeView& view,
                                                const PayrollItem& item,
                                                std::string_view period_start,
                                                std::string_view period_end,
                                                const std::string& first, const std::string& last) {
  const core::Amount whole = TAVORO_TRY(payroll_item_amount(item));
  if (last < first || whole == 0) return core::Amount{0};
  if (view.frequency == PayFrequency::Daily) {
    // A daily line's earning is its run's: shared over the days the run
    // counts, as its basic pay is counted.
    const std::uint32_t all = TAVORO_TRY(daily_run_units(period_start, period_end));
    if (all == 0) return whole;
    const std::uint32_t days = TAVORO_TRY(daily_run_units(first, last));
    return wide_ratio_round(core::Wide{whole} * std::min(days, all), all);
  }
  const std::array<PaySegment, 1> one{PaySegment{.start_date = std::string(period_start),
                                                 .end_date = std::string(period_end),
                                                 .basic_pay = whole}};
  return period_days_pay(books, view, one, period_start, period_end, first, last);
}

core::Result<core::Amount> recurring_worth_before(BooksContext& books, const HrEmployeeView& view,
                                                  const PayrollItem& item,
                                                  std::string_view period_start,
                                                  std::string_view period_end,
                                                  const std::string& first) {
  if (period_start >= first) return core::Amount{0};
  const std::string before = TAVORO_TRY(core::add_days(first, -1));
  const std::string from = std::max(std::string(period_start), view.spell_start);
  return recurring_days_worth(books, view, item, period_start, period_end, from,
                              std::min(before, std::string(period_end)));
}

core::Status share_recurring_earnings(BooksContext& books, const HrEmployeeView& view,
                                      std::string_view period_start, std::string_view period_end,
                                      const std::string& first, const std::string& last,
                                      std::span<PayrollItem> items) {
  for (PayrollItem& item : items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    item.rate =
        TAVORO_TRY(recurring_days_worth(books, view, item, period_start, period_end, first, last));
    item.units_milli = 1000;
  }
  return {};
}

}  // namespace tavoro::db
