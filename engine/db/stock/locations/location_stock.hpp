// Stock by location: the signed sum of an item's effective movements at each
// branch, the in-transit location shown only while goods are on the road, and
// each item's rows made to add up to the item's value. Also the quantity of one
// item at one location, the CSV of the report, and the record CSV cell rule the
// stock exports share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBelowZeroHere = "Stock is below zero at this location";
inline constexpr std::string_view kLocationStockCsvHeader =
    "item_id,item,location_id,location,on_hand,reserved,available,in_transit,"
    "average_cost_minor,value_minor,low_stock";

struct LocationStockQuery {
  std::optional<std::string> item_id;
  std::optional<std::string> location_id;
  std::optional<bool> low_only;
  // The rows of these items alone, each item found by its key: what a change
  // names.
  std::optional<std::vector<std::string>> item_ids = std::nullopt;
};

struct LocationStock {
  std::string item_id;
  std::string item_name;
  std::string location_id;
  std::string location_name;
  bool in_transit = false;
  double on_hand = 0;
  double reserved = 0;
  double available = 0;
  core::Amount average_cost = 0;
  core::Amount value = 0;
  std::optional<double> reorder_level;
  bool low_stock = false;
  std::vector<std::string> warnings;
};

// The query after the input check: null (every default), an object or an array
// of the three members; an unknown member, like any other misreading, is
// INVALID_INPUT kCheckFields.
core::Result<LocationStockQuery> read_location_stock_query(const core::Json& argument);

// Every tracked item (archived ones too) at every branch, items in list order
// and locations by code then id; the value remainder goes to the row with the
// largest absolute quantity (the greatest location id among equals) before the
// filters apply.
core::Result<std::vector<LocationStock>> list_location_stock(BooksContext& books,
                                                             const LocationStockQuery& query);

core::Json serialize_location_stock(const LocationStock& row);

// The header line and one record per row, every line ended by CR LF.
core::Result<std::string> location_stock_csv(std::span<const LocationStock> rows);

// The item's quantity at the location dated on or before `date`: the item must
// exist and the location be a branch dimension.
core::Result<double> check_stock_item_dims(BooksContext& books, std::string_view item_id,
                                           std::string_view location_id, std::string_view date);

// One CSV record: every cell quoted, inner quotes doubled, a cell that starts
// as a formula would (= + - @ tab CR) guarded by an apostrophe unless it reads
// as a plain number, and the record ended by CR LF.
core::Result<std::string> write_csv_record(std::span<const std::string> cells);

// A quantity as its shortest decimal, no exponent and no trailing zero.
core::Result<std::string> csv_quantity(double quantity);

}  // namespace tavoro::db
