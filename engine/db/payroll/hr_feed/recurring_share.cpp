#include "db/payroll/hr_feed/recurring_share.hpp"

#include <algorithm>
#include <span>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/hr_feed/final_month_pay.hpp"
#include "db/payroll/hr_feed/pay_history.hpp"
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

// The recurring earnings in force from `first` to `last`, cut where they
// change: a change of an allowance inside a pay period moves only the days
// from its date on, as a change of basic pay does.
struct EarningsStretch {
  std::string first{};
  std::string last{};
  std::vector<PayrollItem> earnings{};
};

bool same_earnings(const std::vector<PayrollItem>& a, const std::vector<PayrollItem>& b) {
  return std::ranges::equal(a, b, [](const PayrollItem& x, const PayrollItem& y) {
    return x.definition.id == y.definition.id && x.rate == y.rate && x.units_milli == y.units_milli;
  });
}

// Read on her first day and on each day an event may change them, not on
// every day.
core::Result<std::vector<EarningsStretch>> earnings_by_day(BooksContext& books,
                                                           const HrEmployeeView& view,
                                                           const std::string& first,
                                                           const std::string& last) {
  std::vector<EarningsStretch> stretches;
  if (last < first) return stretches;
  std::vector<std::string> starts = TAVORO_TRY(recurring_change_days(books, view.id, first, last));
  starts.insert(starts.begin(), first);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const PayEmployeeAsOf state = TAVORO_TRY(pay_employee_as_of(books, view.id, starts[i]));
    std::vector<PayrollItem> earnings;
    for (const PayrollItem& item : state.record.recurring_items) {
      if (item.definition.kind == PayItemKind::Earning) earnings.push_back(item);
    }
    std::string end = last;
    if (i + 1 < starts.size()) end = TAVORO_TRY(core::add_days(starts[i + 1], -1));
    if (!stretches.empty() && same_earnings(stretches.back().earnings, earnings)) {
      stretches.back().last = end;
      continue;
    }
    stretches.push_back(
        EarningsStretch{.first = starts[i], .last = end, .earnings = std::move(earnings)});
  }
  return stretches;
}

// The earning's amount a period over the stretches, day by day: nothing on
// the days it is not in force.
core::Result<std::vector<PaySegment>> earning_segments(
    const std::vector<EarningsStretch>& stretches, std::string_view id) {
  std::vector<PaySegment> segments;
  segments.reserve(stretches.size());
  for (const EarningsStretch& stretch : stretches) {
    core::Amount amount = 0;
    for (const PayrollItem& item : stretch.earnings) {
      if (item.definition.id != id) continue;
      amount = TAVORO_TRY(payroll_item_amount(item));
    }
    segments.push_back(
        PaySegment{.start_date = stretch.first, .end_date = stretch.last, .basic_pay = amount});
  }
  return segments;
}

// What the days from `first` to `last` of the pay period earn of an earning
// whose amount a period the segments give day by day: each counted day its
// share of the period's counted days at the amount in force on it, summed and
// rounded once, as `period_days_pay` pays basic; a daily run's over the days
// it counts.
core::Result<core::Amount> segments_days_worth(BooksContext& books, const HrEmployeeView& view,
                                               std::span<const PaySegment> segments,
                                               std::string_view period_start,
                                               std::string_view period_end,
                                               const std::string& first, const std::string& last) {
  if (last < first || segments.empty()) return core::Amount{0};
  const core::Amount one_amount = segments.front().basic_pay;
  if (std::ranges::all_of(segments,
                          [&](const PaySegment& one) { return one.basic_pay == one_amount; })) {
    if (one_amount == 0) return core::Amount{0};
    // A whole period at one amount is that amount, as a line copies it.
    if (first == period_start && last == period_end) return one_amount;
  }
  if (view.frequency != PayFrequency::Daily) {
    return period_days_pay(books, view, segments, period_start, period_end, first, last);
  }
  const std::uint32_t all = TAVORO_TRY(daily_run_units(period_start, period_end));
  if (all == 0) return segments.back().basic_pay;
  core::Wide sum = 0;
  for (const PaySegment& one : segments) {
    const std::string from = std::max(one.start_date, first);
    const std::string to = std::min(one.end_date, last);
    if (to < from) continue;
    const std::uint32_t days = TAVORO_TRY(daily_run_units(from, to));
    sum += core::Wide{one.basic_pay} * days;
  }
  return wide_ratio_round(sum, all);
}

// What one earning's days from `first` to `last` of the pay period are worth
// at the amounts in force on them.
core::Result<core::Amount> earning_days_worth(BooksContext& books, const HrEmployeeView& view,
                                              std::string_view id, std::string_view period_start,
                                              std::string_view period_end, const std::string& first,
                                              const std::string& last) {
  if (last < first) return core::Amount{0};
  const std::vector<EarningsStretch> stretches =
      TAVORO_TRY(earnings_by_day(books, view, first, last));
  const std::vector<PaySegment> segments = TAVORO_TRY(earning_segments(stretches, id));
  return segments_days_worth(books, view, segments, period_start, period_end, first, last);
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

// A final pay keeps no snapshot of the feed, and the record it was made with
// may hold an earning no longer: one it pays that an event of her record ever
// named is that recurring earning, owed only for the days it now stands on
// (so one taken off apart since, from before the days it paid, is recovered).
core::Status add_final_pay_earnings(BooksContext& books, const HrEmployeeView& view,
                                    const PeriodLine& one, std::vector<RecurringLeft>& left) {
  if (one.line.hr_snapshot) return {};
  for (const PayrollItem& item : one.line.input.items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    const bool listed = std::ranges::any_of(left, [&](const RecurringLeft& known) {
      return known.item.definition.id == item.definition.id;
    });
    if (listed) continue;
    const bool recurring =
        TAVORO_TRY(recurring_item_ever_named(books, view.id, item.definition.id));
    if (recurring) entry_of(left, item);
  }
  return {};
}

// The amount a line copied the earning at, when it copied it whole from the
// record it was made with: the days of its run before the final period are
// then worth that amount's share, not the allowance her record has been
// changed to since. A line that priced the earning by the day (made once she
// is leaving) paid those days at her record's amounts on them: nothing here.
core::Result<std::optional<core::Amount>> amount_copied_whole(const PeriodLine& one,
                                                              const PayrollItem& item,
                                                              core::Amount earned) {
  const auto carried = std::ranges::find_if(
      one.line.employee.data.recurring_items,
      [&](const PayrollItem& on) { return on.definition.id == item.definition.id; });
  if (carried == one.line.employee.data.recurring_items.end()) return std::nullopt;
  const core::Amount amount = TAVORO_TRY(payroll_item_amount(*carried));
  if (amount != earned) return std::nullopt;
  return amount;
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
        const std::optional<core::Amount> carried =
            TAVORO_TRY(amount_copied_whole(one_line, one.item, earned));
        const core::Amount before = TAVORO_TRY(recurring_worth_before(
            books, view, one.item.definition.id, carried, one_line.start, one_line.end, first));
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
  const std::vector<EarningsStretch> stretches =
      TAVORO_TRY(earnings_by_day(books, view, account.first, account.last));
  // Each earning known by the item in force on a piece's last day (or the
  // last day of service), as a line carries it, then any in force on some
  // day between.
  for (const FinalPeriodPiece& piece : pieces) {
    const std::string on = std::min(piece.end, account.last);
    for (const EarningsStretch& stretch : stretches) {
      if (stretch.first > on || stretch.last < on) continue;
      for (const PayrollItem& item : stretch.earnings) entry_of(left, item);
    }
  }
  for (const EarningsStretch& stretch : stretches) {
    for (const PayrollItem& item : stretch.earnings) entry_of(left, item);
  }
  // Owed by the day: each piece's days at the amounts in force on them.
  for (RecurringLeft& one : left) {
    const std::vector<PaySegment> segments =
        TAVORO_TRY(earning_segments(stretches, one.item.definition.id));
    for (const FinalPeriodPiece& piece : pieces) {
      const core::Amount worth = TAVORO_TRY(segments_days_worth(
          books, view, segments, piece.start, piece.end, piece.first, piece.last));
      one.owed = TAVORO_TRY(money_add(one.owed, worth));
    }
  }
  const std::vector<PeriodLine> lines =
      TAVORO_TRY(period_lines(books, view, account.paid_line_ids));
  for (const PeriodLine& one : lines) {
    add_carried_earnings(one, left);
    TAVORO_TRY(add_final_pay_earnings(books, view, one, left));
  }
  if (left.empty()) return left;
  TAVORO_TRY(add_lines_paid(books, view, lines, account.first, left));
  return left;
}

core::Result<core::Amount> recurring_worth_before(BooksContext& books, const HrEmployeeView& view,
                                                  std::string_view item_id,
                                                  std::optional<core::Amount> copied_whole,
                                                  std::string_view period_start,
                                                  std::string_view period_end,
                                                  const std::string& first) {
  if (period_start >= first) return core::Amount{0};
  const std::string before = TAVORO_TRY(core::add_days(first, -1));
  const std::string from = std::max(std::string(period_start), view.spell_start);
  const std::string to = std::min(before, std::string(period_end));
  if (!copied_whole)
    return earning_days_worth(books, view, item_id, period_start, period_end, from, to);
  const PaySegment whole{.start_date = std::string(period_start),
                         .end_date = std::string(period_end),
                         .basic_pay = *copied_whole};
  return segments_days_worth(books, view, std::span<const PaySegment>(&whole, 1), period_start,
                             period_end, from, to);
}

core::Status share_recurring_earnings(BooksContext& books, const HrEmployeeView& view,
                                      std::string_view period_start, std::string_view period_end,
                                      const std::string& first, const std::string& last,
                                      std::vector<PayrollItem>& items) {
  const std::vector<EarningsStretch> stretches =
      TAVORO_TRY(earnings_by_day(books, view, first, last));
  // An earning in force on some of the days and taken off her record by the
  // period's end is owed for those days all the same: the line pays them.
  const std::size_t listed_count = items.size();
  for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
    for (const PayrollItem& earning : stretch->earnings) {
      const bool listed = std::ranges::any_of(items, [&](const PayrollItem& item) {
        return item.definition.kind == PayItemKind::Earning &&
               item.definition.id == earning.definition.id;
      });
      if (!listed) items.push_back(earning);
    }
  }
  for (PayrollItem& item : items) {
    if (item.definition.kind != PayItemKind::Earning) continue;
    const std::vector<PaySegment> segments =
        TAVORO_TRY(earning_segments(stretches, item.definition.id));
    item.rate = TAVORO_TRY(
        segments_days_worth(books, view, segments, period_start, period_end, first, last));
    item.units_milli = 1000;
  }
  const auto added = items.begin() + static_cast<std::ptrdiff_t>(listed_count);
  items.erase(
      std::remove_if(added, items.end(), [](const PayrollItem& item) { return item.rate == 0; }),
      items.end());
  return {};
}

}  // namespace tavoro::db
