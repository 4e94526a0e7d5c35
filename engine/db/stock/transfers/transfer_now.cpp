/*
 * Turns one request into a finished transfer by creating the draft, sending it and receiving it in
 * full. The new draft's id ties the two actions together, and the shipment has to come first
 * because a receipt can only take goods that are in transit. One write holds the three steps, so a
 * refusal at any of them leaves nothing behind.
 */
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/stock/transfers/stock_transfers.hpp"

namespace tavoro::db {

core::Result<StockTransfer> transfer_stock_now(BooksContext& books, const TransferStockNow& input) {
  StockTransfer received;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const SaveStockTransfer draft{.id = std::nullopt,
                                  .from_location_id = input.from_location_id,
                                  .to_location_id = input.to_location_id,
                                  .lines = input.lines,
                                  .note = input.note};
    const StockTransfer created = TAVORO_TRY(create_stock_transfer(inner, draft));
    const std::string dispatch_id = TAVORO_TRY(new_id(inner));
    StockTransferAction action{.transfer_id = created.id,
                               .event_id = dispatch_id,
                               .date = input.date,
                               .note = input.note,
                               .lines = {},
                               .reverses_id = std::nullopt};
    TAVORO_TRY(record_transfer_event(inner, "sent", action));
    // The action is used again with a fresh event id; under the old one it would be refused as a
    // repeat with different details.
    action.event_id = TAVORO_TRY(new_id(inner));
    // The shipment had to go without lines, while the receipt has to name them.
    action.lines = input.lines;
    received = TAVORO_TRY(record_transfer_event(inner, "received", action));
    return {};
  }));
  return received;
}

}  // namespace tavoro::db
