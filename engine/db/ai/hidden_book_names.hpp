// The book's names the assistant may not read, for the searches that must
// answer only by what the read projection shows: every contact's and
// employee's name with the alias the acting person sees it under. A name the
// person has typed in the thread is theirs to search by and is left out.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/error.hpp"
#include "core/hidden_names.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct HiddenBookNames {
  core::HiddenNames names;
  std::string pairs_json;  // [[name, alias], ...], what tavoro_shown_text reads
};

// None while the person shares names with the assistant. `typed` is what the
// person wrote in the thread.
core::Result<std::optional<HiddenBookNames>> hidden_book_names(BooksContext& books,
                                                               std::span<const std::string> typed);

}  // namespace tavoro::db
