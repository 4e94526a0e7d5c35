// Moving a purchase made from money to another category. The bill it is held as
// is posted and fixed, so it is replaced by a corrected bill on the new
// category; what the old bill's payments settled comes back to them as supplier
// credit with the void, and is spent again on the replacement, so the money
// entries themselves stay as they were. The entry's evidence, files and
// statement-line suggestions follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "db/base/books_context.hpp"
#include "db/books/money/recategorize.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kRecategorisedFromMoney = "Recategorised from Money";
inline constexpr std::string_view kReplaceBillToChange = "Replace the bill to change this purchase";
inline constexpr std::string_view kReplacementNeedsApproval =
    "This change requires bill approval; replace the bill from Purchases";

// What the guards hand the rewrite.
struct BillRecategorisation {
  BillInput replacement;  // the old bill's input, its one line on the new account
  std::string old_bill_id;
  std::string supplier_id;
  std::string date;  // of the replacement, and so of the old bill's void
  std::optional<std::string> override_note;
  std::string old_bill_entry_id;
  std::string new_account_id;
  std::string money_entry_id;  // the entry the user moved
};

// Inside the caller's write: the old bill replaced, the replacement marked as
// from money, every standing payment's allocation to the old bill spent again
// on the replacement out of the credit the void gave back, evidence and files
// moved, statement lines of the money entry suggesting the new account, and
// the audit event. The entry that now stands for the money entry: the
// replacement's when the user moved the old bill's own entry, else the money
// entry itself.
core::Result<core::SealedEntry> recategorize_into_bill(BooksContext& books,
                                                       const BillRecategorisation& change);

// recategorize for an entry a purchase document owns, in one write: the entry
// standing and outside the lock, exactly one live bill from money tied to it
// (its own entry, a payment of it, or the payment such a credit use drew on),
// of one line on an account; then recategorize_into_bill dated the bill's
// issue date.
core::Result<core::SealedEntry> recategorize_money_purchase(BooksContext& books,
                                                            const RecategorizeInput& input);

}  // namespace tavoro::db
