// Account role words.
#include "core/account_role.hpp"

#include <array>

#include "core/enum_words.hpp"

namespace tavoro::core {
namespace {

// Paired with the roles by position, so a new word goes at its role's place in the enum. A word
// left out still compiles: the later ones move up and the last slot is empty.
constexpr std::array<std::string_view, kAccountRoleCount> kAccountRoleWords{
    "cash",
    "bank",
    "mobileMoney",
    "receivables",
    "payables",
    "inventory",
    "vatOutput",
    "vatInput",
    "whtPayable",
    "vatWithholdingPayable",
    "vatWithheldByCustomers",
    "ownerCapital",
    "ownerDrawings",
    "retainedEarnings",
    "openingBalances",
    "sales",
    "costOfSales",
    "stockAdjustments",
    "uncategorizedIncome",
    "uncategorizedExpense",
    "transactionFees",
    "salaries",
    "employerStatutoryCosts",
    "staffLoans",
    "payePayable",
    "nssfPayable",
    "shifPayable",
    "housingLevyPayable",
    "nitaPayable",
    "voluntaryDeductionsPayable",
    "netSalariesPayable",
};

// The last role has value 30, so the count must be 31. A role inserted earlier trips this until
// the count is raised; one added after `NetSalariesPayable` needs the assertion moved to it.
static_assert(static_cast<std::size_t>(AccountRole::NetSalariesPayable) + 1 == kAccountRoleCount);

}  // namespace

std::string_view account_role_word(AccountRole role) {
  return enum_word(kAccountRoleWords, role);
}

std::optional<AccountRole> parse_account_role(std::string_view word) {
  return parse_enum_word<AccountRole>(kAccountRoleWords, word);
}

bool is_money_role(AccountRole role) {
  return role == AccountRole::Cash || role == AccountRole::Bank || role == AccountRole::MobileMoney;
}

}  // namespace tavoro::core
