// The account a matching rule suggests for one statement line. Most rules name
// their account; a payment to the Kenyan tax authority may settle PAYE or VAT,
// so that rule picks whichever tax the payment fits from what is owed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/books/rules/category_rule.hpp"

namespace tavoro::db {

inline constexpr std::string_view kKraRuleId = "ke.kra";

// One tax the payment might settle: the account it is owed on and how much.
struct TaxCandidate {
  std::string account_id;
  core::Amount owed = 0;
};

// Worked out at the first tax payment of one rule run and kept for the rest of
// it, so the ledger is read once per run rather than once per line.
struct KraTaxPick {
  bool worked_out = false;
  std::optional<TaxCandidate> paye;
  std::optional<TaxCandidate> vat;
};

// None for a target given by account code (stored rules always name an id).
// The tax payment's pick: a candidate counts when something is owed on it; the
// first of PAYE owing exactly the line's absolute amount, VAT owing exactly it,
// PAYE owing at least it, VAT owing at least it, or the only candidate that
// counts, wins; otherwise the rule's own account.
core::Result<std::optional<std::string>> journal_role_accounts_ke(BooksContext& books,
                                                                  const CategoryRule& rule,
                                                                  core::Amount line_amount,
                                                                  KraTaxPick& pick);

}  // namespace tavoro::db
