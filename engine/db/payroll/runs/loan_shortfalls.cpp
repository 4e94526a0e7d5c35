/*
 * Gathers loan and advance deductions by account over all the lines, then compares each account's
 * sum with its ledger balance on the pay date. Accounts whose balance covers the sum are left out,
 * and the rest come back in order of account id, as the map keeps them.
 */
#include "db/payroll/runs/loan_shortfalls.hpp"

#include <map>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

core::Result<std::vector<LoanShortfall>> payroll_loan_shortfalls(BooksContext& books,
                                                                 const PayrollSettings& settings,
                                                                 std::span<const PayrollLine> lines,
                                                                 std::string_view pay_date) {
  // Summed over the whole run because people share an account: two deductions of 300 against a
  // balance of 500 each fit alone, yet together fall 100 short.
  std::map<std::string, core::Amount> deducted;
  // The outer optional says whether the lookup has been made, the inner one whether it found an
  // account. A miss is remembered too, so the lookup runs at most once.
  std::optional<std::optional<std::string>> staff_loans;
  for (const PayrollLine& line : lines) {
    for (const PayrollItem& item : line.input.items) {
      const PayItemDefinition& definition = item.definition;
      if (definition.kind != PayItemKind::Deduction ||
          (definition.treatment != PayItemTreatment::Loan &&
           definition.treatment != PayItemTreatment::Advance)) {
        continue;
      }
      // The item's own account comes first; the staff-loan account is only the fallback.
      std::optional<std::string> account = definition.account_id;
      if (!account) {
        if (!staff_loans) {
          // Without a staff-loan account the book has nowhere to hold a
          // loan, so there is no balance to fall short of.
          const auto found = payroll_role_account(books, settings.mappings, "staffLoans");
          staff_loans = found ? std::optional<std::string>(*found) : std::nullopt;
        }
        account = *staff_loans;
      }
      if (!account) continue;
      const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
      core::Amount& sum = deducted[*account];
      sum = TAVORO_TRY(money_add(sum, amount));
    }
  }
  std::vector<LoanShortfall> shortfalls;
  for (const auto& [account_id, amount] : deducted) {
    // Entries dated on the pay date count. An account with no entries sums to 0, and an aggregate
    // gives a row even then, so a missing row is a storage error.
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT COALESCE(SUM(l.amount),0) AS balance FROM entry_lines l JOIN entries e ON "
        "e.id=l.entry_id WHERE l.account_id=? AND e.date<=?",
        {account_id, std::string(pay_date)}));
    if (!row) return std::unexpected(core::storage_error());
    const std::int64_t balance = TAVORO_TRY(row_int(*row, "balance"));
    // Adding zero puts the raw database integer through money_add's checks.
    const core::Amount held = TAVORO_TRY(money_add(balance, 0));
    // A balance below zero counts as nothing held: 2,000 deducted against -500 is 2,000 short, not
    // 2,500, though the reported balance stays -500.
    const core::Amount shortfall = TAVORO_TRY(money_sub(amount, std::max<core::Amount>(held, 0)));
    if (shortfall < 1) continue;
    const std::optional<RowMap> name = TAVORO_TRY(
        query_first_row(books.connection, "SELECT name FROM accounts WHERE id=?", {account_id}));
    // The id stands in when the account has no row.
    std::string account_name = account_id;
    if (name) {
      const std::string_view stored = TAVORO_TRY(row_str(*name, "name"));
      account_name = std::string(stored);
    }
    shortfalls.push_back(LoanShortfall{.account_id = account_id,
                                       .account_name = std::move(account_name),
                                       .deducted = amount,
                                       .balance = held,
                                       .shortfall = shortfall});
  }
  return shortfalls;
}

}  // namespace tavoro::db
