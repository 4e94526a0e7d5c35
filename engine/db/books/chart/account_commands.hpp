// The chart's methods: listAccounts (every account by code, archived ones
// included) and createAccount (one CreateAccount argument; the new account).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable account_bindings();

}  // namespace tavoro::db
