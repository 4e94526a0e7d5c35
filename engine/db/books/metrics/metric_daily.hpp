// A metric read a page of groups at a time from the daily sums of each account
// (account_daily, kept by the journal's triggers: every line of every entry,
// by account and date) rather than from the journal's lines. A metric whose
// family and measure name the account alone, split by account, category, day
// or month and filtered by period and accounts at most, is the daily sums
// grouped so: a group is an (account, day) that has lines, its sum their sum.
// Its rows come in key order after the key the cursor holds, so a page costs
// one pass over the daily sums, however long the journal: account by day on a
// book of millions of lines was seconds a page, each page running the whole
// metric over the lines again. One split or filtered by a tag reads the daily
// sums per account and tag combination (account_daily_dims), folded; one
// split by a single kind of tag and no tag filter, or by the contact, is read
// from what holds its shares, as metric_shares.hpp tells. On the
// VAT-inclusive basis the same groups add their lines' VAT shares, read from
// the entries with a line of a VAT account, the only ones whose lines take a
// share. A metric with a limit, the statement's pending lines or a comparison
// is read whole, its posted groups from the same sums.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_groups.hpp"
#include "db/books/metrics/metric_result.hpp"
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMetricPageRows = 200;

// Whether the metric's posted groups are read from the daily sums.
bool reads_daily_sums(const MetricSelection& selection);
// And whether it comes a page at a time: one with no limit, pending lines or
// comparison, whose rows are the posted groups alone.
bool pages_daily_sums(const MetricSelection& selection);

// The rows of a page; kEveryMetricRow for every group at once.
inline constexpr std::size_t kEveryMetricRow = static_cast<std::size_t>(-1) - 1;

struct DailyMetricPage {
  std::vector<MetricRow> rows;    // at most kMetricPageRows, in key order
  std::optional<MetricKey> more;  // the last row's key, when groups follow it
  std::size_t groups = 0;         // every group of the metric
  core::Amount total = 0;         // and the sum of them all
};

// The first `rows` groups after `after` (from the first without it).
core::Result<DailyMetricPage> daily_metric_page(BooksContext& books,
                                                const MetricSelection& selection,
                                                const std::optional<MetricKey>& after,
                                                std::size_t rows = kMetricPageRows);

// The cursor of the page after `key`, sealed for this metric; and the key a
// cursor holds, INVALID_INPUT "Use the returned cursor." for any text this
// metric's pages did not give.
std::string daily_metric_cursor(BooksContext& books, const MetricSelection& selection,
                                const MetricKey& key);
core::Result<MetricKey> daily_metric_after(BooksContext& books, const MetricSelection& selection,
                                           const std::string& cursor);

}  // namespace tavoro::db
