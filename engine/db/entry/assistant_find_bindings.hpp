// The assistant's catalogue reads (aiFind, aiGet) and the name resolvers
// (aiResolve and one method per resolver): bound in the entry, which
// hands them the module switches, the books' period and scope, the statement
// lines' suggestions and, for aiGet, the engine's own dispatcher.
#pragma once

#include <span>

#include "db/ai/reads.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_find_bindings();

// What the list read calls in the domains above the assistant's.
const AiFindCalls& assistant_find_calls();

}  // namespace tavoro::db
