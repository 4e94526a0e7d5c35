// The side payroll installed, shared by the links' sources.
#pragma once

#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {

// Null until payroll's methods are gathered.
const PayrollLinksSide* installed_payroll_links_side();

}  // namespace tavoro::db
