// The period a books read covers, resolved by the assistant's rules (the
// records and the resolver are the assistant's read period), with today and
// the fiscal start read from the books themselves.
#pragma once

#include <optional>

#include "core/error.hpp"
#include "db/ai/read_period.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Today from the host clock in the book's zone and the fiscal start of the
// company record ("No company" without one). No period at all reads as one with
// nothing set.
core::Result<ResolvedReadPeriod> resolve_read_period(BooksContext& books,
                                                     const std::optional<ReadPeriod>& period);

}  // namespace tavoro::db
