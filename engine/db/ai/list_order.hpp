// The order a list of a reply is in, found from its rows: the members (one to
// three, each ascending or descending) by which every row comes after the one
// before it, strictly, so that the members' values tell each row apart and
// name a place in the list that a row added or removed elsewhere leaves where
// it was. Values compare as JSON does: numbers by value, texts byte by byte (as
// the store's own order), arrays element by element, a missing member as null,
// which comes first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tavoro::db {

struct OrderTerm {
  std::string member;  // empty: the row itself, in a list of plain values
  bool descending = false;

  bool operator==(const OrderTerm&) const = default;
};
using ListOrder = std::vector<OrderTerm>;

// The order of the rows, trying one member, then two, then three; none where
// no such members keep every row apart in order, or for fewer than two rows.
std::optional<ListOrder> find_list_order(const core::Json& rows);

// Whether every row still comes strictly after the one before it.
bool keeps_order(const core::Json& rows, const ListOrder& order);

// The row's values of the order's members, as a JSON array.
core::Json order_values(const core::Json& row, const ListOrder& order);

// The first row that comes after a row of these values (the rows in the order).
std::size_t first_after(const core::Json& rows, const ListOrder& order, const core::Json& values);

// The row holding exactly these values, if any.
std::optional<std::size_t> row_holding(const core::Json& rows, const ListOrder& order,
                                       const core::Json& values);

// The order as [[member, descending], ...], and back; none for any other value.
core::Json order_json(const ListOrder& order);
std::optional<ListOrder> order_from_json(const core::Json& value);

}  // namespace tavoro::db
