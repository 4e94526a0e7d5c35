// The order of the assistant's list read (books_find) and where each of its
// pages starts. A page goes on after the last row the page before gave, by that
// row's sort value and id, never at a row count: a row written or removed
// between two pages neither repeats a row nor loses one, whatever the sort and
// its direction. The cursor holds the value sealed (page_cursor.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/page_cursor.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// Rows in the list's expression for `by` (id, date, amount or name), then by
// id ascending among rows alike.
struct FindOrder {
  std::string_view by;
  std::string column;
  bool descending = false;
  // Bound wherever `column` stands: the names a shown text hides.
  std::vector<SqlValue> column_params = {};
};

// By id ascending without a sort. OUT_OF_COVERAGE "This list has no date
// sort.", "This list has no amount sort." or "Sort by id, date, amount or
// name." for one the list cannot honour.
core::Result<FindOrder> find_order(const CollectionProjection& list,
                                   const std::optional<ReadSort>& sort);

// " ORDER BY " and the order's terms; the order's column parameters bind
// where the key columns and the order's terms stand.
std::string find_order_by(const FindOrder& order);

// What a page's select adds to its columns so that its last row names where
// the next page starts: `_page_sort` and `_page_id`.
std::string find_key_columns(const FindOrder& order);

// The condition that keeps the rows after a cursor's row, with its parameters
// in the order they bind.
struct FindAfter {
  std::string clause;
  std::vector<SqlValue> params;
};

// None without a cursor. INVALID_INPUT "Use the returned cursor." for a text
// no find gave, and "Keep the list and sort the cursor was given for, or read
// again from the first page." for one another list or sort gave.
core::Result<std::optional<FindAfter>> find_after(const CursorSeal& seal, std::string_view entity,
                                                  const FindOrder& order,
                                                  const std::optional<std::string>& cursor);

// The cursor of the page after one whose last row had this sort value and id,
// sealed: the value is the row's as stored, which the projection may hide.
std::string find_cursor(const CursorSeal& seal, std::string_view entity, const FindOrder& order,
                        core::Json sort_value, core::Json id);

}  // namespace tavoro::db
