// What the engine entry needs of the assistant's read projection while it has
// not landed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The assistant's view of a reply projected under a record kind (or "report").
// The aliases and private fields it hides belong to contacts and employees,
// which have not landed, so the reply is answered as it is.
core::Result<core::Json> ai_project_read(BooksContext& books, std::string_view projection_kind,
                                         core::Json reply);

// What the stand-in was asked on this book: how many replies it projected and
// under which kind the latest one, so the entry's callers can be seen to reach
// it while it changes nothing. Goes with the stand-in. A state of the book
// rather than of the thread: the WebAssembly build has no thread-local storage
// with destructors.
struct AiProjectionProbe {
  std::size_t projected = 0;
  std::string last_kind;
};
AiProjectionProbe& ai_projection_probe(BooksContext& books);

}  // namespace tavoro::db
