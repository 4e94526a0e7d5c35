// Statements from period balances: the engine core's builders run once for the
// total and once per split column, each over a balance map of that column.
#include "db/books/reports/ledger_statements.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/reports/account_balances.hpp"

namespace tavoro::db {
namespace {

// The balance sheet leaves the switch and is built below it, which gives every path a return
// value. A new enumerator without a case of its own would also come out as a balance sheet.
core::Result<core::Json> build_statement(LedgerStatement statement,
                                         const std::vector<core::ReportAccount>& chart,
                                         const core::Balances& balances) {
  switch (statement) {
    case LedgerStatement::TrialBalance: {
      const core::TrialBalance trial = TAVORO_TRY(core::trial_balance_rows(chart, balances));
      return core::to_json(trial);
    }
    case LedgerStatement::ProfitAndLoss: {
      const core::ProfitAndLoss result = TAVORO_TRY(core::profit_and_loss_rows(chart, balances));
      return core::to_json(result);
    }
    case LedgerStatement::BalanceSheet:
      break;
  }
  const core::BalanceSheet sheet = TAVORO_TRY(core::balance_sheet_rows(chart, balances));
  return core::to_json(sheet);
}

// The balances of the whole filter, or of one split column.
core::Balances balance_map(const PeriodBalances& balances, std::optional<std::size_t> column) {
  // With a column, an account may be set to zero here, because it is listed as soon as any one
  // column moved.
  core::Balances map;
  for (const DimensionalBalance& account : balances.accounts) {
    map.set(account.account_id, column ? account.columns[*column] : account.signed_amount);
  }
  return map;
}

}  // namespace

core::Result<std::vector<core::ReportAccount>> report_chart(BooksContext& books) {
  std::vector<core::ReportAccount> chart;
  RowCursor rows = TAVORO_TRY(
      RowCursor::open(books.connection, "SELECT id,code,name,type FROM accounts ORDER BY code"));
  for (;;) {
    const bool has_row = TAVORO_TRY(rows.next());
    if (!has_row) break;
    const ColumnRow& row = rows.row();
    const std::string_view type_word = TAVORO_TRY(row.text(3));
    const std::optional<core::AccountType> type = core::parse_account_type(type_word);
    // An unknown type word fails the report. Skipping the account would drop its amount and leave
    // the statement out of balance.
    if (!type) return std::unexpected(core::storage_error());
    core::ReportAccount account;
    account.id = TAVORO_TRY(row.text(0));
    account.code = TAVORO_TRY(row.text(1));
    account.name = TAVORO_TRY(row.text(2));
    account.type = *type;
    chart.push_back(std::move(account));
  }
  return chart;
}

core::Result<core::Json> ledger_statement(BooksContext& books, LedgerStatement statement,
                                          const LedgerPeriod& period,
                                          const DimensionReportOptions& options) {
  LedgerPeriod span = period;
  // A balance sheet shows positions built up since the books began, so the caller's start date is
  // replaced and only the end date counts.
  if (statement == LedgerStatement::BalanceSheet) span.from = kEarliestReportDate;
  // Read once: the total and all columns are built from the same balances and the same chart.
  const PeriodBalances balances = TAVORO_TRY(period_balances(books, span, options));
  const std::vector<core::ReportAccount> chart = TAVORO_TRY(report_chart(books));
  // The total uses each account's signed amount, which also holds amounts that no column lists, so
  // it is not derived from the columns.
  core::Json total =
      TAVORO_TRY(build_statement(statement, chart, balance_map(balances, std::nullopt)));
  core::Json columns = core::Json::array();
  if (balances.split) {
    const auto& dimensions = balances.split->dimensions();
    // The index is shared: position i in the dimensions is position i in each account's columns.
    // Without a split the list of columns stays an empty array.
    for (std::size_t i = 0; i < dimensions.size(); ++i) {
      core::Json value = TAVORO_TRY(build_statement(statement, chart, balance_map(balances, i)));
      columns.push_back(dimension_column_json(dimensions[i], std::move(value)));
    }
  }
  return dimension_report_json(std::move(total), std::move(columns));
}

}  // namespace tavoro::db
