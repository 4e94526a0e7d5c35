// The store side of the module switches as dispatch needs it: the book's stored
// switches and pack read into the pure switch rules. Stands in for the module
// layer's own store glue, which lands with the module commands.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "db/books_context.hpp"
#include "db/modules.hpp"

namespace tavoro::db {

// The `modules` rows and the company record's pack.
core::Result<ModuleSwitchState> load_module_switch_state(BooksContext& books);

// feature_enabled over the book: an empty id passes without reading; "x." ids
// name extensions, none of which can be installed before the extension records
// land (MODULE_OFF naming the id).
core::Status feature_enabled_in_book(BooksContext& books, std::string_view feature_id);

}  // namespace tavoro::db
