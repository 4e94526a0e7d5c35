// stockItems, saveStockItem, stockTracked and importStockItems.
#include <nlohmann/json.hpp>
#include <variant>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/stock/items/import_stock_items.hpp"
#include "db/stock/items/item_commands.hpp"
#include "db/stock/items/save_stock_item.hpp"
#include "db/stock/items/stock_item_reads.hpp"

namespace tavoro::db {

// The checked read in listed_stock_items works from this table, so an option that is to be read
// from the argument needs its member and key here.
constexpr auto record_fields(core::RecordTag<StockItemOptions>) {
  using R = StockItemOptions;
  return core::fields(core::member<&R::archived, core::as_bool>("archived"),
                      core::member<&R::search, core::as_text>("search"),
                      core::member<&R::ids, core::as_text_list>("ids"));
}

namespace {

// Both forms of the stockItems reply go through here, so they read the options alike and list the
// same items in the same order.
core::Result<std::vector<StockItem>> listed_stock_items(BooksContext& books,
                                                        std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  StockItemOptions options;
  // A null argument skips the record read and leaves the options as constructed; a malformed one
  // ends the call before the list is read.
  if (!argument.is_null()) {
    options = TAVORO_TRY(core::read_checked_record<StockItemOptions>(argument));
  }
  return list_stock_items(books, options);
}

core::Result<core::Json> stock_items_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  std::vector<StockItem> items = TAVORO_TRY(listed_stock_items(books, args));
  core::Json out = core::Json::array();
  out.get_ref<core::Json::array_t&>().reserve(items.size());
  // Each item is moved from because the vector is local and not read again.
  for (StockItem& item : items) out.push_back(serialize_stock_item(std::move(item)));
  return out;
}

// About 470 bytes an item: the list's text is reserved once.
constexpr std::size_t kStockItemTextBytes = 512;

// Writes the list straight to text, with no Json tree in between. It answers the same method as
// stock_items_body, so a change to what one reply holds belongs in the other as well.
core::Result<core::WrittenJson> stock_items_text(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::vector<StockItem> items = TAVORO_TRY(listed_stock_items(books, args));
  core::CompactJsonWriter out;
  // The two extra bytes are the array's brackets: 10 items reserve 10 * 512 + 2 = 5122 bytes.
  out.reserve(items.size() * kStockItemTextBytes + 2);
  out.begin_array();
  for (const StockItem& item : items) write_stock_item(out, item);
  out.end_array();
  return std::move(out).finish();
}

// The argument is read in full before save_stock_item is called, so a malformed one is refused
// without opening a write transaction.
core::Result<core::Json> save_stock_item_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const StockItemInput input = TAVORO_TRY(read_stock_item_input(argument_at(args, 0)));
  const StockItem item = TAVORO_TRY(save_stock_item(books, input));
  return serialize_stock_item(item);
}

// Only whether a row came back matters, so the query stops at the first match. Archived items do
// not count: a book whose tracked items are all archived answers false.
core::Result<core::Json> stock_tracked_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json>) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection,
                      "SELECT 1 AS found FROM stock_items WHERE track_quantity=1 AND archived=0 "
                      "LIMIT 1"));
  return core::Json(row.has_value());
}

core::Result<core::Json> import_stock_items_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const StockImportInput input = TAVORO_TRY(read_stock_import_input(argument_at(args, 0)));
  const StockImportResult result = TAVORO_TRY(import_stock_items(books, input));
  return serialize_stock_import_result(result);
}

}  // namespace

BindingTable stock_item_bindings() {
  // Static storage keeps the entries valid after the function returns. Only stockItems has a
  // second, text handler.
  static constexpr MethodBinding kBindings[] = {
      // The item list is the stock page's first read, about 5 MB on a large
      // book, and sent as text. Its replies are stock items alone: no member
      // "data", where the head's redaction looks for an employee record.
      {"stockItems", stock_items_body, stock_items_text},
      {"saveStockItem", save_stock_item_body},
      {"stockTracked", stock_tracked_body},
      {"importStockItems", import_stock_items_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
