// The stock ledger as other parts of the engine see it: stock items, the
// append-only stream of their movements, and the one recorder every priced
// movement goes through, which re-averages the item's cost and posts the
// movement's journal entry inside the caller's write. It sits above the books,
// since it posts through the journal; what the books themselves ask of the
// stock tables is in db/stock_links.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/stock_links/stock_links.hpp"

namespace tavoro::db {

// Every method the stock ledger serves, one table per family of methods.
std::span<const BindingTable> stock_bindings();

inline constexpr std::string_view kStockItemNotFound = "Stock item not found";
inline constexpr std::string_view kStockMoveNotFound = "Stock movement not found";

// A stock item as every reader sees it, with its derived figures: `reserved`
// (held for approved stock requests), `available` (on hand less reserved, not
// clamped) and `value` (on hand at the average cost).
struct StockItem {
  std::string origin;  // "manual" or "import"
  // Created or last saved by someone other than the acting user.
  bool foreign = false;
  std::string id;
  std::string key;
  std::string name;
  std::string unit;
  double quantity = 0;
  double reserved = 0;
  double available = 0;
  core::Amount cost = 0;
  core::Amount value = 0;
  bool cost_known = false;
  bool track_quantity = false;
  core::TaxClass tax_class = core::TaxClass::NonVat;
  std::optional<std::string> stock_account_id;
  std::optional<std::string> cogs_account_id;
  std::optional<core::Amount> price;
  std::optional<double> reorder_level;
  bool archived = false;
  std::optional<std::string> sku;
  std::optional<std::string> last_move_date;
  std::string created_at;
  std::string updated_at;
  bool track_batches = false;
  std::optional<std::string> plu;

  bool operator==(const StockItem&) const = default;
};

// The item; INVALID_INPUT kStockItemNotFound when the book has none of that id.
core::Result<StockItem> get_stock_item(BooksContext& books, std::string_view id);

// The StockItem record in its JSON form; a record that goes gives up its texts to it.
core::Json serialize_stock_item(const StockItem& item);
core::Json serialize_stock_item(StockItem&& item);

// Whether the invoice took the item from stock: it has sale moves of the item.
core::Result<bool> invoice_has_sale_moves(BooksContext& books, std::string_view invoice_id,
                                          std::string_view item_id);

// The unarchived item whose lookup key (its name's words joined by single
// spaces, lower-cased) is `key`; none.
core::Result<std::optional<std::string>> stock_item_id_by_key(BooksContext& books,
                                                              std::string_view key);

// Whether the item exists and is not archived.
core::Result<bool> stock_item_unarchived(BooksContext& books, std::string_view id);

// The twelve kinds of movement, in their stored order.
enum class StockMoveKind : std::uint8_t {
  Issue,
  Purchase,
  Import,
  ReturnIn,
  AdjustIn,
  Sale,
  ReturnOut,
  Discard,
  AdjustOut,
  Revalue,
  TransferIn,
  TransferOut,
};
inline constexpr std::array<std::string_view, 12> kStockMoveKindWords = {
    "issue",      "purchase", "import",     "return_in", "adjust_in",   "sale",
    "return_out", "discard",  "adjust_out", "revalue",   "transfer_in", "transfer_out"};
std::string_view stock_move_kind_word(StockMoveKind kind);

// Goods come in (purchase, import, return_in, adjust_in, transfer_in); every
// other kind but revalue takes them out.
bool is_inbound_move(StockMoveKind kind);

enum class StockEtimsState : std::uint8_t { Pending, Sent, Failed };
inline constexpr std::array<std::string_view, 3> kStockEtimsStateWords = {"pending", "sent",
                                                                          "failed"};

// Whether a movement still counts after device sync, over the alias `m` of
// stock_moves: its entry not reversed by a conflict entry, its claim not lost,
// the claim of its custody request not lost.
extern const std::string_view kEffectiveMoveCondition;

struct StockMove {
  std::string location_id;
  std::optional<std::string> transfer_event_id;
  bool effective = true;
  core::Dims dims;
  std::string id;
  std::optional<std::string> employee_id;
  std::int64_t seq = 0;
  std::string item_id;
  std::string date;
  StockMoveKind kind = StockMoveKind::Purchase;
  double quantity = 0;
  core::Amount unit_cost = 0;
  double balance = 0;
  std::optional<std::string> invoice_id;
  std::optional<std::string> entry_id;
  std::optional<std::string> stock_account_id;
  std::optional<std::string> counter_account_id;
  std::optional<std::string> note;
  std::optional<StockEtimsState> etims_state;
  std::optional<std::string> etims_error;
  std::string created_at;

  bool operator==(const StockMove&) const = default;
};

// The movement with its `effective` flag; INVALID_INPUT kStockMoveNotFound.
core::Result<StockMove> get_stock_move(BooksContext& books, std::string_view id);

// The StockMove record in its JSON form.
core::Json serialize_stock_move(const StockMove& move);

// A movement to record, as its caller fills it. `quantity` is already checked
// (0 to 1,000,000,000, three decimals, above zero but for a revaluation);
// `unit_cost` is a revaluation's new cost. The branch of `dims` is the location
// (none: the default location).
struct NewStockMove {
  core::Dims dims;
  std::string date;
  double quantity = 0;
  core::Amount unit_cost = 0;
  std::optional<std::string> note;
  std::optional<std::string> invoice_id;
  std::optional<std::string> contact_id;
  std::optional<std::string> entry_id;
  bool etims = false;
  StockMoveKind kind = StockMoveKind::Purchase;
};

// Where a movement's journal lines go when its caller posts them as part of its
// own entry: appended to `lines`, the movement recording `entry_id` (else the
// movement's own entry id, else none).
struct SharedStockLines {
  std::vector<core::JournalLine>& lines;
  std::optional<std::string> entry_id;
};

// The one writer of priced movements, inside the caller's write: checks the
// lock date, resolves the location, re-averages the item's cost, builds the
// movement's balanced lines (each with the memo "Item <id>") and posts them
// (or hands them to `shared`), inserts the movement, updates the item and
// leaves a stock.negative_location event when the location went below zero.
// `item` is the item as read before the movement; the counter account
// defaults to the account of role stockAdjustments. Answers the movement's id.
core::Result<std::string> record_stock_move(BooksContext& books, const StockItem& item,
                                            const NewStockMove& move,
                                            const std::optional<std::string>& counter_account,
                                            std::optional<SharedStockLines> shared = std::nullopt);

// The signed sum of the item's effective movements at the location dated on or
// before `date`, rounded to three decimals.
core::Result<double> quantity_at_location(BooksContext& books, std::string_view item_id,
                                          std::string_view location_id, std::string_view date);

// Batches: an item that tracks batches splits its quantity over batches of
// one number and, usually, one expiry date. A batch's quantity is the sum of
// its effective batch movements; nothing stores it.

// The SQL of a batch's quantity, for a batch aliased `b`.
const std::string& batch_quantity_expression();

// One batch a pick would take goods from.
struct BatchTake {
  std::string batch_id;
  std::string batch_no;
  std::optional<std::string> expiry_date;
  double quantity = 0;

  bool operator==(const BatchTake&) const = default;
};

// The batches `quantity` would come from on `date`, earliest expiry first
// (undated batches last), allocated in thousandths; with `skip_expired`,
// batches that expired before `date` are passed over. What the batches cannot
// cover is left out.
core::Result<std::vector<BatchTake>> pick_batches(BooksContext& books, std::string_view item_id,
                                                  double quantity, std::string_view date,
                                                  bool skip_expired);

// The batch number trimmed; INVALID_INPUT "Enter a batch number of 1 to 64
// characters" when empty, longer than 64 bytes or holding a control character.
core::Result<std::string> check_batch_number(std::string_view text);

// Goods coming in under a batch number (the batch is made when new).
struct BatchByNumber {
  std::string batch_no;
  std::optional<std::string> expiry_date;
};
// Goods taken from, or added to, a chosen batch.
struct BatchById {
  std::string batch_id;
  std::optional<std::string> note;
};
// The batch split of an earlier movement, undone.
struct BatchReverseOf {
  std::string move_id;
};
using BatchChoice = std::variant<BatchByNumber, BatchById, BatchReverseOf>;

struct PendingBatchChoice {
  std::string item_id;
  BatchChoice choice;
};

// The batch choices the recorder takes, for the duration of one call: the
// first choice of a movement's item is taken out when it is recorded.
std::vector<PendingBatchChoice>& pending_batch_choices(BooksContext& books);

// Makes `choices` the whole of the pending batch choices while it lives, and
// puts back what was pending before.
class PendingBatchScope {
 public:
  PendingBatchScope(BooksContext& books, std::vector<PendingBatchChoice> choices);
  PendingBatchScope(const PendingBatchScope&) = delete;
  PendingBatchScope& operator=(const PendingBatchScope&) = delete;
  ~PendingBatchScope();

 private:
  BooksContext& books_;
  std::vector<PendingBatchChoice> before_;
};

// The batch instruction of a stock line: a number for goods coming in, a
// chosen batch, or none (the recorder picks by itself). Refuses batch fields
// on an item without batches, a note over 4,096 bytes, both a number and a
// batch, and a new number on goods going out.
core::Result<std::optional<PendingBatchChoice>> batch_choice_for_line(
    const StockItem& item, StockMoveKind kind, const std::optional<std::string>& batch_no,
    const std::optional<std::string>& expiry_date, const std::optional<std::string>& batch_id,
    const std::optional<std::string>& note);

// One listed batch, with its value at the item's cost and its days left from
// the as-at date (none without an expiry date).
struct StockBatch {
  std::string id;
  std::string item_id;
  std::string item_name;
  std::string batch_no;
  std::optional<std::string> expiry_date;
  double quantity = 0;
  core::Amount value = 0;
  bool expired = false;
  std::optional<std::int64_t> days_left;

  bool operator==(const StockBatch&) const = default;
};

// The batches meeting `condition` (SQL over the alias `b` of stock_batches
// and `s` of stock_items, with the numbered `params`), dated batches first,
// earliest first, then by item name without regard to case and by number.
core::Result<std::vector<StockBatch>> list_batches(BooksContext& books, std::string_view condition,
                                                   const std::vector<SqlValue>& params,
                                                   std::string_view as_at);
core::Result<StockBatch> read_stock_batch_row(const RowMap& row, std::string_view as_at);
// The sum of the batches' values, held to the safe range.
core::Result<core::Amount> total_batch_value(const std::vector<StockBatch>& batches);
// The item's batches of the list, in list order; empty ones only when asked.
std::vector<StockBatch> item_batches(std::string_view item_id,
                                     const std::vector<StockBatch>& batches, bool include_empty);
core::Json serialize_stock_batches(const std::vector<StockBatch>& batches);
core::Json serialize_batch_takes(const std::vector<BatchTake>& takes);

// One batch an invoice's sales took.
struct InvoiceBatchRow {
  std::string item_id;
  std::string batch_id;
  std::string batch_no;
  std::optional<std::string> expiry_date;
  double quantity = 0;

  bool operator==(const InvoiceBatchRow&) const = default;
};
core::Result<InvoiceBatchRow> read_invoice_batch_row(const RowMap& row);
// What the invoice's effective sale movements took, per item and batch, in
// the order of the first such movement.
core::Result<std::vector<InvoiceBatchRow>> invoice_batch_rows(BooksContext& books,
                                                              std::string_view invoice_id);
core::Json serialize_invoice_batch_rows(const std::vector<InvoiceBatchRow>& rows);

struct BatchWriteOffInput {
  std::string batch_id;
  std::string date;
  std::optional<double> quantity;
  std::optional<std::string> reason;
  std::optional<std::string> location_id;
};

// Writes off a batch's goods (all it holds when no quantity is given) as a
// discard at the item's cost, in a write of its own nested in the caller's,
// through the stock_adjustment approval gate; answers the movement.
core::Result<StockMove> write_off_batch(BooksContext& books, const BatchWriteOffInput& input);

// A supplier of stock bought by hand, as the purchases domain finds or makes it.
struct StockSupplier {
  std::string id;
  std::string name;
};

// Stock bought (or returned to its supplier) by hand with VAT, posted as a
// purchase of one stock line: the net at `unit_cost` into stock, the VAT on
// input VAT, the gross against `counter_account_id`.
struct StockPurchaseLine {
  std::string date;
  std::string memo;
  std::optional<std::string> note;
  core::Dims dims;
  std::string counter_account_id;
  std::optional<std::string> contact_id;
  bool etims = false;
  StockMoveKind kind = StockMoveKind::Purchase;
  std::string item_id;
  double quantity = 0;
  core::Amount unit_cost = 0;
  core::Amount net = 0;
  core::Amount vat = 0;
  std::int64_t rate_bps = 0;
  core::TaxClass tax_class = core::TaxClass::Standard;
};

// Stock bought by hand on a supplier's credit. It becomes an issued bill of
// one stock line, so the debt can be paid like any bill and carries the
// supplier's evidence; `vat` absent means the goods carry none.
struct StockBillLine {
  std::string contact_id;
  std::string date;
  std::optional<std::string> note;
  std::optional<std::string> location_id;
  std::string item_id;
  std::string description;
  double quantity = 0;
  core::Amount unit_cost = 0;
  std::optional<core::VatIncluded> vat;
  bool cost_includes_vat = false;
  std::optional<std::string> batch_no;
  std::optional<std::string> expiry_date;
};

// Finding or making the supplier of stock recorded by hand, and posting stock
// bought with VAT or on credit, are the purchases domain's, which sits above this one. It installs
// its side once per process when its methods are gathered (purchases_bindings), before any call is
// served.
class StockSupplierSide {
 public:
  // The contact of `contact_id`, else the oldest contact of the name, else a
  // new supplier of that name; none when neither is given.
  virtual core::Result<std::optional<StockSupplier>> find_or_create_supplier(
      BooksContext& books, const std::optional<std::string>& contact_id,
      const std::optional<std::string>& name) const = 0;
  // Posts the line's entry and records its movement inside the caller's
  // write; answers the entry's id.
  virtual core::Result<std::string> post_stock_purchase(BooksContext& books,
                                                        const StockPurchaseLine& line) const = 0;
  // Makes and issues the bill inside the caller's write; answers its entry's id.
  virtual core::Result<std::string> post_stock_bill(BooksContext& books,
                                                    const StockBillLine& line) const = 0;

 protected:
  StockSupplierSide() = default;
  StockSupplierSide(const StockSupplierSide&) = default;
  StockSupplierSide& operator=(const StockSupplierSide&) = default;
  ~StockSupplierSide() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_stock_supplier_side(const StockSupplierSide& side);

// Whether a staff request has a live fulfilment is the requests domain's,
// which sits above this one and installs its side when its methods are
// gathered (requests_bindings). With none installed no request is fulfilled.
class StockRequestSide {
 public:
  virtual core::Result<bool> request_fulfilled(BooksContext& books,
                                               std::string_view request_id) const = 0;

 protected:
  StockRequestSide() = default;
  StockRequestSide(const StockRequestSide&) = default;
  StockRequestSide& operator=(const StockRequestSide&) = default;
  ~StockRequestSide() = default;
};
void install_stock_request_side(const StockRequestSide& side);

// What approved stock requests hold back of the item (at the location when
// one is given): per request line the largest reservation of the approved
// submission, counted while that submission stands, the request is neither
// cancelled nor fulfilled and the reservation's claim has not lost.
core::Result<double> stock_reserved_quantity(BooksContext& books, std::string_view item_id,
                                             const std::optional<std::string>& location_id);

// Sales' side of stock: takes back, inside the caller's write, what the
// invoice's sale moves took from stock: return moves dated `date` with `note`,
// and the average of each item corrected for the return. Answers the journal
// lines of their value without posting them, so the caller can net them with
// the cost of sales it takes back.
core::Result<std::vector<core::JournalLine>> return_invoice_sale_stock(BooksContext& books,
                                                                       std::string_view invoice_id,
                                                                       std::string_view date,
                                                                       std::string_view note);

// Rebuilds the item's on-hand quantity, average cost and cost_known from its
// effective movements in recording order, transfers aside, after device sync
// or a lost claim changed which movements count; nothing for a missing item.
core::Status recompute_item_cost(BooksContext& books, std::string_view item_id);

// Merges the lines by account and dims (memos and contacts dropped), leaves
// out those that come to nothing and posts the rest as one entry whose lines
// read "Item <source_ref>"; nothing when everything cancels.
core::Status post_merged_stock_entry(BooksContext& books, std::string_view date,
                                     std::string_view memo, std::string_view source_ref,
                                     std::span<const core::JournalLine> lines,
                                     core::EntrySource source);

// The two lines that move the cost of `quantity` of the sale, whose item no
// longer tracks quantity, from its counter account to stock adjustments.
core::Result<std::vector<core::JournalLine>> untracked_return_lines(BooksContext& books,
                                                                    const StockMove& sale,
                                                                    double quantity);

// The part of the sale's true-up (what later receipts booked to cost of sales
// for the units it sold below zero) that belongs to its units after the first
// `handled`, up to `handled + now`.
core::Result<core::Amount> sale_true_up_share(BooksContext& books, const StockMove& sale,
                                              double handled, double now);

// Appends to `lines` what moves `amount` from the item's cost of sales back
// into its value: a revaluation of the goods on hand where it changes their
// average, stock adjustments for the rest.
core::Status restock_true_up(BooksContext& books, std::string_view item_id, core::Amount amount,
                             std::string_view date, std::string_view note,
                             std::string_view invoice_id, std::vector<core::JournalLine>& lines);

// The invoice's sale moves of the item, oldest first.
core::Result<std::vector<StockMove>> invoice_sale_moves(BooksContext& books,
                                                        std::string_view invoice_id,
                                                        std::optional<std::string_view> item_id);

// What the cost of sales reads of one invoice line.
struct InvoiceStockLine {
  core::Dims dims;
  std::optional<std::string> item_id;
  double quantity = 0;
  bool confirm_oversell = false;
  std::optional<std::string> override_note;
  std::optional<core::Amount> unit_cost;
  // The batch the line is sold from, and why it goes before the first to
  // expire; none lets the recorder take the first to expire.
  std::optional<std::string> batch_id;
  std::optional<std::string> batch_note;
};

// Inside the issuing write: takes every line that sells a quantity-tracked
// item out of stock as a sale move dated `issue_date` (refusing an archived
// item, and an oversold line the business does not allow without its
// confirmation), and posts the cost of what was sold as one entry, kept as the
// invoice's cogs_entry_id; no entry when the lines net to nothing.
core::Status post_invoice_cogs(BooksContext& books, std::string_view invoice_id,
                               std::string_view number, std::string_view issue_date,
                               std::span<const InvoiceStockLine> lines);

// The lines selling `lines` would post for stock, writing nothing: per
// tracked line the cost of sale, the change of the stock value from what the
// lines before it left and any difference on stock adjustments.
core::Result<std::vector<core::JournalLine>> preview_invoice_stock_lines(
    BooksContext& books, std::span<const InvoiceStockLine> lines);

// Marks, inside the caller's write, the invoice's sale moves that carry no
// eTIMS state yet as due for reporting to KRA, once KRA signed the sale;
// moves already marked keep their mark.
core::Status mark_invoice_sale_moves_for_etims(BooksContext& books, std::string_view invoice_id);

// The location that only transfers move goods into and out of.
inline constexpr std::string_view kStockInTransitId = "stock-in-transit";
// The location a book without a default branch gets the first time goods need one.
inline constexpr std::string_view kDefaultStockLocationId = "stock-default-location";
inline constexpr std::string_view kUseTransferForTransit =
    "Use a transfer to move goods in transit";

// The dims with their branch as the stock location goods are received at:
// the in-transit branch refused (kUseTransferForTransit), each id checked
// against its kind and the branch held to the acting member's scope as every
// document's are (resolve_document_dimensions), else the book's default
// branch, else the default location, made inside the caller's write.
core::Result<core::Dims> stock_location_dims(BooksContext& books, core::Dims dims);

}  // namespace tavoro::db
