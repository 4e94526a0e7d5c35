// Monthly totals. Income and expenses come grouped from the daily totals, or,
// for the whole book, month by month from the period sums (the month-end
// running balances). Money in and out come from the money accounts' lines of
// live entries, one row per entry and dimension combination: an entry counts
// once by its net over the money accounts, shared over the rows that moved the
// same way, so a transfer between money accounts is neither in nor out. For
// the whole book the shares go to one total, so only each entry's net is read.
#include "db/books/reports/monthly_totals.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/account_balances.hpp"
#include "db/books/reports/period_sums.hpp"
#include "db/books/reports/report_inputs.hpp"

namespace tavoro::db {
namespace {

struct MonthlyTotal {
  core::Amount money_in = 0;
  core::Amount money_out = 0;
  core::Amount income = 0;
  core::Amount expenses = 0;
};

enum class Figure : std::uint8_t { MoneyIn, MoneyOut, Income, Expenses };

core::Amount& figure_of(MonthlyTotal& total, Figure figure) {
  switch (figure) {
    case Figure::MoneyIn:
      return total.money_in;
    case Figure::MoneyOut:
      return total.money_out;
    case Figure::Income:
      return total.income;
    case Figure::Expenses:
      break;
  }
  return total.expenses;
}

// Every amount goes to its month, and with a split also to its column there.
class MonthTotals {
 public:
  MonthTotals(std::vector<std::string> months, std::optional<SplitColumns> split)
      : months_(std::move(months)), split_(std::move(split)), totals_(months_.size()) {
    for (std::size_t i = 0; i < months_.size(); ++i) index_.emplace(months_[i], i);
    if (split_) columns_.assign(months_.size(), std::vector<MonthlyTotal>(split_->size()));
  }

  const std::optional<SplitColumns>& split() const { return split_; }

  // `column` is the split column of the amount; none when it has no column.
  core::Status add(std::string_view month, Figure figure, core::Amount amount,
                   std::optional<std::size_t> column) {
    const auto found = index_.find(month);
    if (found == index_.end()) return {};
    TAVORO_TRY(add_to(figure_of(totals_[found->second], figure), amount));
    if (split_ && column) {
      TAVORO_TRY(add_to(figure_of(columns_[found->second][*column], figure), amount));
    }
    return {};
  }

  core::Json to_json() const {
    core::Json list = core::Json::array();
    for (std::size_t i = 0; i < months_.size(); ++i) {
      core::Json month = total_json(months_[i], totals_[i]);
      core::Json columns = core::Json::array();
      if (split_) {
        for (std::size_t c = 0; c < split_->size(); ++c) {
          columns.push_back(dimension_column_json(split_->dimensions()[c],
                                                  total_json(months_[i], columns_[i][c])));
        }
      }
      month["columns"] = std::move(columns);
      list.push_back(std::move(month));
    }
    return list;
  }

 private:
  static core::Json total_json(const std::string& month, const MonthlyTotal& total) {
    core::Json json = core::Json::object();
    json["month"] = month;
    json["moneyIn"] = total.money_in;
    json["moneyOut"] = total.money_out;
    json["income"] = total.income;
    json["expenses"] = total.expenses;
    return json;
  }

  std::vector<std::string> months_;
  std::optional<SplitColumns> split_;
  std::vector<MonthlyTotal> totals_;
  std::vector<std::vector<MonthlyTotal>> columns_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

// Income reads credit positive, expenses debit positive.
core::Result<core::Amount> income_figure(std::int64_t signed_sum, bool income) {
  const core::Amount sum = TAVORO_TRY(core::safe_amount(signed_sum));
  if (!income) return sum;
  return core::safe_amount(-core::Wide{sum});
}

core::Status add_results(BooksContext& books, const LedgerPeriod& period,
                         const DimensionFilter& filter, MonthTotals& totals) {
  const auto& split = totals.split();
  const DailyRange range = daily_range(period, filter, split.has_value());
  const std::string dimension = split ? std::string(daily_dimension_column(split->kind())) : "''";
  const std::string sql = "SELECT substr(d.date,1,7),a.type," + dimension + ",SUM(d.signed) " +
                          range.from_clause +
                          " WHERE a.type IN ('income','expense') GROUP BY 1,2,3";
  RowCursor rows = TAVORO_TRY(RowCursor::open(books.connection, sql, range.params));
  for (;;) {
    const bool has_row = TAVORO_TRY(rows.next());
    if (!has_row) break;
    const ColumnRow& row = rows.row();
    const std::int64_t sum = TAVORO_TRY(row.integer(3));
    const std::string_view type = TAVORO_TRY(row.text(1));
    const bool income = type == "income";
    std::optional<std::size_t> column;
    if (split) {
      const std::string_view dimension_id = TAVORO_TRY(row.text(2));
      column = split->index_of(dimension_id);
    }
    const std::string_view month = TAVORO_TRY(row.text(0));
    const core::Amount amount = TAVORO_TRY(income_figure(sum, income));
    TAVORO_TRY(totals.add(month, income ? Figure::Income : Figure::Expenses, amount, column));
  }
  return {};
}

// The same figures without a filter or split, each month the period sums of
// its income and expense accounts: a few look-ups per account and month
// instead of every daily row of the run. The run's last month ends on `to`.
core::Status add_results_by_month(BooksContext& books, const std::vector<std::string>& months,
                                  std::string_view to, MonthTotals& totals) {
  for (const std::string& month : months) {
    const core::CalendarDay first = TAVORO_TRY(core::date_from_text(month + "-01"));
    const std::string last =
        &month == &months.back()
            ? std::string(to)
            : core::format_date(
                  {first.year, first.month, core::days_in_month(first.year, first.month)});
    const PeriodCut cut = cut_period(LedgerPeriod{month + "-01", last});
    std::vector<SqlValue> params;
    const std::string sql = "SELECT a.type,SUM(" + account_sum_sql(cut, "a.id", params) +
                            ") FROM accounts a WHERE a.type IN ('income','expense') GROUP BY 1";
    RowCursor rows = TAVORO_TRY(RowCursor::open(books.connection, sql, params));
    for (;;) {
      const bool has_row = TAVORO_TRY(rows.next());
      if (!has_row) break;
      const ColumnRow& row = rows.row();
      const std::string_view type = TAVORO_TRY(row.text(0));
      const std::int64_t signed_sum = TAVORO_TRY(row.integer(1));
      const bool income = type == "income";
      const core::Amount amount = TAVORO_TRY(income_figure(signed_sum, income));
      TAVORO_TRY(
          totals.add(month, income ? Figure::Income : Figure::Expenses, amount, std::nullopt));
    }
  }
  return {};
}

// One entry's movement over the money accounts, per dimension combination.
struct EntryMoney {
  std::string entry_id;
  std::string month;
  std::vector<core::ProRataPart> groups;  // weight holds the signed sum
};

core::Status add_entry_money(const EntryMoney& entry, const DimensionFilter& filter,
                             MonthTotals& totals) {
  core::Wide net = 0;
  for (const core::ProRataPart& group : entry.groups) net += group.weight;
  if (net == 0) return {};
  const bool in = net > 0;
  std::vector<core::ProRataPart> side;
  for (const core::ProRataPart& group : entry.groups) {
    if ((group.weight > 0) == in) side.push_back({in ? group.weight : -group.weight, group.dims});
  }
  const core::Amount amount = TAVORO_TRY(core::safe_amount(in ? net : -net));
  const std::vector<core::ProRataShare> shares = TAVORO_TRY(core::pro_rata_split(amount, side));
  for (const core::ProRataShare& share : shares) {
    if (!filter_matches(filter, share.dims)) continue;
    const auto& split = totals.split();
    TAVORO_TRY(totals.add(entry.month, in ? Figure::MoneyIn : Figure::MoneyOut, share.amount,
                          split ? split->index_of(share.dims) : std::nullopt));
  }
  return {};
}

core::Status add_money(BooksContext& books, const LedgerPeriod& period,
                       const DimensionFilter& filter, MonthTotals& totals) {
  EntryMoney entry;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    if (id != entry.entry_id) {
      TAVORO_TRY(add_entry_money(entry, filter, totals));
      const std::string_view month = TAVORO_TRY(row_str(row, "month"));
      entry = EntryMoney{std::string(id), std::string(month), {}};
    }
    core::Dims dims = TAVORO_TRY(row_dims(row));
    const std::int64_t signed_sum = TAVORO_TRY(row_int(row, "signed"));
    const core::Amount sum = TAVORO_TRY(core::safe_amount(signed_sum));
    if (sum != 0) entry.groups.push_back({sum, std::move(dims)});
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT e.id,substr(e.date,1,7) AS month,l.branch_id,l.department_id,l.project_id,"
      "SUM(l.amount) AS signed FROM entries e JOIN entry_lines l ON l.entry_id=e.id "
      "JOIN accounts a ON a.id=l.account_id WHERE a.role IN ('cash','bank','mobileMoney') "
      "AND e.date>=?1 AND e.date<=?2 AND e.source<>'opening' AND e.reverses_id IS NULL "
      "AND EXISTS(SELECT 1 FROM entry_state st WHERE st.entry_id=e.id AND st.live=1) "
      "GROUP BY e.id,l.branch_id,l.department_id,l.project_id "
      "ORDER BY e.id,l.branch_id,l.department_id,l.project_id",
      {period.from, period.to}, add));
  return add_entry_money(entry, filter, totals);
}

// The whole book's money in and out: each live entry's net over the money
// accounts, summed from the lines' entry index, is in when above zero and out
// when below, as the shares of add_entry_money add up to it. The date index
// holds the entry's id, so an entry without a money line is passed over on one
// look-up of its lines (all of them, the account left to the filter) before
// its own row or state is read.
#define MONEY_ACCOUNTS "(SELECT id FROM accounts WHERE role IN ('cash','bank','mobileMoney'))"
core::Status add_money_net(BooksContext& books, const LedgerPeriod& period, MonthTotals& totals) {
  const auto add = [&](const ColumnRow& row) -> core::Result<RowFlow> {
    if (row.is_null(1)) return RowFlow::Continue;  // no money line
    const std::int64_t net = TAVORO_TRY(row.integer(1));
    if (net == 0) return RowFlow::Continue;
    const core::Amount amount = TAVORO_TRY(core::safe_amount(net > 0 ? net : -core::Wide{net}));
    const std::string_view month = TAVORO_TRY(row.text(0));
    TAVORO_TRY(
        totals.add(month, net > 0 ? Figure::MoneyIn : Figure::MoneyOut, amount, std::nullopt));
    return RowFlow::Continue;
  };
  return query_each_column_row(
      books.connection,
      "SELECT substr(e.date,1,7),(SELECT SUM(l.amount) FROM entry_lines l WHERE l.entry_id=e.id "
      "AND l.account_id IN " MONEY_ACCOUNTS
      ") FROM entries e WHERE e.date>=?1 AND e.date<=?2 AND "
      "EXISTS(SELECT 1 FROM entry_lines l WHERE l.entry_id=e.id AND +l.account_id "
      "IN " MONEY_ACCOUNTS
      ") AND e.source<>'opening' AND e.reverses_id IS NULL AND EXISTS(SELECT 1 "
      "FROM entry_state st WHERE st.entry_id=e.id AND st.live=1)",
      {period.from, period.to}, add);
}
#undef MONEY_ACCOUNTS

core::Result<std::vector<std::string>> month_run(std::string_view to, std::int64_t months) {
  if (months < 1 || months > kMaxReportMonths) {
    return std::unexpected(core::invalid_input("months must be between 1 and 120"));
  }
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(to));
  return core::month_labels_back(day.year, day.month, static_cast<std::uint32_t>(months));
}

}  // namespace

core::Result<core::Json> monthly_totals(BooksContext& books, const MonthlyTotalsInput& input,
                                        const DimensionReportOptions& options) {
  std::vector<std::string> months = TAVORO_TRY(month_run(input.to, input.months));
  const LedgerPeriod period{months.front() + "-01", input.to};
  std::optional<SplitColumns> split = TAVORO_TRY(load_split_columns(books, options));
  const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
  const bool whole_book =
      !split && !filter.branch_id && !filter.department_id && !filter.project_id;
  MonthTotals totals(months, std::move(split));
  if (whole_book) {
    TAVORO_TRY(add_results_by_month(books, months, input.to, totals));
    TAVORO_TRY(add_money_net(books, period, totals));
  } else {
    TAVORO_TRY(add_results(books, period, filter, totals));
    TAVORO_TRY(add_money(books, period, filter, totals));
  }
  return totals.to_json();
}

}  // namespace tavoro::db
