/*
 * Splits each tracked item's stock over the locations and gives it as JSON or CSV.
 * list_location_stock builds all rows of an item first, because their values must add up to the
 * item's book value, and applies the location and low-stock filters afterwards. Reserved goods
 * come from stock_reserved_quantity and lower what is available, not what is on hand. The CSV
 * writer takes the finished rows and works out no stock figures of its own. The last function
 * checks an item and a location and then reads a single quantity.
 */
#include "db/stock/locations/location_stock.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/csv_cell.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/stock/items/stock_item_reads.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<LocationStockQuery>) {
  using R = LocationStockQuery;
  // A query given as an array is read by position, so the order of these members is part of the
  // interface.
  return core::list_fields(core::member<&R::item_id, core::as_identifier>("itemId"),
                           core::member<&R::location_id, core::as_identifier>("locationId"),
                           core::member<&R::low_only, core::as_bool>("lowOnly"),
                           core::member<&R::item_ids, core::as_text_list>("itemIds"));
}

namespace {

// Always passes a location, since leaving it out would count the reservations of every location in
// each row.
core::Result<double> reserved_at_location(BooksContext& books, std::string_view item_id,
                                          std::string_view location_id) {
  return stock_reserved_quantity(books, item_id, std::string(location_id));
}

// The item's rows at every location, before the filters.
core::Result<std::vector<LocationStock>> location_item_rows(BooksContext& books,
                                                            const StockItem& item,
                                                            std::span<const Dimension> locations) {
  std::vector<LocationStock> rows;
  for (const Dimension& location : locations) {
    // The far-off date stands for "no end date", so movements dated in the future count as well.
    const double on_hand =
        TAVORO_TRY(quantity_at_location(books, item.id, location.id, "9999-12-31"));
    // An archived location is listed only while it still has a quantity, be it above or below
    // zero. An open one gets a row even at 0.
    if (on_hand == 0 && location.archived) continue;
    LocationStock row;
    row.item_id = item.id;
    row.item_name = item.name;
    row.location_id = location.id;
    row.location_name = location.name;
    row.on_hand = on_hand;
    row.reserved = TAVORO_TRY(reserved_at_location(books, item.id, location.id));
    row.in_transit = location.id == kStockInTransitId;
    // Goods on the way can't be promised or reordered at this location, so they show as on hand
    // but never as available or low.
    if (row.in_transit) {
      row.available = 0;
      row.low_stock = false;
    } else {
      row.available = on_hand - row.reserved;
      // Reaching the level is already low: with 8 on hand, 3 reserved and a level of 5, available
      // is 5 and the row is low. Without a level it never is.
      row.low_stock = item.reorder_level && *item.reorder_level >= row.available;
    }
    row.average_cost = item.cost;
    row.value = TAVORO_TRY(core::line_amount(on_hand, item.cost));
    row.reorder_level = item.reorder_level;
    if (on_hand < 0) row.warnings.emplace_back(kBelowZeroHere);
    rows.push_back(std::move(row));
  }
  // The code below takes rows[0] as its first candidate and needs at least one row.
  if (rows.empty()) return rows;
  core::Amount sum = 0;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    sum = TAVORO_TRY(core::add_amounts(sum, rows[i].value));
    const double size = std::fabs(rows[i].on_hand);
    const double held = std::fabs(rows[largest].on_hand);
    // Picks the row with the largest quantity, ignoring the sign, so -5 outweighs 3. On a tie the
    // greater location id wins, which keeps the choice independent of the order of locations.
    if (size > held || (size == held && rows[i].location_id > rows[largest].location_id)) {
      largest = i;
    }
  }
  // Quantity times a whole average cost rarely adds up to the item's value. For 3 pieces worth 100
  // at cost 33, locations with 2 and 1 get 66 and 33, a sum of 99; the remaining 1 goes to the
  // larger, giving 67 and 33.
  const core::Amount remainder = TAVORO_TRY(core::add_amounts(item.value, -sum));
  rows[largest].value = TAVORO_TRY(core::add_amounts(rows[largest].value, remainder));
  return rows;
}

core::Json text_list(const std::vector<std::string>& texts) {
  core::Json out = core::Json::array();
  for (const std::string& text : texts) out.push_back(text);
  return out;
}

}  // namespace

core::Result<LocationStockQuery> read_location_stock_query(const core::Json& argument) {
  // A null argument asks for everything; any other value must pass the record check.
  if (argument.is_null()) return LocationStockQuery{};
  return core::read_checked_record<LocationStockQuery>(argument);
}

core::Result<std::vector<LocationStock>> list_location_stock(BooksContext& books,
                                                             const LocationStockQuery& query) {
  const std::vector<Dimension> locations =
      TAVORO_TRY(list_dimensions(books, DimensionKind::Branch, std::nullopt));
  StockItemOptions every;
  every.archived = true;
  // item_ids narrows the read itself, while item_id is applied in the loop below. With both given,
  // an item has to match both.
  every.ids = query.item_ids;
  const std::vector<StockItem> items = TAVORO_TRY(list_stock_items(books, every));
  std::vector<LocationStock> out;
  for (const StockItem& item : items) {
    if (!item.track_quantity) continue;
    if (query.item_id && item.id != *query.item_id) continue;
    // Rows for all locations are needed even when one is asked for, or the remainder would land on
    // a different row and a value would change with the filter.
    std::vector<LocationStock> rows = TAVORO_TRY(location_item_rows(books, item, locations));
    for (LocationStock& row : rows) {
      if (query.location_id && row.location_id != *query.location_id) continue;
      if (query.low_only.value_or(false) && !row.low_stock) continue;
      out.push_back(std::move(row));
    }
  }
  return out;
}

core::Json serialize_location_stock(const LocationStock& row) {
  core::Json out = core::Json::object();
  out["itemId"] = row.item_id;
  out["itemName"] = row.item_name;
  out["locationId"] = row.location_id;
  out["locationName"] = row.location_name;
  out["inTransit"] = row.in_transit;
  out["onHand"] = row.on_hand;
  out["reserved"] = row.reserved;
  out["available"] = row.available;
  out["averageCost"] = row.average_cost;
  out["value"] = row.value;
  out["reorderLevel"] = row.reorder_level ? core::Json(*row.reorder_level) : core::Json(nullptr);
  out["lowStock"] = row.low_stock;
  out["warnings"] = text_list(row.warnings);
  return out;
}

// Fails with a storage error when the number has no decimal text, which then fails the whole
// export.
core::Result<std::string> csv_quantity(double quantity) {
  // Minus zero would read back as "-0", which no quantity means.
  if (quantity == 0) return std::string("0");
  std::optional<std::string> text = core::shortest_decimal_text(quantity);
  if (!text) return std::unexpected(core::storage_error());
  return std::move(*text);
}

// Quotes every cell, so commas and line breaks inside a name stay within it. The length limit
// applies to the raw cell, before quotes are doubled.
core::Result<std::string> write_csv_record(std::span<const std::string> cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    TAVORO_TRY(core::check_text_length(cell.size(), core::kMaxCsvCellBytes));
    if (i > 0) out += ',';
    out += '"';
    // Spreadsheets may run a cell that starts with one of these characters as a formula. An
    // apostrophe in front turns "=1+2" into text, while plain numbers such as -3 are left alone so
    // that they stay numbers.
    const bool formula =
        !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
    if (formula && !core::is_plain_csv_number(cell)) out += '\'';
    for (const char c : cell) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
  return out;
}

core::Result<std::string> location_stock_csv(std::span<const LocationStock> rows) {
  std::string out = std::string(kLocationStockCsvHeader) + "\r\n";
  for (const LocationStock& row : rows) {
    const std::string on_hand = TAVORO_TRY(csv_quantity(row.on_hand));
    const std::string reserved = TAVORO_TRY(csv_quantity(row.reserved));
    const std::string available = TAVORO_TRY(csv_quantity(row.available));
    // The order must match the columns of kLocationStockCsvHeader. Reorder level and warnings
    // appear only in the JSON form. Cost and value are written as whole minor units, without a
    // decimal point.
    const std::vector<std::string> cells = {row.item_id,
                                            row.item_name,
                                            row.location_id,
                                            row.location_name,
                                            on_hand,
                                            reserved,
                                            available,
                                            row.in_transit ? "true" : "false",
                                            std::to_string(row.average_cost),
                                            std::to_string(row.value),
                                            row.low_stock ? "true" : "false"};
    const std::string record = TAVORO_TRY(write_csv_record(cells));
    out += record;
  }
  return out;
}

// Checks the item first, then the location as a branch dimension, so an unknown id gives an error
// rather than a quantity of 0.
core::Result<double> check_stock_item_dims(BooksContext& books, std::string_view item_id,
                                           std::string_view location_id, std::string_view date) {
  TAVORO_TRY(get_stock_item(books, item_id));
  core::Dims dims;
  dims.branch = std::string(location_id);
  TAVORO_TRY(check_dimension_ids(books, dims));
  return quantity_at_location(books, item_id, location_id, date);
}

}  // namespace tavoro::db
