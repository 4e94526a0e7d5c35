// What recording money needs of the purchases side: booking money out that is a
// purchase (it carries the supplier's evidence, or is paid from the payables
// account) as a bill paid from the money account. Bills arrive with purchases;
// until then such money is refused with a sentence that says what to do instead.
#pragma once

#include "core/error.hpp"
#include "core/journal.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct Account;
struct RecordMoneyInput;

inline constexpr std::string_view kPurchasesNotYetRecorded =
    "Purchases with supplier evidence can't be recorded here yet. Record the money without "
    "evidence, or from an account other than payables.";

core::Result<core::SealedEntry> record_money_purchase(BooksContext& books,
                                                      const RecordMoneyInput& input,
                                                      const Account& money_account,
                                                      const Account& category_account);

}  // namespace tavoro::db
