#include "db/ai/find_page.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/result.hpp"
#include "db/ai/page_cursor.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kOtherRead =
    "Keep the list and sort the cursor was given for, or read again from the first page.";
constexpr std::string_view kById = "d.id";
// Every find's cursor is sealed for the find: the list and sort it was given
// for are its parts, so that a cursor of another list is told apart.
constexpr std::string_view kFindRead = "books_find";

// A stored value as the cursor carried it: what the store gave, by its type.
std::optional<SqlValue> cursor_value(const core::Json& value) {
  if (value.is_null()) return SqlValue{};
  if (value.is_string()) return SqlValue{value.get<std::string>()};
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) return std::nullopt;
  if (value.is_number_integer()) return SqlValue{value.get<std::int64_t>()};
  if (value.is_number_float()) return SqlValue{value.get<double>()};
  return std::nullopt;
}

// The rows after (value, id) in the order: later by the sort column, or alike
// in it and after by id. SQLite puts a missing value before every other when
// ascending and after them when descending, so a row without one is after
// every row with one, going down, and before them going up. Going up, the
// column's own bound comes first, so an index on it starts the read there.
FindAfter rows_after(const FindOrder& order, SqlValue value, SqlValue id) {
  const std::string& column = order.column;
  if (column == kById) return {order.descending ? "d.id<?" : "d.id>?", {std::move(id)}};
  // The column's own parameters go before each value it is compared with.
  std::vector<SqlValue> params;
  const auto column_then = [&](std::optional<SqlValue> compared) {
    params.insert(params.end(), order.column_params.begin(), order.column_params.end());
    if (compared) params.push_back(std::move(*compared));
  };
  const bool missing = std::holds_alternative<std::monostate>(value);
  if (missing) {
    column_then(std::nullopt);
    params.push_back(std::move(id));
    return {order.descending ? "(" + column + " IS NULL AND d.id>?)"
                             : "(" + column + " IS NOT NULL OR d.id>?)",
            std::move(params)};
  }
  std::string clause;
  if (order.descending) {
    clause = "(" + column + "<? OR " + column + " IS NULL OR (" + column + "=? AND d.id>?))";
    column_then(value);
    column_then(std::nullopt);
    column_then(value);
  } else {
    clause = "(" + column + ">=? AND (" + column + ">? OR d.id>?))";
    column_then(value);
    column_then(value);
  }
  params.push_back(std::move(id));
  return {std::move(clause), std::move(params)};
}

}  // namespace

core::Result<FindOrder> find_order(const CollectionProjection& list,
                                   const std::optional<ReadSort>& sort) {
  if (!sort) return FindOrder{"id", std::string(kById), false};
  const auto column = [&](std::string_view by, std::string_view expression,
                          std::string_view none) -> core::Result<FindOrder> {
    if (expression.empty()) return std::unexpected(core::out_of_coverage(none));
    return FindOrder{by, std::string(expression), sort->descending};
  };
  if (sort->by == "id") return column("id", kById, "");
  if (sort->by == "date") return column("date", list.date, "This list has no date sort.");
  if (sort->by == "amount" || sort->by == "total") {
    return column("amount", list.amount, "This list has no amount sort.");
  }
  if (sort->by == "name" || sort->by == "handle") return column("name", list.name, "");
  return std::unexpected(core::out_of_coverage("Sort by id, date, amount or name."));
}

std::string find_order_by(const FindOrder& order) {
  return " ORDER BY " + order.column + (order.descending ? " DESC" : " ASC") + ",d.id";
}

std::string find_key_columns(const FindOrder& order) {
  return "," + order.column + " AS _page_sort,d.id AS _page_id";
}

core::Result<std::optional<FindAfter>> find_after(const CursorSeal& seal, std::string_view entity,
                                                  const FindOrder& order,
                                                  const std::optional<std::string>& cursor) {
  if (!cursor) return std::nullopt;
  const core::Json parts = TAVORO_TRY(seal.open(CursorPlace::ListRead, kFindRead, *cursor, 5));
  const std::optional<SqlValue> value = cursor_value(parts[3]);
  const std::optional<SqlValue> id = cursor_value(parts[4]);
  if (!parts[0].is_string() || !parts[1].is_string() || !parts[2].is_boolean() || !value || !id ||
      parts[4].is_null() || parts[4].is_number_float()) {
    return std::unexpected(core::invalid_input(kUseTheCursor));
  }
  if (parts[0].get_ref<const std::string&>() != entity ||
      parts[1].get_ref<const std::string&>() != order.by || parts[2] != order.descending) {
    return std::unexpected(core::invalid_input(kOtherRead));
  }
  return rows_after(order, *value, *id);
}

std::string find_cursor(const CursorSeal& seal, std::string_view entity, const FindOrder& order,
                        core::Json sort_value, core::Json id) {
  return seal.seal(CursorPlace::ListRead, kFindRead,
                   core::Json::array(
                       {entity, order.by, order.descending, std::move(sort_value), std::move(id)}));
}

}  // namespace tavoro::db
