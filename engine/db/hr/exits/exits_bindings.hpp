// The exit methods: the list, one exit and the defaults a new exit starts
// from, starting, changing and cancelling a draft, and clearing its items.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_exits_bindings();

}  // namespace tavoro::db
