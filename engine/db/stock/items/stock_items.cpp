#include <nlohmann/json.hpp>
#include <variant>

#include "core/actor.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/stock_rows.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kItemSelect =
    "SELECT s.*,(SELECT MAX(m.date) FROM stock_moves m WHERE m.item_id=s.id) AS last_move_date "
    "FROM stock_items s ";

// Holds belong to approved stock requests, which the book does not keep yet:
// nothing is reserved until they land.
core::Result<double> reserved_quantity(BooksContext&, std::string_view) {
  return 0.0;
}

core::Status fill_reserved(BooksContext& books, StockItem& item) {
  item.reserved = TAVORO_TRY(reserved_quantity(books, item.id));
  item.available = item.quantity - item.reserved;
  return {};
}

}  // namespace

core::Result<StockItem> read_stock_item_row(const BooksContext& books, const RowMap& row) {
  StockItem item;
  item.origin = TAVORO_TRY(row_string(row, "origin"));
  const std::string actor =
      core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  const std::string_view created_by = TAVORO_TRY(row_str(row, "created_by"));
  item.foreign = created_by != actor;
  if (!item.foreign) {
    const std::string_view updated_by = TAVORO_TRY(row_str(row, "updated_by"));
    item.foreign = updated_by != actor;
  }
  item.id = TAVORO_TRY(row_id(row, "id"));
  item.key = TAVORO_TRY(row_string(row, "key"));
  item.name = TAVORO_TRY(row_string(row, "name"));
  item.unit = TAVORO_TRY(row_string(row, "unit"));
  item.quantity = TAVORO_TRY(row_real(row, "quantity"));
  item.cost = TAVORO_TRY(row_amount(row, "cost"));
  item.value = TAVORO_TRY(core::line_amount(item.quantity, item.cost));
  item.cost_known = TAVORO_TRY(row_flag(row, "cost_known"));
  item.track_quantity = TAVORO_TRY(row_flag(row, "track_quantity"));
  item.tax_class = TAVORO_TRY(row_word<core::TaxClass>(row, "tax_class", core::kTaxClassWords));
  item.stock_account_id = TAVORO_TRY(row_optional_id(row, "stock_account_id"));
  item.cogs_account_id = TAVORO_TRY(row_optional_id(row, "cogs_account_id"));
  item.price = TAVORO_TRY(row_optional_amount(row, "price"));
  item.reorder_level = TAVORO_TRY(row_optional_real(row, "reorder_level"));
  item.archived = TAVORO_TRY(row_flag(row, "archived"));
  item.sku = TAVORO_TRY(row_text(row, "sku"));
  item.last_move_date = TAVORO_TRY(row_text(row, "last_move_date"));
  if (item.last_move_date && !core::parse_iso_date(*item.last_move_date)) {
    return std::unexpected(core::storage_error());
  }
  item.created_at = TAVORO_TRY(row_string(row, "created_at"));
  item.updated_at = TAVORO_TRY(row_string(row, "updated_at"));
  item.track_batches = TAVORO_TRY(row_flag(row, "track_batches"));
  item.plu = TAVORO_TRY(row_text(row, "plu"));
  item.reserved = 0;
  item.available = item.quantity;
  return item;
}

core::Result<StockItem> get_stock_item(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, std::string(kItemSelect) + "WHERE s.id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::invalid_input(kStockItemNotFound));
  StockItem item = TAVORO_TRY(read_stock_item_row(books, *row));
  TAVORO_TRY(fill_reserved(books, item));
  return item;
}

core::Result<std::vector<StockItem>> list_stock_items(BooksContext& books,
                                                      const StockItemOptions& options) {
  if (options.search) {
    TAVORO_TRY(core::check_text_length(options.search->size(), kStockSearchBytes));
  }
  std::vector<StockItem> items;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    StockItem item = TAVORO_TRY(read_stock_item_row(books, row));
    TAVORO_TRY(fill_reserved(books, item));
    items.push_back(std::move(item));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(
      books.connection,
      std::string(kItemSelect) +
          "WHERE (s.archived=0 OR ?1) AND (?2 IS NULL OR instr(lower(s.name),lower(?2))>0 OR "
          "instr(lower(COALESCE(s.sku,'')),lower(?2))>0 OR lower(COALESCE(s.plu,''))=lower(?2)) "
          "ORDER BY s.archived,s.name COLLATE NOCASE",
      {std::int64_t{options.archived.value_or(false) ? 1 : 0}, sql_optional_text(options.search)},
      add));
  return items;
}

core::Result<core::TaxClass> etims_tax_class_for_key(BooksContext& books, std::string_view key) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT tax_type FROM etims_items WHERE key=?", {std::string(key)}));
  if (const auto* letter = std::get_if<std::string>(&found)) {
    if (*letter == "A") return core::TaxClass::Exempt;
    if (*letter == "B") return core::TaxClass::Standard;
    if (*letter == "C") return core::TaxClass::ZeroRated;
    if (*letter == "D") return core::TaxClass::NonVat;
    if (*letter == "E") return core::TaxClass::Reduced;
  }
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  return profile.vat_registered ? core::TaxClass::Standard : core::TaxClass::NonVat;
}

core::Json serialize_stock_item(const StockItem& item) {
  core::Json out = core::Json::object();
  out["origin"] = item.origin;
  out["foreign"] = item.foreign;
  out["id"] = item.id;
  out["key"] = item.key;
  out["name"] = item.name;
  out["unit"] = item.unit;
  out["quantity"] = item.quantity;
  out["reserved"] = item.reserved;
  out["available"] = item.available;
  out["cost"] = item.cost;
  out["value"] = item.value;
  out["costKnown"] = item.cost_known;
  out["trackQuantity"] = item.track_quantity;
  out["taxClass"] = std::string(core::enum_word(core::kTaxClassWords, item.tax_class));
  out["stockAccountId"] = text_or_null(item.stock_account_id);
  out["cogsAccountId"] = text_or_null(item.cogs_account_id);
  out["price"] = item.price ? core::Json(*item.price) : core::Json(nullptr);
  out["reorderLevel"] = item.reorder_level ? core::Json(*item.reorder_level) : core::Json(nullptr);
  out["archived"] = item.archived;
  out["sku"] = text_or_null(item.sku);
  out["lastMoveDate"] = text_or_null(item.last_move_date);
  out["createdAt"] = item.created_at;
  out["updatedAt"] = item.updated_at;
  out["trackBatches"] = item.track_batches;
  out["plu"] = text_or_null(item.plu);
  return out;
}

core::Result<bool> invoice_has_sale_moves(BooksContext& books, std::string_view invoice_id,
                                          std::string_view item_id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT EXISTS(SELECT 1 FROM stock_moves WHERE invoice_id=? AND item_id=? AND "
                   "kind='sale') AS found",
                   {std::string(invoice_id), std::string(item_id)}));
  const auto* yes = std::get_if<std::int64_t>(&found);
  if (!yes) return std::unexpected(core::storage_error());
  return *yes != 0;
}

core::Result<std::optional<std::string>> stock_item_id_by_key(BooksContext& books,
                                                              std::string_view key) {
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection, "SELECT id FROM stock_items WHERE key=? AND archived=0 ORDER BY id LIMIT 1",
      {std::string(key)}));
  if (std::holds_alternative<std::monostate>(found)) return std::nullopt;
  const auto* id = std::get_if<std::string>(&found);
  if (!id) return std::unexpected(core::storage_error());
  return *id;
}

core::Result<bool> stock_item_unarchived(BooksContext& books, std::string_view id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection,
                   "SELECT EXISTS(SELECT 1 FROM stock_items WHERE id=? AND archived=0) AS found",
                   {std::string(id)}));
  const auto* yes = std::get_if<std::int64_t>(&found);
  if (!yes) return std::unexpected(core::storage_error());
  return *yes != 0;
}

}  // namespace tavoro::db
