// The actions that move a transfer on: each checked against the transfer as
// the events so far leave it, posting two movements per line through the
// in-transit location (straight into the movement table: a transfer changes
// neither an item's quantity nor its cost, so it posts no entry), and kept as
// an event with the whole transfer as it left it.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "core/enum_words.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/transfers/stock_transfers.hpp"
#include "db/stock/transfers/transfer_records.hpp"

namespace tavoro::db {
namespace {

// One audit action covers every kind of event; the kind and event id in the detail tell the
// entries apart.
const AuditAction kAuditStockTransfer{"stock.transfer", kAuditOpen};

// Measured against the note's size(), so in bytes and not in characters: a letter stored in two
// bytes counts twice.
constexpr std::size_t kActionNoteBytes = 4'096;

// Always yields an error, so TAVORO_TRY around it leaves the calling function at once. The checks
// below rely on that: after a null test that refuses, the pointer can be used.
core::Status refuse_action(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// One step of one line: out of `leaving`, then into `reached`.
core::Status insert_transfer_moves(BooksContext& books, const StockTransferAction& action,
                                   const std::string& item_id, double quantity,
                                   core::Amount unit_cost, const std::string& leaving,
                                   const std::string& reached) {
  // Both rows carry the claim's id, so the document has to be claimed before any movement is
  // posted. A missing claim is a storage error, since nothing the user typed could cause it.
  const std::optional<std::string> claim = current_claim_id(books);
  if (!claim) return std::unexpected(core::storage_error());
  const StockItem item = TAVORO_TRY(get_stock_item(books, item_id));
  // Quantity is written unsigned in both rows and the kind gives the direction. Sending 2 from a
  // shop writes transfer_out 2 at the shop, then transfer_in 2 at the in-transit location, so the
  // pair adds up to nothing for the item as a whole.
  const std::pair<const std::string*, StockMoveKind> steps[] = {
      {&leaving, StockMoveKind::TransferOut}, {&reached, StockMoveKind::TransferIn}};
  for (const auto& [location, kind] : steps) {
    const std::string id = TAVORO_TRY(new_id(books));
    const std::int64_t seq = TAVORO_TRY(next_stock_move_seq(books));
    const std::string now = TAVORO_TRY(clock_now_text(books));
    // The location fills both location_id and branch_id. The balance is the item's quantity as
    // read above, the same in both rows, because a transfer leaves it alone.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO stock_moves(id,seq,location_id,branch_id,claim_id,transfer_event_id,item_id,"
        "date,kind,quantity,unit_cost,balance,note,created_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {id, seq, *location, *location, *claim, action.event_id, item_id, action.date,
         std::string(stock_move_kind_word(kind)), quantity, unit_cost, item.quantity,
         sql_optional_text(action.note), now}));
  }
  return {};
}

// Points into the view's own lines, so the caller's edits land in the state that is stored with
// the event. Null when the transfer has no such item.
StockTransferLine* line_of(StockTransfer& view, std::string_view item_id) {
  for (StockTransferLine& line : view.lines) {
    if (line.item_id == item_id) return &line;
  }
  return nullptr;
}

// A shipment and its reversal take no lines from the caller, so their events record the draft's
// whole quantities through this.
std::vector<TransferQuantity> full_quantities(const StockTransfer& view) {
  std::vector<TransferQuantity> out;
  for (const StockTransferLine& line : view.lines) out.push_back({line.item_id, line.quantity});
  return out;
}

const std::string kInTransit(kStockInTransitId);

// Changes the view in place and returns the lines to record on the event. Its movements are
// already inserted when a later line is refused, so it counts on the surrounding write being
// undone.
core::Result<std::vector<TransferQuantity>> send(BooksContext& books, StockTransfer& view,
                                                 const StockTransferAction& action) {
  // Reversing a shipment puts the transfer back to draft, so the same transfer can be sent again.
  if (view.status != StockTransferStatus::Draft) {
    TAVORO_TRY(refuse_action("Only a draft transfer can be sent"));
  }
  if (!action.lines.empty() || action.reverses_id) {
    TAVORO_TRY(refuse_action("Sending uses the draft's quantities"));
  }
  for (StockTransferLine& line : view.lines) {
    // Checked at dispatch because a draft may hold an item that has been archived since.
    const StockItem item = TAVORO_TRY(get_stock_item(books, line.item_id));
    if (item.archived || !item.track_quantity) {
      TAVORO_TRY(refuse_action("Choose an active tracked item"));
    }
    // The item's cost is fixed on the line here. Receipts and reversals post at this figure, so
    // goods leave transit at the cost they entered it, even if the item's cost has moved in
    // between.
    line.unit_cost = item.cost;
    line.in_transit = line.quantity;
    TAVORO_TRY(insert_transfer_moves(books, action, line.item_id, line.quantity, line.unit_cost,
                                     view.from_location_id, kInTransit));
  }
  view.status = StockTransferStatus::Sent;
  return full_quantities(view);
}

// Takes goods in part or in full. A line of 10 with receipts of 4 and 6 goes to 4 received and 6
// in transit, still sent, then to 10 and 0, which closes the transfer if the other lines are in
// too.
core::Result<std::vector<TransferQuantity>> receive(BooksContext& books, StockTransfer& view,
                                                    const StockTransferAction& action) {
  if (view.status != StockTransferStatus::Sent) {
    TAVORO_TRY(refuse_action("Receive goods from a sent transfer"));
  }
  TAVORO_TRY(check_transfer_lines(books, action.lines));
  if (action.reverses_id) TAVORO_TRY(refuse_action("A receipt cannot reverse another event"));
  for (const TransferQuantity& receipt : action.lines) {
    StockTransferLine* line = line_of(view, receipt.item_id);
    if (!line) TAVORO_TRY(refuse_action("This item is not on the transfer"));
    // The limit is what is still on the way, not what was sent: after 4 of 10 have arrived, a
    // receipt of 7 is refused.
    if (receipt.quantity > line->in_transit) {
      TAVORO_TRY(refuse_action("Receive no more than the quantity in transit"));
    }
    // In transit is worked out again from the sent and received quantities instead of being
    // reduced on its own, so the two cannot drift apart.
    line->received = TAVORO_TRY(core::parse_quantity(line->received + receipt.quantity));
    line->in_transit = TAVORO_TRY(core::parse_quantity(line->quantity - line->received));
    TAVORO_TRY(insert_transfer_moves(books, action, line->item_id, receipt.quantity,
                                     line->unit_cost, kInTransit, view.to_location_id));
  }
  // Looks at every line of the transfer, not just those in this receipt; one line still on the way
  // keeps the status at sent.
  const bool all_in =
      std::all_of(view.lines.begin(), view.lines.end(),
                  [](const StockTransferLine& line) { return line.in_transit == 0; });
  if (all_in) view.status = StockTransferStatus::Received;
  return action.lines;
}

// Undoes one earlier event by posting its movements the other way round. The original event stays
// in the history, and the new one names it in reverses_id.
core::Result<std::vector<TransferQuantity>> reverse(BooksContext& books, StockTransfer& view,
                                                    const StockTransferAction& action) {
  if (!action.note || trim_white_space(*action.note).empty()) {
    TAVORO_TRY(refuse_action("Add a reason for the reversal"));
  }
  if (!action.reverses_id) TAVORO_TRY(refuse_action("Choose the event to reverse"));
  if (!action.lines.empty()) TAVORO_TRY(refuse_action("A reversal uses the original quantities"));
  const std::string& target_id = *action.reverses_id;
  const StockTransferEvent* target = nullptr;
  // An event can be reversed once. Events that are not effective are passed over here and in the
  // search below, so such a reversal does not block another.
  for (const StockTransferEvent& event : view.events) {
    if (!event.effective) continue;
    if (event.reverses_id == target_id)
      TAVORO_TRY(refuse_action("This event has already been reversed"));
  }
  for (const StockTransferEvent& event : view.events) {
    if (event.effective && event.id == target_id) target = &event;
  }
  if (!target) TAVORO_TRY(refuse_action("Transfer event not found"));
  // Dates compare as text, which puts year-month-day dates in calendar order: "2024-03-04" is
  // before "2024-03-05". The same day is allowed.
  if (action.date < target->date) {
    TAVORO_TRY(refuse_action("Date the reversal on or after the original event"));
  }
  // Only this receipt's quantities go back into transit. With receipts of 4 and 6 on a line of 10,
  // reversing the 4 leaves 6 received and 4 in transit.
  if (target->kind == TransferEventKind::Received) {
    for (const TransferQuantity& taken : target->lines) {
      StockTransferLine* line = line_of(view, taken.item_id);
      // The receipt was checked against the transfer's lines when it was recorded, so a missing
      // line means the stored data disagrees with itself.
      if (!line) return std::unexpected(core::storage_error());
      line->received = TAVORO_TRY(core::parse_quantity(line->received - taken.quantity));
      line->in_transit = TAVORO_TRY(core::parse_quantity(line->quantity - line->received));
      TAVORO_TRY(insert_transfer_moves(books, action, line->item_id, taken.quantity,
                                       line->unit_cost, view.to_location_id, kInTransit));
    }
    view.status = StockTransferStatus::Sent;
    return target->lines;
  }
  if (target->kind == TransferEventKind::Sent) {
    // The reversal takes the full quantity out of transit, which holds that much only while
    // nothing has been received.
    const bool any_received =
        std::any_of(view.lines.begin(), view.lines.end(),
                    [](const StockTransferLine& line) { return line.received != 0; });
    if (any_received)
      TAVORO_TRY(refuse_action("Reverse the receipts before reversing the shipment"));
    for (StockTransferLine& line : view.lines) {
      TAVORO_TRY(insert_transfer_moves(books, action, line.item_id, line.quantity, line.unit_cost,
                                       kInTransit, view.from_location_id));
      line.in_transit = 0;
    }
    view.status = StockTransferStatus::Draft;
    return full_quantities(view);
  }
  // What is left is a cancellation or a reversal, and neither can be reversed. The return below
  // only satisfies the compiler.
  TAVORO_TRY(refuse_action("Reverse a shipment or receipt"));
  return std::vector<TransferQuantity>{};
}

// Applies one new action: claim, read the transfer, change the view and post movements, then store
// the event and the audit entry. Some refusals come after rows are written, so it must run inside
// a write transaction.
core::Result<StockTransfer> post_stock_transfer_event(BooksContext& books,
                                                      std::optional<TransferEventKind> known,
                                                      std::string_view kind_word,
                                                      const StockTransferAction& action,
                                                      const std::string& key) {
  TAVORO_TRY(claim_documents(
      books, {key}, "stock.transfer",
      core::Json{{"transferId", action.transfer_id}, {"eventId", action.event_id}}));
  TAVORO_TRY(set_sync_claim_doc(books, action.date));
  StockTransfer view = TAVORO_TRY(get_stock_transfer(books, action.transfer_id));
  // The in-transit location is made on first use and left as it is afterwards. It has to exist
  // before the movements that name it, and it is archived and never the default.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT OR IGNORE INTO dimensions(id,kind,code,name,archived,is_default) "
                         "VALUES(?,'branch','STOCK-TRANSIT','In transit',1,0)",
                         {kInTransit}));
  if (!known) TAVORO_TRY(refuse_action("Unknown transfer action"));
  const TransferEventKind kind = *known;
  std::vector<TransferQuantity> lines;
  switch (kind) {
    case TransferEventKind::Sent:
      lines = TAVORO_TRY(send(books, view, action));
      break;
    case TransferEventKind::Received:
      lines = TAVORO_TRY(receive(books, view, action));
      break;
    // A draft has nothing in transit, so cancelling posts no movements. A sent transfer has to
    // have its shipment reversed first.
    case TransferEventKind::Cancelled:
      if (view.status != StockTransferStatus::Draft) {
        TAVORO_TRY(refuse_action("Reverse the shipment before cancelling"));
      }
      view.status = StockTransferStatus::Cancelled;
      lines = action.lines;
      break;
    case TransferEventKind::Reversed:
      lines = TAVORO_TRY(reverse(books, view, action));
      break;
  }
  // The view was read before this event was stored, so its events are the earlier ones. A receipt
  // on the shipment's own day passes.
  if (kind == TransferEventKind::Received) {
    for (const StockTransferEvent& event : view.events) {
      if (event.effective && event.kind == TransferEventKind::Sent && event.date > action.date) {
        TAVORO_TRY(refuse_action("Date the receipt on or after the shipment"));
      }
    }
  }
  // Adding one to the largest 32-bit value would wrap to 0 and break the order of revisions.
  if (view.revision == std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  StoredTransferEvent stored;
  stored.state = view;
  stored.state.revision = view.revision + 1;
  // The state is kept without its history, or each event would carry a copy of all those before
  // it.
  stored.state.events.clear();
  stored.state.warnings.clear();
  stored.lines = std::move(lines);
  // The action is kept as given so that replayed can tell a repeat from a different action under
  // the same id.
  stored.action = action;
  stored.kind = kind;
  const std::string text = TAVORO_TRY(compact_json_text(stored_event_json(stored)));
  const std::optional<std::string> claim = current_claim_id(books);
  if (!claim) return std::unexpected(core::storage_error());
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO stock_transfer_events(id,transfer_id,claim_id,kind,date,"
                         "data_json,created_at) VALUES(?,?,?,?,?,?,?)",
                         {action.event_id, action.transfer_id, *claim, std::string(kind_word),
                          action.date, text, now}));
  core::Json detail = core::Json::object();
  detail["id"] = action.transfer_id;
  detail["eventId"] = action.event_id;
  detail["kind"] = std::string(kind_word);
  detail["note"] = action.note ? core::Json(*action.note) : core::Json(nullptr);
  TAVORO_TRY(write_audit_log(books, kAuditStockTransfer, detail));
  // Read again from the store so that the answer includes the event just added.
  return get_stock_transfer(books, action.transfer_id);
}

// Lets a caller repeat an action whose answer was lost. An unknown event id gives an empty result
// and the action goes ahead; a known one with the same details gives the transfer as it stands
// now, posting nothing.
core::Result<std::optional<StockTransfer>> replayed(BooksContext& books, std::string_view kind_word,
                                                    const StockTransferAction& action) {
  const std::optional<std::string> text = TAVORO_TRY(query_optional_text(
      books.connection, "SELECT data_json FROM stock_transfer_events WHERE id=?",
      {action.event_id}));
  if (!text) return std::nullopt;
  const StoredTransferEvent stored = TAVORO_TRY(read_stored_event(*text));
  // Both sides go through the same writer, so equal actions give equal text. The order of the
  // lines counts: the same items listed the other way round are refused as different.
  const std::string stored_action =
      TAVORO_TRY(compact_json_text(transfer_action_json(stored.action)));
  const std::string given_action = TAVORO_TRY(compact_json_text(transfer_action_json(action)));
  const std::string_view stored_kind =
      kTransferEventKindWords[static_cast<std::size_t>(stored.kind)];
  if (stored_kind != kind_word || stored_action != given_action) {
    TAVORO_TRY(refuse_action("This action id was already used with different details"));
  }
  StockTransfer transfer = TAVORO_TRY(get_stock_transfer(books, action.transfer_id));
  return transfer;
}

core::Result<StockTransfer> record_action_in_write(BooksContext& books, std::string_view kind_word,
                                                   const StockTransferAction& action) {
  if (action.note) TAVORO_TRY(core::check_text_length(action.note->size(), kActionNoteBytes));
  // The repeat is looked for before the lock date is checked, so an action already recorded still
  // gets its answer after its date has been locked.
  std::optional<StockTransfer> again = TAVORO_TRY(replayed(books, kind_word, action));
  if (again) return std::move(*again);
  TAVORO_TRY(check_lock_date(books, action.date));
  const std::string key =
      TAVORO_TRY(claim_doc_by_kind(ClaimKind::StockTransfer, action.transfer_id));
  const std::optional<TransferEventKind> kind =
      core::parse_enum_word<TransferEventKind>(kTransferEventKindWords, kind_word);
  return post_stock_transfer_event(books, kind, kind_word, action, key);
}

}  // namespace

// The write transaction holds the whole action, so a refusal part way through leaves no movement
// or claim behind. It may also be called inside a wider write, as transfer_stock_now does.
core::Result<StockTransfer> record_transfer_event(BooksContext& books, std::string_view kind,
                                                  const StockTransferAction& action) {
  StockTransfer result;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    result = TAVORO_TRY(record_action_in_write(inner, kind, action));
    return {};
  }));
  return result;
}

// Brings a transfer back to draft by reversing what still stands, one event at a time. Each
// reversal is a write of its own, so a caller that wants all or nothing has to open a write around
// this call.
core::Result<StockTransfer> reverse_stock_transfer(BooksContext& books,
                                                   const ReverseStockTransfer& input) {
  const StockTransfer transfer = TAVORO_TRY(get_stock_transfer(books, input.transfer_id));
  std::set<std::string, std::less<>> reversed;
  for (const StockTransferEvent& event : transfer.events) {
    if (event.effective && event.reverses_id) reversed.insert(*event.reverses_id);
  }
  std::vector<StockTransferEvent> candidates;
  // Leaves out reversals and the events they undid. A shipment with two receipts, the first
  // already reversed, leaves the shipment and the second receipt.
  for (const StockTransferEvent& event : transfer.events) {
    if (event.effective && !event.reverses_id && !reversed.contains(event.id)) {
      candidates.push_back(event);
    }
  }
  if (candidates.empty()) {
    return std::unexpected(core::invalid_input("This transfer has nothing left to reverse"));
  }
  // Receipts go before shipments because a shipment cannot be reversed while anything is received;
  // within each group the newest goes first. A shipment at revision 2 with receipts at 3 and 4 is
  // undone in the order 4, 3, 2.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const StockTransferEvent& a, const StockTransferEvent& b) {
                     const bool a_sent = a.kind == TransferEventKind::Sent;
                     const bool b_sent = b.kind == TransferEventKind::Sent;
                     if (a_sent != b_sent) return !a_sent;
                     return a.revision > b.revision;
                   });
  StockTransfer last;
  for (const StockTransferEvent& candidate : candidates) {
    StockTransferAction action;
    action.transfer_id = input.transfer_id;
    // A new id for each reversal, or the second would be taken for a repeat of the first and
    // refused.
    action.event_id = TAVORO_TRY(new_id(books));
    action.date = input.date;
    action.note = input.note;
    action.reverses_id = candidate.id;
    last = TAVORO_TRY(record_transfer_event(books, "reversed", action));
  }
  return last;
}

}  // namespace tavoro::db
