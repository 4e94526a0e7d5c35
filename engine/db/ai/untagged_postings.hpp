// The postings with a line that has no branch, department or project, payroll
// postings aside: the first of them in id order and how many there are, found
// from the untagged entries the journal's trigger counts by day. A period's
// count is its days' sums, less the postings with a line on a payroll account,
// which are few; the first postings come from whichever walk reaches them
// sooner: the entries in id order, tested as they pass, while untagged ones
// are common, or the entries of the days that hold any, while they are rare.
// Testing every entry of the period for the count took seconds on a large
// book.
#pragma once

#include <cstddef>

#include "core/error.hpp"
#include "db/ai/checks.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

core::Result<FoundRecords> untagged_postings(BooksContext& books, const CheckPeriod& period,
                                             std::size_t shown);

}  // namespace tavoro::db
