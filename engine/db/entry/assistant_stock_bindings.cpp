/*
 * Binds two assistant method names to adapters that pass the books and the arguments on to the
 * stock transfer code, adding the engine calls that assistant_planner_calls() supplies.
 */
#include "db/entry/assistant_stock_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/ai/stock_transfer.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

// The unnamed string_view fills the signature that kBindings stores; the body has no use for it.
core::Result<core::Json> transfer_stock_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  return ai_transfer_stock(books, assistant_planner_calls(), args);
}

core::Result<core::Json> undo_transfer_event_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  return ai_undo_stock_transfer_event(books, assistant_planner_calls(), args);
}

}  // namespace

std::span<const BindingTable> assistant_stock_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"aiTransferStock", transfer_stock_body},
      {"aiUndoStockTransferEvent", undo_transfer_event_body}};
  // Static, because the returned span points at this array after the call ends.
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
