// The book's schema: the embedded SQL text (generated at build time from the
// .sql files beside this header) and its cutting into the batches that run one
// after another when a book is created.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavoro::db {

std::string_view books_schema_text();

// Cuts schema text into batches. Line ends CRLF become LF. A line whose trimmed
// text begins with "-- block:" starts a new batch, unless the current batch is
// blank or a statement or trigger body is open there; every line joins the
// current batch. A statement is open while the code part (the text before "--",
// trimmed) of the last code line does not end with ";". A trigger body opens at
// a code line beginning CREATE TRIGGER (any letter case) and closes at a code
// line that is "END;" or ends with " END;". Blank batches are dropped.
std::vector<std::string> split_schema_batches(std::string_view schema_text);

}  // namespace tavoro::db
