// The accounts a metric counts the lines of, by the sign of a line: for a
// family and measure whose conditions read a line's account and amount alone
// (selects_by_account), a line of one sign stands for every line of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

// The ids of the accounts whose lines of `sign` (1: debits, -1: credits) the
// family and measure count, within the filter's accounts.
core::Result<std::vector<std::string>> counted_accounts_of_sign(BooksContext& books,
                                                                const MetricSelection& selection,
                                                                std::int64_t sign);

}  // namespace tavoro::db
