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

// The StockItem record in its JSON form.
core::Json serialize_stock_item(const StockItem& item);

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

// A supplier of stock bought by hand, as the purchases domain finds or makes it.
struct StockSupplier {
  std::string id;
  std::string name;
};

// Finding or making the supplier of stock recorded by hand is the purchases
// domain's, which sits above this one. It installs its side once per process
// when its methods are gathered (purchases_bindings), before any call is served.
class StockSupplierSide {
 public:
  // The contact of `contact_id`, else the oldest contact of the name, else a
  // new supplier of that name; none when neither is given.
  virtual core::Result<std::optional<StockSupplier>> find_or_create_supplier(
      BooksContext& books, const std::optional<std::string>& contact_id,
      const std::optional<std::string>& name) const = 0;

 protected:
  StockSupplierSide() = default;
  StockSupplierSide(const StockSupplierSide&) = default;
  StockSupplierSide& operator=(const StockSupplierSide&) = default;
  ~StockSupplierSide() = default;
};

// Kept for the life of the process; a later install replaces it.
void install_stock_supplier_side(const StockSupplierSide& side);

// Sales' side of stock: takes back, inside the caller's write, what the
// invoice's sale moves took from stock: return moves dated `date` with `note`,
// and the average of each item corrected for the return. Answers the journal
// lines of their value without posting them, so the caller can net them with
// the cost of sales it takes back.
core::Result<std::vector<core::JournalLine>> return_invoice_sale_stock(BooksContext& books,
                                                                       std::string_view invoice_id,
                                                                       std::string_view date,
                                                                       std::string_view note);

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
