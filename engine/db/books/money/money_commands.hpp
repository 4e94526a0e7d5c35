// The money methods: recordMoney (one amount in or out against a category) and
// suggestAccount (a category suggested on waiting statement lines). The bank
// serves recategorize, since moving a transaction matches its lines again.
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
