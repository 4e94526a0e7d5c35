// The sections of the data export that are plain table rows, and the key
// order every object of the document is written in.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

// A document whose objects keep their members in byte order of their keys.
using KeyOrderedJson = nlohmann::json;

// The same value with every object's members in key order.
KeyOrderedJson key_ordered(const core::Json& value);

// One member per column, by the column's name: null, numbers as they are, a
// text that is wholly a JSON array or object as that structure and any other
// text as a string; a blob is null.
KeyOrderedJson row_to_json_object(const RowMap& row);

// The rows of a section's query, its one parameter bound to `id`.
core::Result<KeyOrderedJson> export_rows(BooksContext& books, std::string_view sql,
                                         std::string_view id);

}  // namespace tavoro::db
