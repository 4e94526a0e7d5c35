// A metric split by one kind of tag, or by the contact, read from what holds
// the lines that carry one, with the unassigned share worked out as each
// account's sums less those. The per-tag daily sums of a large journal hold
// about as many rows a day as its lines; the month-end running balances per
// account and tag hold a row per account, tag and month moved, so the whole
// months of the period are read from those, and only a month at the period's
// edge that has lines outside it from the daily sums. No sum holds the
// contact: its lines are read off the contact index alone, which holds only
// the lines that carry one, each with its account, day and amount; the
// accounts' sums come from their month-end balances as a tag's do. An
// unassigned share that comes to nothing is a group only when a line without
// a tag of the kind (or a contact) is there, which one look-up of that account
// and month settles.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "core/error.hpp"
#include "core/text_hash.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_groups.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

// A set of texts looked up by a view of a row's text, with no copy of it made
// for every row.
using TextSet = std::unordered_set<std::string, core::TextHash, std::equal_to<>>;

// Whether the metric is split by exactly one kind of tag and filtered by none,
// not by day, so its whole months come from the month-end sums per tag.
bool reads_tag_month_ends(const MetricSelection& selection);

// Whether the metric is split by contact on the net basis's own sums, every
// line visible to the caller and no contact or tag asked for.
bool reads_contact_shares(const MetricSelection& selection);

// Every group of a metric of either kind above, over the counted accounts.
core::Result<MetricSums> share_sums(BooksContext& books, const MetricSelection& selection,
                                    const TextSet& accounts);

}  // namespace tavoro::db
