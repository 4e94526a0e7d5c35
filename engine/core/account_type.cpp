// Account type words and normal sides.
#include "core/account_type.hpp"

#include <array>

#include "core/enum_words.hpp"

namespace tavoro::core {
namespace {

constexpr std::array<std::string_view, 5> kAccountTypeWords{"asset", "liability", "equity",
                                                            "income", "expense"};

}  // namespace

std::string_view account_type_word(AccountType type) {
  return enum_word(kAccountTypeWords, type);
}

std::optional<AccountType> parse_account_type(std::string_view word) {
  return parse_enum_word<AccountType>(kAccountTypeWords, word);
}

bool is_debit_normal(AccountType type) {
  return type == AccountType::Asset || type == AccountType::Expense;
}

// Converts to `Wide` before negating, so the sign change happens there and `safe_amount` judges
// the result. An income balance of -5000, a credit, gives 5000; an asset balance of -5000 stays
// -5000.
Result<Amount> normal_side_amount(AccountType type, Amount balance) {
  const Wide wide = balance;
  return safe_amount(is_debit_normal(type) ? wide : -wide);
}

}  // namespace tavoro::core
