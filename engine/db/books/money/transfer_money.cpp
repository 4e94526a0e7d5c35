/*
 * Posts a transfer as one money entry, inside a single write transaction. Both accounts pass the
 * same check first, then the input is recast as money out and handed to record_money, whose sealed
 * entry is carried out of the transaction body.
 */
#include "db/books/money/transfer_money.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"

namespace tavoro::db {
namespace {

// A customer's or supplier's ledger is moved by documents, never by a transfer.
core::Status require_transfer_account(BooksContext& books, std::string_view id) {
  const Account account = TAVORO_TRY(get_active_account(books, id));
  const bool balance_sheet =
      account.type == core::AccountType::Asset || account.type == core::AccountType::Liability;
  const bool ledger =
      account.role == core::AccountRole::Receivables || account.role == core::AccountRole::Payables;
  // Receivables and payables would pass as asset and liability accounts, so their roles are tested
  // separately.
  if (!balance_sheet || ledger) {
    return std::unexpected(core::invalid_input(kMoveBetweenMoneyAccounts));
  }
  return {};
}

}  // namespace

core::Result<core::SealedEntry> transfer_money(BooksContext& books, const TransferMoneyInput& input,
                                               const MoneyPurchaseRecorder& purchases) {
  std::optional<core::SealedEntry> posted;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(require_transfer_account(inner, input.from_account_id));
    TAVORO_TRY(require_transfer_account(inner, input.to_account_id));
    // The receiving account takes the category's place, which is how one record moves both sides.
    // Contact, evidence and VAT stay empty.
    const RecordMoneyInput money{.dims = input.dims,
                                 .direction = MoneyDirection::Out,
                                 .amount = input.amount,
                                 .money_account_id = input.from_account_id,
                                 .category_account_id = input.to_account_id,
                                 .date = input.date,
                                 .memo = input.memo.value_or("Transfer"),
                                 .contact_id = std::nullopt,
                                 .evidence = std::nullopt,
                                 .attachment_ids = {},
                                 .vat = std::nullopt,
                                 .reference = input.reference};
    posted = TAVORO_TRY(record_money(inner, money, purchases));
    return {};
  }));
  // A failed transaction has already returned above, and the body succeeds only after filling
  // posted, so there is an entry to move out.
  return std::move(*posted);
}

}  // namespace tavoro::db
