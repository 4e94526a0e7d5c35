// The person's aliases for the assistant (aiAliases, aiAliasesSave) and the
// automatic changes nobody has reviewed yet (aiUnreviewed): bound in the entry
// with the other assistant methods.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable assistant_alias_bindings();

}  // namespace tavoro::db
