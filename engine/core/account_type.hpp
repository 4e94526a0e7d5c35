// The five kinds of ledger account, their words, and which side of the ledger
// each one shows its balance on. Ledger amounts are signed, debit positive.
#pragma once

#include <optional>
#include <string_view>

#include "core/money.hpp"

namespace tavoro::core {

// Declaration order is the order statements and group lines are laid out in.
enum class AccountType { Asset, Liability, Equity, Income, Expense };

std::string_view account_type_word(AccountType type);
std::optional<AccountType> parse_account_type(std::string_view word);

// Asset and expense accounts are debit-normal; the other three credit-normal.
bool is_debit_normal(AccountType type);

// The balance as shown on the account's normal side: itself when debit-normal,
// negated otherwise. Fails when the result leaves the safe range.
Result<Amount> normal_side_amount(AccountType type, Amount balance);

}  // namespace tavoro::core
