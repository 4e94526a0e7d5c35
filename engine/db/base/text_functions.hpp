// SQL functions over texts that a query must test row by row and SQLite has no
// words for, registered on every books connection:
// - tavoro_holds_name(words, name): 1 when the name is written in `words` (a
//   text as core::folded_words gives it), in any case, spacing or punctuation
//   and its words in either order; 0 otherwise, a NULL name included.
// - tavoro_shown_text(text, names): the text as the assistant is shown it
//   (core::shown_text), `names` the JSON array of [name, alias] pairs to hide;
//   NULL for a NULL text. The names are read once for a statement.
#pragma once

#include "db/base/connection.hpp"

struct sqlite3;

namespace tavoro::db {

Status register_text_functions(sqlite3* db);

}  // namespace tavoro::db
