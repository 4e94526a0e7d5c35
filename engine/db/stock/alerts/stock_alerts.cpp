// stockAlerts: the glance query with its location check and limit, and the
// row reader that counts, values and keeps the most urgent items.
#include "db/stock/alerts/stock_alerts.hpp"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/stock/moves/stock_move_rows.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// Used only when no limit is given. An explicit 0 is kept as 0 and returns the totals without any
// items.
constexpr std::size_t kDefaultStockAlerts = 5;
// The words stand in the order of the StockAlertState enumerators; reordering either one alone
// would send the wrong word for a state.
constexpr std::array<std::string_view, 3> kStockAlertStateWords = {"oversold", "out", "low"};

struct StockAlertsQuery {
  std::optional<std::string> location_id;
  std::optional<std::uint64_t> limit;
};

constexpr auto record_fields(core::RecordTag<StockAlertsQuery>) {
  using R = StockAlertsQuery;
  // The order matters to callers, because the query may also be sent as an array: [null, 100]
  // means every location with a limit of 100.
  return core::list_fields(core::member<&R::location_id, core::as_text>("locationId"),
                           core::member<&R::limit, core::as_int<std::uint64_t>>("limit"));
}

// The urgency class of each row's on-hand quantity orders the rows, so the
// items kept under the limit are the most urgent ones.
std::string glance_sql() {
  // Without a location the item's stored quantity is used; with one, its effective movements there
  // are summed, and an item that never moved there counts as 0. Rounding to three decimals removes
  // the small residue of adding fractions, which would otherwise make an empty shelf miss the test
  // for exactly 0. The CASE that sorts the rows repeats the tests in stock_glance_row, so the two
  // must change together. Name and id settle ties, which keeps the order stable between calls.
  return "SELECT id,name,cost,reorder_level,on_hand FROM (SELECT s.id,s.name,s.cost,"
         "s.reorder_level,CASE WHEN ?1 IS NULL THEN s.quantity ELSE (SELECT ROUND(COALESCE(" +
         std::string(kSignedMoveQuantity) +
         ",0),3) FROM stock_moves m WHERE m.item_id=s.id AND m.location_id=?1 AND " +
         std::string(kEffectiveMoveCondition) +
         ") END AS on_hand FROM stock_items s WHERE s.archived=0 AND s.track_quantity=1) "
         "ORDER BY CASE WHEN on_hand<0 THEN 0 WHEN on_hand=0 THEN 1 WHEN reorder_level IS NOT "
         "NULL AND on_hand<=reorder_level THEN 2 ELSE 3 END,on_hand,name COLLATE NOCASE,id";
}

core::Result<double> finite_real(const RowMap& row, std::string_view column) {
  const double value = TAVORO_TRY(row_real(row, column));
  // A NaN would fail every comparison made by the caller and pass for an item with plenty of
  // stock, so the glance fails instead.
  if (!std::isfinite(value)) return std::unexpected(core::storage_error());
  return value;
}

// One glance row: counted and valued whatever its state, kept while there is room.
core::Status stock_glance_row(const RowMap& row, std::size_t limit, StockAlerts& alerts) {
  const double on_hand = TAVORO_TRY(finite_real(row, "on_hand"));
  // A null level is valid and means the item can be out or oversold but never low, so the finite
  // check applies only when a level is set.
  std::optional<double> reorder_level = TAVORO_TRY(row_optional_real(row, "reorder_level"));
  if (reorder_level && !std::isfinite(*reorder_level)) {
    return std::unexpected(core::storage_error());
  }
  const core::Amount cost = TAVORO_TRY(row_amount(row, "cost"));
  const core::Amount value = TAVORO_TRY(core::line_amount(on_hand, cost));
  // Counting and valuing come before any return for state or room, so the totals cover every row
  // even with a limit of 0. Oversold stock lowers the value: 2, 2, 2.5, 0 and -3 units at 100 give
  // 350.
  alerts.item_count += 1;
  alerts.value = TAVORO_TRY(core::add_amounts(alerts.value, value));
  // Starting from Out lets the branch for exactly zero only count. That branch is tested before
  // the reorder level, so an item with none left and a level of 5 is out, not low. Holding exactly
  // the reorder level is low.
  StockAlertState state = StockAlertState::Out;
  if (on_hand < 0) {
    state = StockAlertState::Oversold;
    alerts.oversold += 1;
  } else if (on_hand == 0) {
    alerts.out += 1;
  } else if (reorder_level && on_hand <= *reorder_level) {
    state = StockAlertState::Low;
    alerts.low += 1;
  } else {
    return {};
  }
  // Rows arrive most urgent first, so those dropped once the list is full are the least urgent.
  // This returns success so that the remaining rows are still counted.
  if (alerts.items.size() >= limit) return {};
  StockAlertItem item;
  item.item_id = TAVORO_TRY(row_string(row, "id"));
  item.name = TAVORO_TRY(row_string(row, "name"));
  item.on_hand = on_hand;
  item.reorder_level = reorder_level;
  item.state = state;
  alerts.items.push_back(std::move(item));
  return {};
}

core::Json serialize_stock_alerts(const StockAlerts& alerts) {
  core::Json items = core::Json::array();
  for (const StockAlertItem& item : alerts.items) {
    core::Json json = core::Json::object();
    json["itemId"] = item.item_id;
    json["name"] = item.name;
    json["onHand"] = item.on_hand;
    // The key is always present, with null for an item that has no reorder level.
    json["reorderLevel"] = item.reorder_level ? core::Json(*item.reorder_level) : core::Json();
    json["state"] = std::string(core::enum_word(kStockAlertStateWords, item.state));
    items.push_back(std::move(json));
  }
  core::Json out = core::Json::object();
  out["itemCount"] = alerts.item_count;
  out["oversold"] = alerts.oversold;
  out["low"] = alerts.low;
  out["out"] = alerts.out;
  out["value"] = alerts.value;
  out["items"] = std::move(items);
  return out;
}

core::Result<core::Json> stock_alerts_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  StockAlertsQuery query;
  if (!argument.is_null()) {
    query = TAVORO_TRY(core::read_checked_record<StockAlertsQuery>(argument));
  }
  const std::uint64_t limit = query.limit.value_or(kDefaultStockAlerts);
  // The limit is checked before the location, so a query wrong in both is told about the limit and
  // no lookup is run. It is also compared at its full 64 bits, before the cast to size_t below.
  if (limit > kMostStockAlerts) {
    return std::unexpected(core::invalid_input("Choose at most 100 stock alerts"));
  }
  if (query.location_id) {
    // The dimensions table holds departments as well as branches, so the kind is part of the
    // lookup: the id of a department is refused like an unknown one.
    const std::optional<RowMap> branch = TAVORO_TRY(
        query_first_row(books.connection, "SELECT id FROM dimensions WHERE id=? AND kind='branch'",
                        {*query.location_id}));
    if (!branch) return std::unexpected(core::invalid_input("Stock location not found"));
  }
  const StockAlerts alerts =
      TAVORO_TRY(build_stock_alerts(books, query.location_id, static_cast<std::size_t>(limit)));
  return serialize_stock_alerts(alerts);
}

}  // namespace

core::Result<StockAlerts> build_stock_alerts(BooksContext& books,
                                             const std::optional<std::string>& location_id,
                                             std::size_t limit) {
  StockAlerts alerts;
  // The reader asks for the next row even when the list is full, because the counts and the value
  // need them all. An error in one row ends the glance with that error, and no partial totals are
  // returned.
  const auto read = [&](RowMap&& row) -> core::Result<RowFlow> {
    TAVORO_TRY(stock_glance_row(row, limit, alerts));
    return RowFlow::Continue;
  };
  // The location is bound as ?1, and a missing one as NULL, which is what selects the stored
  // quantity in the query.
  TAVORO_TRY(
      query_each_row(books.connection, glance_sql(), {sql_optional_text(location_id)}, read));
  return alerts;
}

BindingTable stock_alert_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"stockAlerts", stock_alerts_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
