// The money methods the books serve: suggestAccount (a category suggested on
// waiting statement lines). Purchases serve recordMoney, since money out can be
// a bill paid at once; the bank serves recategorize, since moving a
// transaction matches its lines again.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable money_bindings();

}  // namespace tavoro::db
