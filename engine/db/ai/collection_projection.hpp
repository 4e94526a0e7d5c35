// The fixed SQL projection of each record list the assistant may page through:
// its table (always aliased `d`), the columns it selects, the expression its
// text search and name sort read, and the columns its filters may use. The
// assistant names a list; it never chooses columns or writes SQL.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"

namespace tavoro::db {

struct CollectionProjection {
  std::string_view entity;
  std::string_view table;
  std::string_view select;
  std::string_view name;
  // Column expressions; empty where the list has none.
  std::string_view date;
  std::string_view status;
  std::string_view contact;
  std::string_view amount;
  std::string_view requester;
  std::string_view item;
  bool own_dimensions = false;  // the table's own branch, department and project
  // What a name search tests, every `?` the search's LIKE pattern, when `name`
  // is dear to work out for every row: the same rows, found by cheaper terms
  // first, `{}` standing for the test of `search_column` against the pattern
  // (`search_column LIKE ?`). Empty: `name LIKE ?`.
  std::string_view search = "";
  std::string_view search_column = "";
};

// Whether the list's name starts with its record's number, which its table
// keeps unique: two names then differ within their numbers, so the name's
// order is its number's whatever else it holds.
bool name_sorted_by_unique_number(const CollectionProjection& list);

// The 35 list entities, in the catalogue's order.
std::span<const CollectionProjection> collection_projections();

// OUT_OF_COVERAGE "Use books_get for this record or choose a registered list."
// for an entity read one record at a time, or for none at all.
core::Result<const CollectionProjection*> collection_projection(std::string_view entity);

}  // namespace tavoro::db
