/*
 * Keeps each draft transfer as one JSON row and rebuilds the transfer a caller sees by laying its
 * event rows over that draft. A save checks the input, writes the draft with its audit entry
 * inside one write, and answers through the same read that serves single lookups and lists. The
 * database rows are the only state shared between calls, and event rows are read here but not
 * written. A list gathers its ids first and then does one full read for each.
 */
#include "db/stock/transfers/stock_transfers.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <variant>

#include "core/identifier.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/write_transaction.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/transfers/transfer_records.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStockTransferDraft{"stock.transfer_draft", kAuditOpen};

constexpr std::size_t kMostTransferLines = 500;
constexpr std::size_t kTransferNoteBytes = 4'096;

core::Status refuse_transfer(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// The id goes in the branch slot, so a department's id is refused as a location. The resolved dims
// are dropped; only the success counts.
core::Status check_transfer_location(BooksContext& books, const std::string& location) {
  core::Dims dims;
  dims.branch = location;
  TAVORO_TRY(stock_location_dims(books, std::move(dims)));
  return {};
}

// Runs inside the write that create_stock_transfer opens, so the status check and the upsert after
// it see the same book.
core::Result<StockTransfer> save_stock_transfer(BooksContext& books,
                                                const SaveStockTransfer& input) {
  TAVORO_TRY(check_transfer_lines(books, input.lines));
  // Compared before either lookup, so one unknown id given at both ends gets this refusal and not
  // a location error.
  if (input.from_location_id == input.to_location_id) {
    TAVORO_TRY(refuse_transfer("Choose two different locations"));
  }
  TAVORO_TRY(check_transfer_location(books, input.from_location_id));
  TAVORO_TRY(check_transfer_location(books, input.to_location_id));
  if (input.note) TAVORO_TRY(core::check_text_length(input.note->size(), kTransferNoteBytes));
  std::string id;
  // A given id with no row yet is accepted and becomes the id of a new draft.
  if (input.id) {
    id = *input.id;
  } else {
    id = TAVORO_TRY(new_id(books));
  }
  const std::optional<RowMap> existing = TAVORO_TRY(
      query_first_row(books.connection, "SELECT 1 AS found FROM stock_transfers WHERE id=?", {id}));
  if (existing) {
    // The status has to come from the folded read: the stored row is only the draft, and shipping
    // shows in the events.
    const StockTransfer current = TAVORO_TRY(get_stock_transfer(books, id));
    if (current.status != StockTransferStatus::Draft) {
      TAVORO_TRY(refuse_transfer("Reverse the shipment before changing this transfer"));
    }
  }
  // Revision, received, in transit and unit cost stay at zero here, since those figures come from
  // events.
  StockTransfer draft;
  draft.id = id;
  draft.from_location_id = input.from_location_id;
  draft.to_location_id = input.to_location_id;
  draft.note = input.note;
  for (const TransferQuantity& line : input.lines) {
    StockTransferLine one;
    one.item_id = line.item_id;
    one.quantity = line.quantity;
    draft.lines.push_back(std::move(one));
  }
  const std::string text = TAVORO_TRY(compact_json_text(stock_transfer_to_json(draft)));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // A conflict replaces data_json alone, so created_at, and with it the place in the list,
  // survives a second save.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO stock_transfers(id,data_json,created_at) VALUES(?,?,?) "
                         "ON CONFLICT(id) DO UPDATE SET data_json=excluded.data_json",
                         {id, text, now}));
  TAVORO_TRY(write_audit_log(books, kAuditStockTransferDraft, core::Json{{"id", id}}));
  // Read back rather than returning `draft`, which lacks the history: a draft saved again after
  // eight events must answer revision 8, not 0.
  return get_stock_transfer(books, id);
}

// The history entry of one event row, and whether it is effective.
struct FoldedEvent {
  StockTransferEvent entry;
  // The whole transfer as this event left it, used for the view only when the event is effective.
  StockTransfer state;
};

core::Result<FoldedEvent> read_event_row(const RowMap& row, bool sync_on) {
  const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
  StoredTransferEvent stored = TAVORO_TRY(read_stored_event(text));
  FoldedEvent folded;
  folded.entry.effective = TAVORO_TRY(row_flag(row, "effective"));
  const std::optional<std::string> standing = TAVORO_TRY(row_text(row, "standing"));
  if (folded.entry.effective) {
    // A claim row decides by its standing. Without one, an effective event is pending exactly when
    // sync is on; an event that lost its claim keeps the default false.
    folded.entry.pending = standing ? *standing == "pending" : sync_on;
  }
  // Copied before `stored.state` is moved out below.
  folded.entry.revision = stored.state.revision;
  folded.entry.id = stored.action.event_id;
  folded.entry.kind = stored.kind;
  folded.entry.date = TAVORO_TRY(row_string(row, "date"));
  folded.entry.reverses_id = stored.action.reverses_id;
  folded.entry.note = stored.action.note;
  folded.entry.lines = std::move(stored.lines);
  folded.state = std::move(stored.state);
  return folded;
}

core::Status add_source_warnings(BooksContext& books, StockTransfer& view) {
  for (const StockTransferLine& line : view.lines) {
    // The far-off date takes in movements dated ahead as well. With 10 held and 12 shipped this
    // gives -2 and a warning; exactly zero gives none.
    const double held =
        TAVORO_TRY(quantity_at_location(books, line.item_id, view.from_location_id, "9999-12-31"));
    if (held >= 0) continue;
    const StockItem item = TAVORO_TRY(get_stock_item(books, line.item_id));
    view.warnings.push_back(item.name + " is below zero at the source location");
  }
  return {};
}

}  // namespace

core::Status check_transfer_lines(BooksContext& books, const std::vector<TransferQuantity>& lines) {
  if (lines.empty() || lines.size() > kMostTransferLines) {
    return refuse_transfer("Enter between 1 and 500 transfer lines");
  }
  std::set<std::string, std::less<>> seen;
  for (const TransferQuantity& line : lines) {
    // Comparing with the rounded value catches extra decimals: 1.2345 differs from its rounding,
    // and 0.0004 rounds to 0.
    const double rounded = TAVORO_TRY(core::parse_quantity(line.quantity));
    if (rounded <= 0 || rounded != line.quantity) {
      return refuse_transfer("Enter a positive quantity with at most three decimals");
    }
    if (!seen.insert(line.item_id).second) return refuse_transfer("Use one line per item");
    const StockItem item = TAVORO_TRY(get_stock_item(books, line.item_id));
    if (!item.track_quantity) return refuse_transfer("Choose an item with quantity tracking");
  }
  return {};
}

core::Result<StockTransfer> create_stock_transfer(BooksContext& books,
                                                  const SaveStockTransfer& input) {
  StockTransfer saved;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    saved = TAVORO_TRY(save_stock_transfer(inner, input));
    return {};
  }));
  return saved;
}

core::Result<StockTransfer> get_stock_transfer(BooksContext& books, std::string_view id) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT data_json FROM stock_transfers WHERE id=?", {std::string(id)}));
  // No row means not found, while a value of another type than text is a storage error.
  if (std::holds_alternative<std::monostate>(found)) {
    return std::unexpected(core::invalid_input(kTransferNotFound));
  }
  const auto* text = std::get_if<std::string>(&found);
  if (!text) return std::unexpected(core::storage_error());
  // Kept apart from `view`, which events may overwrite, because a draft status needs these fields
  // again below.
  const StockTransfer draft = TAVORO_TRY(read_stored_transfer(*text));
  StockTransfer view = draft;
  const std::optional<SyncState> sync = TAVORO_TRY(read_sync_state(books));
  const bool sync_on = sync.has_value();
  std::vector<StockTransferEvent> history;
  const auto fold = [&](RowMap&& row) -> core::Result<RowFlow> {
    FoldedEvent event = TAVORO_TRY(read_event_row(row, sync_on));
    // The highest effective revision wins, whatever the row order; on a tie the later row does.
    // With revision 1 effective and revision 2 lost, the view stays at 1.
    if (event.entry.effective && event.state.revision >= view.revision) {
      view = std::move(event.state);
    }
    history.push_back(std::move(event.entry));
    return RowFlow::Continue;
  };
  // The left join keeps events without a claim row, and an event with a null claim_id matches no
  // loss, so it is effective.
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT e.*,c.standing,NOT EXISTS(SELECT 1 FROM claim_losses l WHERE l.claim_id=e.claim_id) "
      "AS effective FROM stock_transfer_events e LEFT JOIN doc_claims c ON c.id=e.claim_id WHERE "
      "e.transfer_id=? ORDER BY e.created_at,e.id",
      {std::string(id)}, fold));
  // After a full reversal the event's state holds the old lines, so the saved draft supplies them.
  // Shipping 10, reversing and saving 3 must show 3; the revision still comes from the event.
  if (view.status == StockTransferStatus::Draft) {
    view.from_location_id = draft.from_location_id;
    view.to_location_id = draft.to_location_id;
    view.note = draft.note;
    view.lines = draft.lines;
  }
  std::stable_sort(history.begin(), history.end(),
                   [](const StockTransferEvent& a, const StockTransferEvent& b) {
                     if (a.revision != b.revision) return a.revision < b.revision;
                     return a.id < b.id;
                   });
  view.events = std::move(history);
  view.warnings.clear();
  TAVORO_TRY(add_source_warnings(books, view));
  return view;
}

core::Result<std::vector<StockTransfer>> collect_stock_transfers(
    BooksContext& books, const std::optional<std::vector<std::string>>& named) {
  std::vector<std::string> ids;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    std::string id = TAVORO_TRY(row_string(row, "id"));
    ids.push_back(std::move(id));
    return RowFlow::Continue;
  };
  std::string sql = "SELECT id FROM stock_transfers";
  std::vector<SqlValue> params;
  // Adds its condition to the SQL, so it must come before the ORDER BY. Without `named` the whole
  // table is listed.
  if (named) TAVORO_TRY(where_id_in(sql, params, "id", *named));
  sql += " ORDER BY created_at,id";
  TAVORO_TRY(query_each_row(books.connection, sql, params, add));
  std::vector<StockTransfer> out;
  for (const std::string& id : ids) {
    TAVORO_TRY(core::check_identifier(id));
    StockTransfer transfer = TAVORO_TRY(get_stock_transfer(books, id));
    out.push_back(std::move(transfer));
  }
  return out;
}

}  // namespace tavoro::db
