// The stored forms of a transfer's records: the draft row's and the event
// row's JSON, written in field order with absent values as null and read back
// strictly (anything else is STORAGE_ERROR).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/stock/transfers/stock_transfers.hpp"

namespace tavoro::db {

// The data_json of an event row.
struct StoredTransferEvent {
  std::vector<TransferQuantity> lines;
  StockTransfer state;
  StockTransferAction action;
  TransferEventKind kind = TransferEventKind::Sent;
};

core::Json transfer_quantities_json(const std::vector<TransferQuantity>& lines);
core::Json transfer_action_json(const StockTransferAction& action);
core::Json stored_event_json(const StoredTransferEvent& event);

core::Result<StockTransfer> read_stored_transfer(std::string_view text);
core::Result<StoredTransferEvent> read_stored_event(std::string_view text);

}  // namespace tavoro::db
