// The named slots of a chart of accounts. Postings find the account they need by
// its role, never by a code, so every country's chart can number its accounts
// its own way.
#pragma once

#include <optional>
#include <string_view>

namespace tavoro::core {

// Declaration order is the order roles are listed in.
enum class AccountRole {
  Cash,
  Bank,
  MobileMoney,
  Receivables,
  Payables,
  Inventory,
  VatOutput,
  VatInput,
  WhtPayable,
  VatWithholdingPayable,
  VatWithheldByCustomers,
  OwnerCapital,
  OwnerDrawings,
  RetainedEarnings,
  OpeningBalances,
  Sales,
  CostOfSales,
  StockAdjustments,
  UncategorizedIncome,
  UncategorizedExpense,
  TransactionFees,
  Salaries,
  EmployerStatutoryCosts,
  StaffLoans,
  PayePayable,
  NssfPayable,
  ShifPayable,
  HousingLevyPayable,
  NitaPayable,
  VoluntaryDeductionsPayable,
  NetSalariesPayable,
};

inline constexpr std::size_t kAccountRoleCount = 31;

std::string_view account_role_word(AccountRole role);
std::optional<AccountRole> parse_account_role(std::string_view word);

// Cash, bank and mobile money: the accounts money moves through.
bool is_money_role(AccountRole role);

}  // namespace tavoro::core
