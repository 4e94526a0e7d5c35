// HR, the people domain: the employee record and everything kept beside it,
// and the methods that reach it. It sits above payroll, whose runs it feeds;
// what the domains below need of it is in db/hr_links.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"
#include "db/hr_links/hr_links.hpp"

namespace tavoro::db {

// The methods HR serves.
std::span<const BindingTable> hr_bindings();

}  // namespace tavoro::db
