// A metric filtered by amount, its lines found in the account-and-amount index
// (entry_lines_account_amount) rather than by walking the journal: each
// counted account's lines of the filter's magnitudes are two ranges of it,
// one of debits, one of credits. What the read must know of a line's entry is
// its date, for the period and a split by day or month; looked up for every
// line, that cost two searches of the entries a line, which made the ranges
// slower to read than the whole journal. The dates come instead from one walk
// of the period's entries in their date index, which holds each entry's id
// beside its date, matched against the entries the ranges named. Memory holds
// the lines in the ranges, so a filter that keeps most of a journal is left
// to the walk of its lines.
#pragma once

#include <optional>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/held_lines.hpp"
#include "db/books/metrics/metric_groups.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

// Whether the metric is read so: filtered by amount, of a family and measure
// that read the line's account and sign alone, split by account, category,
// day or month at most, and filtered by nothing a line carries but its
// account and amount.
bool reads_amount_ranges(const MetricSelection& selection);

// The metric's groups and total on its basis; none when more than
// kMostHeldLines lines lie in the ranges.
core::Result<std::optional<MetricSums>> sum_amount_ranges(BooksContext& books,
                                                          const MetricSelection& selection);

}  // namespace tavoro::db
