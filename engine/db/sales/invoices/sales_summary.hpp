// What was sold over a period for the home screen's sales card: the period's
// invoicing net of credits, the money collected on invoices, and what the open
// quotes are worth, each narrowed by a dimension filter to the share of the
// filtered branch, department or project.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// salesSummary: argument 0 {from, to}, argument 1 the dimension report options
// (a split is read and ignored); answers {invoiced, collected, quotesOpen,
// quotesOpenValue}.
BindingTable sales_summary_bindings();

}  // namespace tavoro::db
