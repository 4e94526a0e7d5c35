/*
 * Converts transfers, their events and their actions between structs and JSON. Each record_fields
 * overload tells the record reader which key fills which member and how to check it, and the
 * *_json functions write the same keys by hand. Requests from callers are read with their errors
 * passed on, while text from the database goes through read_stored, which turns any failure into a
 * storage error. A key has to be changed on both sides together, because stored events are written
 * by one and read back by the other.
 */
#include "db/stock/transfers/transfer_records.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/stock/stock_args.hpp"
#include "db/stock/stock_rows.hpp"

namespace tavoro::db {

// Shared by requests and stored events, so a tighter check here also applies to lines that are
// already stored.
constexpr auto record_fields(core::RecordTag<TransferQuantity>) {
  using R = TransferQuantity;
  return core::list_fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                           core::member<&R::quantity, as_stock_number>("quantity"));
}

// Received and in transit are read as stored and not worked out again, so they are as right as the
// action that wrote them.
constexpr auto record_fields(core::RecordTag<StockTransferLine>) {
  using R = StockTransferLine;
  return core::fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                      core::member<&R::quantity, as_stock_number>("quantity"),
                      core::member<&R::received, as_stock_number>("received"),
                      core::member<&R::in_transit, as_stock_number>("inTransit"),
                      core::member<&R::unit_cost, core::as_amount>("unitCost"));
}

// The list of quantities is nested through the TransferQuantity overload above, and the same order
// of declaration holds for the records that follow.
constexpr auto record_fields(core::RecordTag<StockTransferEvent>) {
  using R = StockTransferEvent;
  return core::fields(
      core::member<&R::revision, core::as_int<std::uint32_t>>("revision"),
      core::member<&R::id, core::as_text>("id"),
      core::member<&R::kind, core::as_word<TransferEventKind, kTransferEventKindWords>>("kind"),
      core::member<&R::date, core::as_text>("date"),
      core::member<&R::lines, core::as_list<core::as_record<TransferQuantity>>>("lines"),
      core::member<&R::reverses_id, core::as_text>("reversesId"),
      core::member<&R::note, core::as_text>("note"),
      core::member<&R::effective, core::as_bool>("effective"),
      core::member<&R::pending, core::as_bool>("pending"));
}

// Reads the state kept inside a stored event. Its events and warnings were emptied before storing,
// but the keys are still written, as empty lists.
constexpr auto record_fields(core::RecordTag<StockTransfer>) {
  using R = StockTransfer;
  return core::fields(
      core::member<&R::id, core::as_text>("id"),
      core::member<&R::from_location_id, core::as_text>("fromLocationId"),
      core::member<&R::to_location_id, core::as_text>("toLocationId"),
      core::member<&R::note, core::as_text>("note"),
      core::member<&R::status, core::as_word<StockTransferStatus, kStockTransferStatusWords>>(
          "status"),
      core::member<&R::revision, core::as_int<std::uint32_t>>("revision"),
      core::member<&R::lines, core::as_list<core::as_record<StockTransferLine>>>("lines"),
      core::member<&R::events, core::as_list<core::as_record<StockTransferEvent>>>("events"),
      core::member<&R::warnings, core::as_text_list>("warnings"));
}

// Used for a caller's request and for the copy kept with the event. Lines may be left out because
// a shipment and a reversal must not have any; leaving them out gives the empty list those actions
// ask for.
constexpr auto record_fields(core::RecordTag<StockTransferAction>) {
  using R = StockTransferAction;
  return core::list_fields(
      core::member<&R::transfer_id, core::as_identifier>("transferId"),
      core::member<&R::event_id, core::as_identifier>("eventId"),
      core::member<&R::date, core::as_date>("date"), core::member<&R::note, core::as_text>("note"),
      core::member<&R::lines, core::as_list<core::as_record<TransferQuantity>>>(
          "lines", core::Presence::Optional),
      core::member<&R::reverses_id, core::as_identifier>("reversesId"));
}

// The kind is kept beside the action because the action itself does not say which of the four it
// was.
constexpr auto record_fields(core::RecordTag<StoredTransferEvent>) {
  using R = StoredTransferEvent;
  return core::fields(
      core::member<&R::lines, core::as_list<core::as_record<TransferQuantity>>>("lines"),
      core::member<&R::state, core::as_record<StockTransfer>>("state"),
      core::member<&R::action, core::as_record<StockTransferAction>>("action"),
      core::member<&R::kind, core::as_word<TransferEventKind, kTransferEventKindWords>>("kind"));
}

// The id may be absent: transfer_stock_now passes none when it creates a new transfer.
constexpr auto record_fields(core::RecordTag<SaveStockTransfer>) {
  using R = SaveStockTransfer;
  return core::list_fields(
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::from_location_id, core::as_identifier>("fromLocationId"),
      core::member<&R::to_location_id, core::as_identifier>("toLocationId"),
      core::member<&R::lines, core::as_list<core::as_record<TransferQuantity>>>("lines"),
      core::member<&R::note, core::as_text>("note"));
}

// Names the transfer and not an event; which events to reverse is worked out from its history.
constexpr auto record_fields(core::RecordTag<ReverseStockTransfer>) {
  using R = ReverseStockTransfer;
  return core::list_fields(core::member<&R::transfer_id, core::as_identifier>("transferId"),
                           core::member<&R::date, core::as_date>("date"),
                           core::member<&R::note, core::as_text>("note"));
}

// Has no id and no event ids, since those are made during the call. A request that sends an id is
// refused.
constexpr auto record_fields(core::RecordTag<TransferStockNow>) {
  using R = TransferStockNow;
  return core::list_fields(
      core::member<&R::from_location_id, core::as_identifier>("fromLocationId"),
      core::member<&R::to_location_id, core::as_identifier>("toLocationId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::lines, core::as_list<core::as_record<TransferQuantity>>>("lines"),
      core::member<&R::note, core::as_text>("note"));
}

namespace {

// For text this engine wrote itself. Text that is not JSON and JSON that does not fit the record
// both become a storage error, because the user's input is not at fault and a message about fields
// would mislead.
template <class Record>
core::Result<Record> read_stored(std::string_view text) {
  const core::Json value = core::parse_json(text);
  // The parser reports bad text with a discarded value, so this has to be tested before the record
  // is read.
  if (value.is_discarded()) return std::unexpected(core::storage_error());
  auto read = core::read_record<Record>(value);
  if (!read) return std::unexpected(core::storage_error());
  return std::move(*read);
}

}  // namespace

// This reader and the three after it take what a caller sent, so their errors go back unchanged
// and can tell the caller what to correct.
core::Result<SaveStockTransfer> read_save_stock_transfer(const core::Json& argument) {
  return core::read_checked_record<SaveStockTransfer>(argument);
}

core::Result<StockTransferAction> read_stock_transfer_action(const core::Json& argument) {
  return core::read_checked_record<StockTransferAction>(argument);
}

core::Result<ReverseStockTransfer> read_reverse_stock_transfer(const core::Json& argument) {
  return core::read_checked_record<ReverseStockTransfer>(argument);
}

core::Result<TransferStockNow> read_transfer_stock_now(const core::Json& argument) {
  return core::read_checked_record<TransferStockNow>(argument);
}

// An empty list is written as [], not null, so the reader finds a list in either case.
core::Json transfer_quantities_json(const std::vector<TransferQuantity>& lines) {
  core::Json out = core::Json::array();
  for (const TransferQuantity& line : lines) {
    out.push_back(core::Json{{"itemId", line.item_id}, {"quantity", line.quantity}});
  }
  return out;
}

// Also decides what counts as the same action: replayed compares two of these as text, so a field
// left out here could differ without being noticed.
core::Json transfer_action_json(const StockTransferAction& action) {
  core::Json out = core::Json::object();
  out["transferId"] = action.transfer_id;
  out["eventId"] = action.event_id;
  out["date"] = action.date;
  out["note"] = core::optional_json(action.note);
  out["lines"] = transfer_quantities_json(action.lines);
  out["reversesId"] = core::optional_json(action.reverses_id);
  return out;
}

// Serves both as the answer to callers and as the state stored with each event. A key renamed here
// changes the public answer, and rows already stored keep the old name.
core::Json stock_transfer_to_json(const StockTransfer& transfer) {
  core::Json out = core::Json::object();
  out["id"] = transfer.id;
  out["fromLocationId"] = transfer.from_location_id;
  out["toLocationId"] = transfer.to_location_id;
  out["note"] = core::optional_json(transfer.note);
  // The enum's value is the index into the words, so the enum and the word list have to stay in
  // the same order. The event kinds below work the same way.
  out["status"] = std::string(kStockTransferStatusWords[static_cast<std::size_t>(transfer.status)]);
  out["revision"] = transfer.revision;
  core::Json lines = core::Json::array();
  for (const StockTransferLine& line : transfer.lines) {
    lines.push_back(core::Json{{"itemId", line.item_id},
                               {"quantity", line.quantity},
                               {"received", line.received},
                               {"inTransit", line.in_transit},
                               {"unitCost", line.unit_cost}});
  }
  out["lines"] = std::move(lines);
  // Empty when the state is being stored, full when the transfer was read for a caller.
  core::Json events = core::Json::array();
  for (const StockTransferEvent& event : transfer.events) {
    core::Json one = core::Json::object();
    one["revision"] = event.revision;
    one["id"] = event.id;
    one["kind"] = std::string(kTransferEventKindWords[static_cast<std::size_t>(event.kind)]);
    one["date"] = event.date;
    one["lines"] = transfer_quantities_json(event.lines);
    // Written as null when the event reverses nothing, so the key is present on each event.
    one["reversesId"] = core::optional_json(event.reverses_id);
    one["note"] = core::optional_json(event.note);
    one["effective"] = event.effective;
    one["pending"] = event.pending;
    events.push_back(std::move(one));
  }
  out["events"] = std::move(events);
  core::Json warnings = core::Json::array();
  for (const std::string& warning : transfer.warnings) warnings.push_back(warning);
  out["warnings"] = std::move(warnings);
  return out;
}

// The outer lines are what the event moved, while those inside the action are what the caller
// sent. They differ for a shipment, where the action has none and the event lists the full
// quantities.
core::Json stored_event_json(const StoredTransferEvent& event) {
  core::Json out = core::Json::object();
  out["lines"] = transfer_quantities_json(event.lines);
  out["state"] = stock_transfer_to_json(event.state);
  out["action"] = transfer_action_json(event.action);
  out["kind"] = std::string(kTransferEventKindWords[static_cast<std::size_t>(event.kind)]);
  return out;
}

core::Result<StockTransfer> read_stored_transfer(std::string_view text) {
  return read_stored<StockTransfer>(text);
}

// Gives back the action and kind along with the state, which replayed needs to compare a repeated
// request with the one recorded.
core::Result<StoredTransferEvent> read_stored_event(std::string_view text) {
  return read_stored<StoredTransferEvent>(text);
}

}  // namespace tavoro::db
