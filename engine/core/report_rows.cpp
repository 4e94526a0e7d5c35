// Statement rows from balances. Every total goes through add_amounts, so a sum
// that leaves the safe range fails instead of wrapping.
#include "core/report_rows.hpp"

#include <nlohmann/json.hpp>

#include "core/ordering.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

// Both ends are inclusive, and an end that isn't set leaves that side open. Dates are compared as
// text, which gives calendar order only when they share a fixed-width, year-first form:
// "2024-01-31" sorts before "2024-02-01".
bool in_period(std::string_view date, const ReportPeriod& period) {
  if (period.start && date < std::string_view(*period.start)) return false;
  if (period.end && date > std::string_view(*period.end)) return false;
  return true;
}

bool wanted(AccountType type, const std::vector<AccountType>& types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// No rows give 0. A failed addition ends the sum with that failure, so no partial total gets out.
Result<Amount> sum_amounts(const std::vector<ReportRow>& rows) {
  Amount total = 0;
  for (const auto& row : rows) total = TAVORO_TRY(add_amounts(total, row.amount));
  return total;
}

// Both amounts are widened before subtracting, so safe_amount judges the true difference and not
// one that has already wrapped.
Result<Amount> difference(Amount a, Amount b) {
  return safe_amount(static_cast<Wide>(a) - static_cast<Wide>(b));
}

// Serves every row type that has a to_json overload. Starting from Json::array() makes an empty
// section come out as [] and not null.
Json rows_json(const auto& rows) {
  Json list = Json::array();
  for (const auto& row : rows) list.push_back(to_json(row));
  return list;
}

}  // namespace

// index_ maps an account id to its position in items_, which keeps the ids in the order they first
// appeared. An unknown id is added at 0, so a read that must not add one goes through find().
Amount& Balances::slot(std::string_view account_id) {
  const auto found = index_.find(account_id);
  if (found != index_.end()) return items_[found->second].second;
  // The position is taken before the append: with two items stored, the new one gets index 2,
  // which is where emplace_back then puts it.
  index_.emplace(std::string(account_id), items_.size());
  return items_.emplace_back(std::string(account_id), 0).second;
}

// If the sum is refused, the balance keeps its old value, because the assignment is never reached.
// An id seen for the first time stays listed at 0, which the reports skip like an absent one.
Status Balances::add(std::string_view account_id, Amount amount) {
  Amount& balance = slot(account_id);
  balance = TAVORO_TRY(add_amounts(balance, amount));
  return {};
}

void Balances::set(std::string_view account_id, Amount amount) {
  slot(account_id) = amount;
}

// Tells an account never touched (nothing) from one whose amounts cancelled out (0).
std::optional<Amount> Balances::find(std::string_view account_id) const {
  const auto found = index_.find(account_id);
  if (found == index_.end()) return std::nullopt;
  return items_[found->second].second;
}

// Sums the lines of the entries dated within the period, per account. Lines of 500 and -200 on one
// account leave 300. The first sum that is refused fails the whole call.
Result<Balances> account_balances_between(const std::vector<ReportEntry>& entries,
                                          const ReportPeriod& period) {
  TAVORO_TRY(check_input_size(entries.size(), kMaxReportInputs));
  Balances balances;
  for (const auto& entry : entries) {
    if (!in_period(entry.date, period)) continue;
    for (const auto& line : entry.lines) TAVORO_TRY(balances.add(line.account_id, line.amount));
  }
  return balances;
}

// Picks the accounts of the given types and leaves out those with no balance or a zero one.
// Balances are held with debits positive, so normal_side_amount sets the sign by account type
// before the row is stored. Sorting comes last, so the order of `accounts` doesn't decide the
// order of the codes.
Result<std::vector<ReportRow>> report_section(const std::vector<ReportAccount>& accounts,
                                              const Balances& balances,
                                              const std::vector<AccountType>& types) {
  TAVORO_TRY(check_input_size(accounts.size(), kMaxReportInputs));
  std::vector<ReportRow> rows;
  for (const auto& account : accounts) {
    if (!wanted(account.type, types)) continue;
    const auto balance = balances.find(account.id);
    if (!balance || *balance == 0) continue;
    const Amount amount = TAVORO_TRY(normal_side_amount(account.type, *balance));
    rows.push_back({account.id, account.code, account.name, account.type, amount});
  }
  sort_by_code(rows);
  return rows;
}

Result<ProfitAndLoss> profit_and_loss_rows(const std::vector<ReportAccount>& accounts,
                                           const Balances& balances) {
  ProfitAndLoss report;
  report.income = TAVORO_TRY(report_section(accounts, balances, {AccountType::Income}));
  report.expenses = TAVORO_TRY(report_section(accounts, balances, {AccountType::Expense}));
  report.total_income = TAVORO_TRY(sum_amounts(report.income));
  report.total_expenses = TAVORO_TRY(sum_amounts(report.expenses));
  // Goes negative for a loss: income of 700 against expenses of 1000 gives -300.
  report.net_profit = TAVORO_TRY(difference(report.total_income, report.total_expenses));
  return report;
}

Result<BalanceSheet> balance_sheet_rows(const std::vector<ReportAccount>& accounts,
                                        const Balances& balances) {
  BalanceSheet report;
  report.assets = TAVORO_TRY(report_section(accounts, balances, {AccountType::Asset}));
  report.liabilities = TAVORO_TRY(report_section(accounts, balances, {AccountType::Liability}));
  report.equity = TAVORO_TRY(report_section(accounts, balances, {AccountType::Equity}));
  // Income and expense accounts have no section on this sheet, so their net result has to enter
  // through equity. With assets 1000, liabilities 300, equity 500 and a profit of 200, the sides
  // agree only once the 200 is added.
  const ProfitAndLoss result = TAVORO_TRY(profit_and_loss_rows(accounts, balances));
  // A zero result gets no row, just like a zero account. The row is pushed after report_section
  // has sorted, so it stays last whatever its code.
  if (result.net_profit != 0) {
    report.equity.push_back({std::string(kEarningsAccountId), std::string(kEarningsCode),
                             std::string(kEarningsName), AccountType::Equity, result.net_profit});
  }
  // The totals are taken after the earnings row is in place; summing equity any earlier would
  // leave the profit out.
  report.total_assets = TAVORO_TRY(sum_amounts(report.assets));
  report.total_liabilities = TAVORO_TRY(sum_amounts(report.liabilities));
  report.total_equity = TAVORO_TRY(sum_amounts(report.equity));
  // Added in Wide so the sum of the two totals can't overflow. A sheet that doesn't balance is
  // still returned, with the flag false.
  report.balanced = static_cast<Wide>(report.total_assets) ==
                    static_cast<Wide>(report.total_liabilities) + report.total_equity;
  return report;
}

// Lists accounts of every type, each balance going into one of two columns by its sign: 250
// becomes debit 250 and credit 0, -250 becomes debit 0 and credit 250.
Result<TrialBalance> trial_balance_rows(const std::vector<ReportAccount>& accounts,
                                        const Balances& balances) {
  TAVORO_TRY(check_input_size(accounts.size(), kMaxReportInputs));
  TrialBalance report;
  for (const auto& account : accounts) {
    const auto found = balances.find(account.id);
    if (!found || *found == 0) continue;
    // The range check comes before the split, so the negation below only touches a value that
    // safe_amount has passed.
    const Amount balance = TAVORO_TRY(safe_amount(*found));
    report.rows.push_back({account.id, account.code, account.name, account.type,
                           balance > 0 ? balance : 0, balance < 0 ? -balance : 0});
  }
  sort_by_code(report.rows);
  for (const auto& row : report.rows) {
    report.total_debit = TAVORO_TRY(add_amounts(report.total_debit, row.debit));
    report.total_credit = TAVORO_TRY(add_amounts(report.total_credit, row.credit));
  }
  report.balanced = report.total_debit == report.total_credit;
  return report;
}

// Json turns a braced list into an object when every element is a pair starting with a string, so
// each entry here must keep that form.
Json to_json(const ReportRow& row) {
  return Json{{"accountId", row.account_id},
              {"code", row.code},
              {"name", row.name},
              {"type", account_type_word(row.type)},
              {"amount", row.amount}};
}

Json to_json(const ProfitAndLoss& report) {
  return Json{{"income", rows_json(report.income)},
              {"expenses", rows_json(report.expenses)},
              {"totalIncome", report.total_income},
              {"totalExpenses", report.total_expenses},
              {"netProfit", report.net_profit}};
}

Json to_json(const BalanceSheet& report) {
  return Json{{"assets", rows_json(report.assets)},
              {"liabilities", rows_json(report.liabilities)},
              {"equity", rows_json(report.equity)},
              {"totalAssets", report.total_assets},
              {"totalLiabilities", report.total_liabilities},
              {"totalEquity", report.total_equity},
              {"balanced", report.balanced}};
}

Json to_json(const TrialBalanceRow& row) {
  return Json{{"accountId", row.account_id},         {"code", row.code},   {"name", row.name},
              {"type", account_type_word(row.type)}, {"debit", row.debit}, {"credit", row.credit}};
}

Json to_json(const TrialBalance& report) {
  return Json{{"rows", rows_json(report.rows)},
              {"totalDebit", report.total_debit},
              {"totalCredit", report.total_credit},
              {"balanced", report.balanced}};
}

}  // namespace tavoro::core
