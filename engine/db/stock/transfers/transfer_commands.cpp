// saveStockTransfer, getStockTransfer, stockTransfers, the four actions,
// reverseStockTransfer and the one-call transferStock.
#include "db/stock/transfers/transfer_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/stock/transfers/stock_transfers.hpp"

namespace tavoro::db {
namespace {

// The same limit as for the note on a single action, since the reason becomes the note of each
// reversal.
constexpr std::size_t kReasonBytes = 4'096;

core::Result<core::Json> save_stock_transfer_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const SaveStockTransfer input = TAVORO_TRY(read_save_stock_transfer(argument_at(args, 0)));
  const StockTransfer saved = TAVORO_TRY(create_stock_transfer(books, input));
  return stock_transfer_to_json(saved);
}

core::Result<core::Json> get_stock_transfer_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const StockTransfer transfer = TAVORO_TRY(get_stock_transfer(books, id));
  return stock_transfer_to_json(transfer);
}

// The ids are optional and handed on as read, present or not. The answer keeps the order in which
// the transfers were collected.
core::Result<core::Json> stock_transfers_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const std::vector<StockTransfer> transfers = TAVORO_TRY(collect_stock_transfers(books, ids));
  core::Json out = core::Json::array();
  for (const StockTransfer& transfer : transfers) out.push_back(stock_transfer_to_json(transfer));
  return out;
}

// One body serves four methods that differ only in the event word. The word is a template argument
// so that each version keeps the plain signature the binding table needs, and it is passed by
// reference because a string_view cannot be a template argument by value.
template <const std::string_view& Kind>
core::Result<core::Json> transfer_action_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const StockTransferAction action = TAVORO_TRY(read_stock_transfer_action(argument_at(args, 0)));
  const StockTransfer transfer = TAVORO_TRY(record_transfer_event(books, Kind, action));
  return stock_transfer_to_json(transfer);
}

// These have to match the words in kTransferEventKindWords. A misspelt one still compiles, but its
// action is refused as unknown when called.
constexpr std::string_view kSent = "sent";
constexpr std::string_view kReceived = "received";
constexpr std::string_view kReversed = "reversed";
constexpr std::string_view kCancelled = "cancelled";

// The reason is checked before any write is opened. Trimming serves only the test for a blank
// reason; the note is stored as it was given.
core::Result<core::Json> reverse_stock_transfer_body(BooksContext& books, std::string_view,
                                                     std::span<const core::Json> args) {
  const ReverseStockTransfer input = TAVORO_TRY(read_reverse_stock_transfer(argument_at(args, 0)));
  TAVORO_TRY(core::check_text_length(input.note.size(), kReasonBytes));
  if (trim_white_space(input.note).empty()) {
    return std::unexpected(core::invalid_input("Add a reason for the reversal"));
  }
  StockTransfer reversed;
  // Reversing a transfer records several events, each in its own write. This outer one joins them,
  // so if the shipment cannot be reversed the receipts undone before it are restored.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    reversed = TAVORO_TRY(reverse_stock_transfer(inner, input));
    return {};
  }));
  return stock_transfer_to_json(reversed);
}

// Creates, sends and receives in a single call, so the caller handles no draft and no event ids.
core::Result<core::Json> transfer_stock_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const TransferStockNow input = TAVORO_TRY(read_transfer_stock_now(argument_at(args, 0)));
  // The switch is read inside the write, so a second writer turning the
  // locations off cannot slip between the check and the transfer.
  StockTransfer moved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(feature_enabled(inner, "locations"));
    moved = TAVORO_TRY(transfer_stock_now(inner, input));
    return {};
  }));
  return stock_transfer_to_json(moved);
}

}  // namespace

// Callers reach the methods by these names, so renaming one breaks them. The array is static and
// outlives the call.
BindingTable stock_transfer_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"saveStockTransfer", save_stock_transfer_body},
      {"getStockTransfer", get_stock_transfer_body},
      {"stockTransfers", stock_transfers_body},
      {"sendStockTransfer", transfer_action_body<kSent>},
      {"receiveStockTransfer", transfer_action_body<kReceived>},
      {"reverseStockTransferEvent", transfer_action_body<kReversed>},
      {"reverseStockTransfer", reverse_stock_transfer_body},
      {"cancelStockTransfer", transfer_action_body<kCancelled>},
      {"transferStock", transfer_stock_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
