// The tax domain as other parts of the engine see it: the eTIMS records kept
// in the book (the outbox of fiscal documents and their completion, the cloud
// station link, the item catalogue, and the supplier invoices KRA reports with
// their acceptance). It sits above the books, sales, purchases and bank, since
// it books signed credit notes and accepted purchases through them; what those
// ask of it is in db/tax_links. The entry binds its methods from here.
#pragma once

#include <span>
#include <string_view>

#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// Every method the tax domain serves, one table per family of methods.
std::span<const BindingTable> tax_bindings();

// Whether the catalogue item of this name is still waiting for the code KRA
// gives it on its first stock movement (false for an item not in the catalogue).
core::Result<bool> etims_item_awaits_code(BooksContext& books, std::string_view name);

}  // namespace tavoro::db
