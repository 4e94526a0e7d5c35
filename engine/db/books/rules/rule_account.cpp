// Resolving a rule's account, with the PAYE or VAT pick of a tax payment.
#include "db/books/rules/rule_account.hpp"

#include <array>
#include <vector>

#include "core/account_role.hpp"
#include "core/result.hpp"
#include "db/books/chart/account.hpp"
#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {
namespace {

core::Result<std::optional<TaxCandidate>> paye_candidate(BooksContext& books) {
  const std::optional<Account> account =
      TAVORO_TRY(find_account_for_role(books, core::AccountRole::PayePayable));
  if (!account) return std::nullopt;
  const std::vector<PayrollDue> due = TAVORO_TRY(payroll_due(books));
  core::Amount owed = 0;
  for (const PayrollDue& item : due) {
    // "Everyone" and "All statutory" repeat the rows they add up, and the
    // latter carries the account of its period's first body: counting them
    // would take PAYE twice.
    if (item.payee_kind == "everyone" || item.payee_kind == "allStatutory") continue;
    if (item.account_id == account->id)
      owed = TAVORO_TRY(core::add_amounts(owed, item.outstanding));
  }
  return TaxCandidate{account->id, owed};
}

// Output VAT is a credit balance and input VAT a debit one; what is owed is the
// output less the input.
core::Result<std::optional<TaxCandidate>> vat_candidate(BooksContext& books) {
  const std::optional<Account> output =
      TAVORO_TRY(find_account_for_role(books, core::AccountRole::VatOutput));
  if (!output) return std::nullopt;
  const core::Amount output_balance = TAVORO_TRY(account_balance(books, output->id));
  core::Amount input_balance = 0;
  const std::optional<Account> input =
      TAVORO_TRY(find_account_for_role(books, core::AccountRole::VatInput));
  if (input) input_balance = TAVORO_TRY(account_balance(books, input->id));
  const core::Amount owed = TAVORO_TRY(core::safe_amount(-static_cast<core::Wide>(output_balance) -
                                                         static_cast<core::Wide>(input_balance)));
  return TaxCandidate{output->id, owed};
}

core::Status work_out(BooksContext& books, KraTaxPick& pick) {
  if (pick.worked_out) return {};
  pick.paye = TAVORO_TRY(paye_candidate(books));
  pick.vat = TAVORO_TRY(vat_candidate(books));
  pick.worked_out = true;
  return {};
}

const TaxCandidate* counting(const std::optional<TaxCandidate>& candidate) {
  return candidate && candidate->owed > 0 ? &*candidate : nullptr;
}

// PAYE before VAT at each step: an exact amount first, then a payment the debt
// covers, then whichever single tax is owed at all.
const TaxCandidate* fitting_candidate(const KraTaxPick& pick, core::Amount line_amount) {
  const core::Wide paid = line_amount < 0 ? -static_cast<core::Wide>(line_amount) : line_amount;
  const TaxCandidate* paye = counting(pick.paye);
  const TaxCandidate* vat = counting(pick.vat);
  const std::array<const TaxCandidate*, 2> in_order = {paye, vat};
  for (const TaxCandidate* candidate : in_order) {
    if (candidate != nullptr && candidate->owed == paid) return candidate;
  }
  for (const TaxCandidate* candidate : in_order) {
    if (candidate != nullptr && candidate->owed >= paid) return candidate;
  }
  if ((paye == nullptr) != (vat == nullptr)) return paye != nullptr ? paye : vat;
  return nullptr;
}

}  // namespace

core::Result<std::optional<std::string>> journal_role_accounts_ke(BooksContext& books,
                                                                  const CategoryRule& rule,
                                                                  core::Amount line_amount,
                                                                  KraTaxPick& pick) {
  const auto* target = std::get_if<AccountIdTarget>(&rule.target);
  if (target == nullptr) return std::nullopt;
  if (rule.id != kKraRuleId) return target->account_id;
  TAVORO_TRY(work_out(books, pick));
  if (const TaxCandidate* candidate = fitting_candidate(pick, line_amount)) {
    return candidate->account_id;
  }
  return target->account_id;
}

}  // namespace tavoro::db
