// recordStockMove.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/stock/adjust/adjustment_commands.hpp"
#include "db/stock/adjust/stock_adjustment.hpp"

namespace tavoro::db {
namespace {

// The unnamed text parameter is part of the signature the binding table expects. The movement is
// the method's first and only argument read.
core::Result<core::Json> record_stock_move_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const StockMoveInput input = TAVORO_TRY(read_stock_move_input(argument_at(args, 0)));
  const std::optional<StockMove> move = TAVORO_TRY(record_manual_stock_move(books, input));
  // Null is a success: the item keeps no quantity, or a count matched what was held.
  if (!move) return core::Json(nullptr);
  return serialize_stock_move(*move);
}

}  // namespace

BindingTable stock_adjustment_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"recordStockMove", record_stock_move_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
