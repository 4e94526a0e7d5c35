/*
 * Binds the method name transferMoney to a body that reads the first argument as a checked record,
 * posts the transfer and returns the posted entry as JSON. The purchase recorder is passed in at
 * this point, so the transfer code receives it as a parameter.
 */
#include "db/entry/money_transfer_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/books/money/transfer_money.hpp"
#include "db/purchases/money/money_purchase.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> transfer_money_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const TransferMoneyInput input =
      TAVORO_TRY(core::read_checked_record<TransferMoneyInput>(argument_at(args, 0)));
  const JournalEntry posted = TAVORO_TRY(transfer_money(books, input, money_purchase_recorder()));
  return serialize_entry(posted);
}

}  // namespace

std::span<const BindingTable> money_transfer_bindings() {
  static constexpr MethodBinding kBindings[] = {{"transferMoney", transfer_money_body}};
  // Both arrays are static because the returned span only points at them; local arrays would be
  // gone once the function returns.
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
