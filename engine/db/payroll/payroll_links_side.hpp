// The side payroll installs in the links when its methods are gathered.
#pragma once

#include "db/payroll_links/payroll_links.hpp"

namespace tavoro::db {

const PayrollLinksSide& payroll_links_side();

}  // namespace tavoro::db
