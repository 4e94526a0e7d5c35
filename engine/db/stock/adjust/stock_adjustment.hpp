// A movement recorded by hand: goods bought, imported, brought back or
// returned, thrown away, counted, or revalued. The checks, then one priced
// movement through the recorder; counts are kept whether or not they moved
// anything.
#pragma once

#include <optional>
#include <string>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

enum class StockMoveInputKind : std::uint8_t {
  Purchase,
  Import,
  ReturnIn,
  ReturnOut,
  Discard,
  Count,
  Revalue,
};
inline constexpr std::array<std::string_view, 7> kStockMoveInputKindWords = {
    "purchase", "import", "return_in", "return_out", "discard", "count", "revalue"};

// The VAT carried by the cost of bought stock.
struct VatIncluded {
  core::TaxClass tax_class = core::TaxClass::Standard;
  std::optional<std::int32_t> rate_bps;
  std::optional<core::Amount> vat;
  std::optional<std::string> override_reason;
};

struct StockMoveInput {
  std::optional<std::string> location_id;
  core::Dims dims;
  std::string item_id;
  std::string date;
  StockMoveInputKind kind = StockMoveInputKind::Purchase;
  double quantity = 0;
  std::optional<core::Amount> unit_cost;
  std::optional<bool> cost_includes_vat;
  std::optional<std::string> paid_from_account_id;
  std::optional<std::string> supplier;
  std::optional<std::string> contact_id;
  std::optional<bool> confirm_oversell;
  std::optional<std::string> note;
  std::optional<bool> etims;
  std::optional<VatIncluded> vat;
  std::optional<std::string> batch_no;
  std::optional<std::string> expiry_date;
  std::optional<std::string> batch_id;
  std::optional<std::string> batch_note;
};

// The input check, then the record (an object, or an array of the 19 values in
// order); a malformed argument is INVALID_INPUT kCheckFields.
core::Result<StockMoveInput> read_stock_move_input(const core::Json& argument);

// The checks and the recording, in the caller's write, without the approval
// gate. None when nothing was recorded: the item does not track quantity, or a
// count matched what was on hand.
core::Result<std::optional<StockMove>> record_stock_adjustment(BooksContext& books,
                                                               const StockMoveInput& input);

// record_stock_adjustment in a write of its own (nested in the caller's), with
// the stock_adjustment approval gate for counts, revaluations and discards
// that name no paying account.
core::Result<std::optional<StockMove>> record_manual_stock_move(BooksContext& books,
                                                                const StockMoveInput& input);

// What an approval policy weighs an adjustment by: a revaluation's change of
// value on what is held, else the movement's quantity at its unit cost.
core::Result<core::Amount> stock_adjustment_amount(const StockMove& move, const StockItem& before);

}  // namespace tavoro::db
