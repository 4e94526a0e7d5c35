// The rows of the three financial statements (profit and loss, balance sheet,
// trial balance) built from account balances, and their JSON records. The store
// queries that gather accounts and balances belong to the books domain.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/account_type.hpp"
#include "core/json.hpp"
#include "core/money.hpp"

namespace tavoro::core {

inline constexpr std::uint64_t kMaxReportInputs = 100'000;

struct ReportAccount {
  std::string id;
  std::string code;
  std::string name;
  AccountType type = AccountType::Asset;
};

// Signed balances by account id, in the order accounts were first met.
class Balances {
 public:
  using Item = std::pair<std::string, Amount>;

  // Adds to the account's balance, appending the account when new.
  Status add(std::string_view account_id, Amount amount);
  // Sets the account's balance, appending the account when new.
  void set(std::string_view account_id, Amount amount);
  std::optional<Amount> find(std::string_view account_id) const;

  const std::vector<Item>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

 private:
  Amount& slot(std::string_view account_id);

  std::vector<Item> items_;
  std::map<std::string, std::size_t, std::less<>> index_;
};

struct ReportEntryLine {
  std::string account_id;
  Amount amount = 0;
};

struct ReportEntry {
  std::string date;  // "YYYY-MM-DD"
  std::vector<ReportEntryLine> lines;
};

// Both ends inclusive; an absent end leaves that side open.
struct ReportPeriod {
  std::optional<std::string> start;
  std::optional<std::string> end;
};

struct ReportRow {
  std::string account_id;
  std::string code;
  std::string name;
  AccountType type = AccountType::Asset;
  Amount amount = 0;  // on the account's normal side
};

struct ProfitAndLoss {
  std::vector<ReportRow> income;
  std::vector<ReportRow> expenses;
  Amount total_income = 0;
  Amount total_expenses = 0;
  Amount net_profit = 0;
};

struct BalanceSheet {
  std::vector<ReportRow> assets;
  std::vector<ReportRow> liabilities;
  std::vector<ReportRow> equity;
  Amount total_assets = 0;
  Amount total_liabilities = 0;
  Amount total_equity = 0;
  bool balanced = false;
};

struct TrialBalanceRow {
  std::string account_id;
  std::string code;
  std::string name;
  AccountType type = AccountType::Asset;
  Amount debit = 0;
  Amount credit = 0;
};

struct TrialBalance {
  std::vector<TrialBalanceRow> rows;
  Amount total_debit = 0;
  Amount total_credit = 0;
  bool balanced = false;
};

// The balance sheet's row for the period's result, which stands in for a closing entry.
inline constexpr std::string_view kEarningsAccountId = "__earnings__";
inline constexpr std::string_view kEarningsCode = "~";
inline constexpr std::string_view kEarningsName = "Retained & current earnings";

// Sums the lines of the entries dated within the period (dates compared as text).
Result<Balances> account_balances_between(const std::vector<ReportEntry>& entries,
                                          const ReportPeriod& period);

// Rows for the accounts of the wanted types with a non-zero balance, stably sorted
// by code.
Result<std::vector<ReportRow>> report_section(const std::vector<ReportAccount>& accounts,
                                              const Balances& balances,
                                              const std::vector<AccountType>& types);

Result<ProfitAndLoss> profit_and_loss_rows(const std::vector<ReportAccount>& accounts,
                                           const Balances& balances);
Result<BalanceSheet> balance_sheet_rows(const std::vector<ReportAccount>& accounts,
                                        const Balances& balances);
Result<TrialBalance> trial_balance_rows(const std::vector<ReportAccount>& accounts,
                                        const Balances& balances);

Json to_json(const ReportRow& row);
Json to_json(const ProfitAndLoss& report);
Json to_json(const BalanceSheet& report);
Json to_json(const TrialBalanceRow& row);
Json to_json(const TrialBalance& report);

}  // namespace tavoro::core
