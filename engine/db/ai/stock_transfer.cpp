/*
 * Turns one assistant request into calls of the engine's own stock transfer methods, made through
 * PlannerCalls. A transfer is saved first, because the id in that reply ties its dispatch and
 * receipt together; the three calls share one write transaction. The undo goes the other way, from
 * an event id to its transfer, and then asks for a reversing event. Both need the same grant and
 * module.
 */
#include "db/ai/stock_transfer.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {

core::Result<core::Json> ai_transfer_stock(BooksContext& books, const PlannerCalls& calls,
                                           std::span<const core::Json> args) {
  TAVORO_TRY(ai_require_permission(books, "stock.edit"));
  TAVORO_TRY(calls.require_module(books, "locations"));
  // A missing argument becomes null and is refused by the object check below, like any other value
  // that is not an object.
  const core::Json transfer = args.empty() ? core::Json() : args.front();
  if (!transfer.is_object()) return std::unexpected(core::fields_error());
  const auto member = [&transfer](std::string_view name) {
    return core::json_member_or_null(transfer, name);
  };
  // Declared outside the write because the lambda returns only a status; the receipt's reply
  // leaves through this variable.
  core::Json received;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // The date is not part of the saved transfer; it goes to the two events instead.
    const std::vector<core::Json> save{core::Json{{"fromLocationId", member("fromLocationId")},
                                                  {"toLocationId", member("toLocationId")},
                                                  {"lines", member("lines")},
                                                  {"note", member("note")}}};
    const core::Json saved = TAVORO_TRY(calls.call(inner, "saveStockTransfer", save));
    const core::Json transfer_id = core::json_member_or_null(saved, "id");
    // The caller cannot cause a reply without a text id by a wrong argument, so it is answered as
    // a storage error. Returning it here also ends the write as failed.
    if (!transfer_id.is_string()) return std::unexpected(core::storage_error());
    // Each leg gets an event id of its own, while `transfer_id` stays the same for both.
    const std::string dispatch_id = TAVORO_TRY(new_id(inner));
    const std::vector<core::Json> send{core::Json{{"transferId", transfer_id},
                                                  {"eventId", dispatch_id},
                                                  {"date", member("date")},
                                                  {"note", member("note")}}};
    TAVORO_TRY(calls.call(inner, "sendStockTransfer", send));
    const std::string receipt_id = TAVORO_TRY(new_id(inner));
    // The lines are sent again so that the receipt covers the quantities just dispatched: 3 sent
    // from one location are 3 received at the other.
    const std::vector<core::Json> receive{core::Json{{"transferId", transfer_id},
                                                     {"eventId", receipt_id},
                                                     {"date", member("date")},
                                                     {"note", member("note")},
                                                     {"lines", member("lines")}}};
    received = TAVORO_TRY(calls.call(inner, "receiveStockTransfer", receive));
    return {};
  }));
  return received;
}

core::Result<core::Json> ai_undo_stock_transfer_event(BooksContext& books,
                                                      const PlannerCalls& calls,
                                                      std::span<const core::Json> args) {
  // Both texts are read before the grant is checked, so a malformed argument is refused first,
  // whoever asks.
  const std::string event_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string date = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  TAVORO_TRY(ai_require_permission(books, "stock.edit"));
  TAVORO_TRY(calls.require_module(books, "locations"));
  const SqlValue transfer_id = TAVORO_TRY(query_scalar(
      books.connection, "SELECT transfer_id FROM stock_transfer_events WHERE id=?", {event_id}));
  // Points into `transfer_id`, which must therefore outlive its use below. A scalar that is not
  // text means that no such event was found.
  const auto* transfer = std::get_if<std::string>(&transfer_id);
  if (transfer == nullptr) return std::unexpected(core::not_found("Transfer event not found."));
  const std::string reversal_id = TAVORO_TRY(new_id(books));
  // `eventId` names the new event and `reversesId` the one it undoes; swapping them would ask for
  // a reversal of an event that does not exist.
  const std::vector<core::Json> reverse{core::Json{{"transferId", *transfer},
                                                   {"eventId", reversal_id},
                                                   {"date", date},
                                                   {"reversesId", event_id},
                                                   {"note", "Undo assistant transfer event"}}};
  return calls.call(books, "reverseStockTransferEvent", reverse);
}

}  // namespace tavoro::db
