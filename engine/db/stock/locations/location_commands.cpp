// stockLocations, stockByLocation, stockLocationsCsv, stockQuantityAtLocation,
// recordLocationDocument and getLocationDocument.
#include "db/stock/locations/location_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/books/dimensions/dimension_store.hpp"
#include "db/stock/locations/location_documents.hpp"
#include "db/stock/locations/location_stock.hpp"

namespace tavoro::db {
namespace {

// Takes no arguments. It uses the same unfiltered Branch listing that list_location_stock walks,
// so the locations offered here are the ones stock rows are built from.
core::Result<core::Json> stock_locations_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json>) {
  const std::vector<Dimension> locations =
      TAVORO_TRY(list_dimensions(books, DimensionKind::Branch, std::nullopt));
  core::Json out = core::Json::array();
  for (const Dimension& location : locations) out.push_back(serialize_dimension(location));
  return out;
}

// A null argument means no filter at all. The filtering is done inside list_location_stock, and
// the rows keep the order it returns.
core::Result<core::Json> stock_by_location_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const LocationStockQuery query = TAVORO_TRY(read_location_stock_query(argument_at(args, 0)));
  const std::vector<LocationStock> rows = TAVORO_TRY(list_location_stock(books, query));
  core::Json out = core::Json::array();
  for (const LocationStock& row : rows) out.push_back(serialize_location_stock(row));
  return out;
}

core::Result<core::Json> stock_locations_csv_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  // Read and listed exactly as in stockByLocation, so one query gives the same rows in both. A
  // change to the filters belongs in the shared functions, or the screen and the export drift
  // apart.
  const LocationStockQuery query = TAVORO_TRY(read_location_stock_query(argument_at(args, 0)));
  const std::vector<LocationStock> rows = TAVORO_TRY(list_location_stock(books, query));
  const std::string text = TAVORO_TRY(location_stock_csv(rows));
  // The whole CSV goes back as one JSON string, line ends included.
  return core::Json(text);
}

// The arguments are item, location and date, by position. They are read in that order, so the
// first bad one decides the error, and no query runs until all three have been read.
core::Result<core::Json> stock_quantity_at_location_body(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const std::string item_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string location_id = TAVORO_TRY(parse_id_arg(argument_at(args, 1)));
  const std::string date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 2)));
  // Despite its name the check also returns the quantity, once the item and the location have
  // passed. The number can be negative, as when 3 are issued from a location that held none.
  const double quantity = TAVORO_TRY(check_stock_item_dims(books, item_id, location_id, date));
  return core::Json(quantity);
}

// The input is read in full before record_location_document opens its write, so a malformed
// argument is refused without touching the books.
core::Result<core::Json> record_location_document_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const LocationDocumentInput input =
      TAVORO_TRY(read_location_document_input(argument_at(args, 0)));
  const LocationDocumentResult result = TAVORO_TRY(record_location_document(books, input));
  return serialize_location_document(result);
}

// Gives the same JSON shape as recordLocationDocument, so a caller can compare a later read with
// the answer it got when recording.
core::Result<core::Json> get_location_document_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const LocationDocumentResult result = TAVORO_TRY(get_location_document(books, id));
  return serialize_location_document(result);
}

}  // namespace

BindingTable stock_location_bindings() {
  // Static storage keeps the array alive after the function returns, which a table that merely
  // refers to it relies on.
  static constexpr MethodBinding kBindings[] = {
      {"stockLocations", stock_locations_body},
      {"stockByLocation", stock_by_location_body},
      {"stockLocationsCsv", stock_locations_csv_body},
      {"stockQuantityAtLocation", stock_quantity_at_location_body},
      {"recordLocationDocument", record_location_document_body},
      {"getLocationDocument", get_location_document_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
