// Money moved between two of the book's own money accounts (transferMoney): one
// entry recorded as money out of the one against the other, after both are
// found to be balance-sheet accounts that no customer or supplier ledger holds.
#pragma once

#include <optional>
#include <string>

#include "core/arg_record.hpp"
#include "core/dims.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/books/money/record_money.hpp"

namespace tavoro::db {

inline constexpr std::string_view kMoveBetweenMoneyAccounts =
    "Move money only between money accounts";

struct TransferMoneyInput {
  std::string from_account_id;
  std::string to_account_id;
  core::Amount amount = 0;
  std::string date;
  std::optional<std::string> reference;
  std::optional<std::string> memo;  // "Transfer" when absent
  std::optional<core::Dims> dims;
};

constexpr auto record_fields(core::RecordTag<TransferMoneyInput>) {
  using R = TransferMoneyInput;
  return core::list_fields(core::member<&R::from_account_id, core::as_identifier>("fromAccountId"),
                           core::member<&R::to_account_id, core::as_identifier>("toAccountId"),
                           core::member<&R::amount, core::as_amount>("amount"),
                           core::member<&R::date, core::as_date>("date"),
                           core::member<&R::reference, core::as_text>("reference"),
                           core::member<&R::memo, core::as_text>("memo"),
                           core::member<&R::dims, core::as_record<core::Dims>>("dims"));
}

// The posted entry. The accounts are checked inside the write that records the
// money, so an account archived by another writer meanwhile is refused.
core::Result<core::SealedEntry> transfer_money(BooksContext& books, const TransferMoneyInput& input,
                                               const MoneyPurchaseRecorder& purchases);

}  // namespace tavoro::db
