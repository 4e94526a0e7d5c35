// The book's names the assistant may not read, for the searches that must
// answer only by what the read projection shows: every contact's and
// employee's name with the alias the acting person sees it under. A name the
// person has typed in the thread is theirs to search by and is left out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.hpp"

#include "core/error.hpp"
#include "core/hidden_names.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

struct HiddenBookNames {
  core::HiddenNames names;
  std::string pairs_json;  // [[name, alias], ...], what tavoro_shown_text reads
};

// The surname and other names of a row of a person (its `surname` and
// `other_names` columns), empty where a row has none or they are no text.
struct RowPersonNames {
  std::string surname;
  std::string other_names;
};
RowPersonNames row_person_names(const RowMap& row);

// None while the person shares names with the assistant. `typed` is what the
// person wrote in the thread.
core::Result<std::optional<HiddenBookNames>> hidden_book_names(BooksContext& books,
                                                               std::span<const std::string> typed);

// While names are not shared, a reply's lists of contacts or employees (the
// catalogue's own reads, `listContacts`, `employees`) in the order of the
// names the assistant is shown: the rows sorted by the person's alias of each,
// stored or the one it would be given, so where a record lands tells nothing
// of its stored name. Any other kind,
// or names shared, leaves the reply as it is.
core::Status order_by_shown_names(BooksContext& books, std::string_view kind, core::Json& reply);

}  // namespace tavoro::db
