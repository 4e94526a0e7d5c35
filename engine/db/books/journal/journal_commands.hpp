// The journal's methods: postEntry (a manual journal, transfer or opening
// balance), reverseEntry (the manual reversal), listEntries (entries in a
// period) and verifyChain (the hash chain's first break, if any).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable journal_bindings();

}  // namespace tavoro::db
