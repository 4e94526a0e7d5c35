// Stock transfers: a draft that can be saved again and again, then the actions
// that ship it into the in-transit location, receive it at the destination in
// one or more receipts, reverse a shipment or a receipt, or cancel the draft.
// Each action is kept for ever as an event holding the whole transfer as it
// left it; the current transfer is folded from the draft and the effective
// events on every read, so an event whose sync claim lost simply stops
// counting, and so do its movements.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kTransferNotFound = "Transfer not found";

enum class StockTransferStatus : std::uint8_t { Draft, Sent, Received, Cancelled };
inline constexpr std::array<std::string_view, 4> kStockTransferStatusWords = {
    "draft", "sent", "received", "cancelled"};

enum class TransferEventKind : std::uint8_t { Sent, Received, Reversed, Cancelled };
inline constexpr std::array<std::string_view, 4> kTransferEventKindWords = {
    "sent", "received", "reversed", "cancelled"};

struct TransferQuantity {
  std::string item_id;
  double quantity = 0;
};

struct StockTransferLine {
  std::string item_id;
  double quantity = 0;
  double received = 0;
  double in_transit = 0;
  core::Amount unit_cost = 0;
};

struct StockTransferEvent {
  std::uint32_t revision = 0;
  std::string id;
  TransferEventKind kind = TransferEventKind::Sent;
  std::string date;
  std::vector<TransferQuantity> lines;
  std::optional<std::string> reverses_id;
  std::optional<std::string> note;
  bool effective = true;
  bool pending = false;
};

struct StockTransfer {
  std::string id;
  std::string from_location_id;
  std::string to_location_id;
  std::optional<std::string> note;
  StockTransferStatus status = StockTransferStatus::Draft;
  std::uint32_t revision = 0;
  std::vector<StockTransferLine> lines;
  std::vector<StockTransferEvent> events;
  std::vector<std::string> warnings;
};

struct StockTransferAction {
  std::string transfer_id;
  std::string event_id;
  std::string date;
  std::optional<std::string> note;
  std::vector<TransferQuantity> lines;
  std::optional<std::string> reverses_id;
};

struct SaveStockTransfer {
  std::optional<std::string> id;
  std::string from_location_id;
  std::string to_location_id;
  std::vector<TransferQuantity> lines;
  std::optional<std::string> note;
};

// A transfer sent and received at once (transferStock), for callers that have
// no person to receive it later.
struct TransferStockNow {
  std::string from_location_id;
  std::string to_location_id;
  std::string date;
  std::vector<TransferQuantity> lines;
  std::optional<std::string> note;
};

struct ReverseStockTransfer {
  std::string transfer_id;
  std::string date;
  std::string note;
};

// The argument readers: the input check, then the record (an object, or an
// array of its members in order); INVALID_INPUT kCheckFields otherwise.
core::Result<SaveStockTransfer> read_save_stock_transfer(const core::Json& argument);
core::Result<StockTransferAction> read_stock_transfer_action(const core::Json& argument);
core::Result<ReverseStockTransfer> read_reverse_stock_transfer(const core::Json& argument);
core::Result<TransferStockNow> read_transfer_stock_now(const core::Json& argument);

// 1 to 500 lines, each a positive quantity of at most three decimals, one line
// per item, each item tracking quantity (archived ones pass); the first broken
// rule in line order.
core::Status check_transfer_lines(BooksContext& books, const std::vector<TransferQuantity>& lines);

// Checks and saves the draft in a write of its own (nested in the caller's): a
// new transfer, or a draft replaced while its status is draft.
core::Result<StockTransfer> create_stock_transfer(BooksContext& books,
                                                  const SaveStockTransfer& input);

// The stored draft folded with the effective events, the history ordered by
// revision then id, and the warnings of sources below zero; kTransferNotFound.
core::Result<StockTransfer> get_stock_transfer(BooksContext& books, std::string_view id);

// Every transfer, or those of these ids each found by its key, oldest first;
// the first that does not read fails the list.
core::Result<std::vector<StockTransfer>> collect_stock_transfers(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids);

core::Json stock_transfer_to_json(const StockTransfer& transfer);

// One action of `kind` ("sent", "received", "reversed" or "cancelled") in a
// write of its own (nested in the caller's). An action id already recorded with
// the same kind and details answers the transfer and writes nothing.
core::Result<StockTransfer> record_transfer_event(BooksContext& books, std::string_view kind,
                                                  const StockTransferAction& action);

// Creates the transfer and records its dispatch and its receipt of every line
// on the date, each event under an id of its own, in one write: a refusal of
// any of the three keeps none of them.
core::Result<StockTransfer> transfer_stock_now(BooksContext& books, const TransferStockNow& input);

// Reverses every effective event not reversed yet, receipts newest first and
// the shipment last, inside the caller's write; the first failure ends it.
core::Result<StockTransfer> reverse_stock_transfer(BooksContext& books,
                                                   const ReverseStockTransfer& input);

}  // namespace tavoro::db
