// Comparing a metric with the stretch just before it, the same dates a year
// earlier, or the one approved budget covering the period: every row gets the
// reference amount for its key and the difference, keys found only in the
// reference are appended, and one note says what was compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_query.hpp"
#include "db/books/metrics/metric_result.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

enum class MetricCompare : std::uint8_t { Budget, PreviousPeriod, SamePeriodLastYear };
inline constexpr std::array<std::string_view, 3> kMetricCompareWords{"budget", "previous_period",
                                                                     "same_period_last_year"};

struct ComparisonDates {
  std::string from;
  std::string to;

  bool operator==(const ComparisonDates&) const = default;
};

// The reference dates of a period comparison of from..to: equal length just
// before (whole calendar months when the period is whole months), or the same
// dates a year earlier (29 February to 28 February). A date the calendar
// cannot form is INVALID_INPUT.
core::Result<ComparisonDates> comparison_dates(MetricCompare kind, std::string_view from,
                                               std::string_view to);

// A reference row's key moved into the requested period: day and month values
// shift by the distance from the reference start to `from`; others stay.
core::Result<MetricKey> align_comparison_key(const MetricKey& key,
                                             std::span<const MetricDimension> group_by,
                                             MetricCompare kind, std::string_view comparison_from,
                                             std::string_view from);

struct ComparisonRequest {
  std::string_view family_method;
  const MetricQuery& query;
  const ResolvedReadPeriod& period;
  std::size_t group_count = 0;  // posted plus suggested groups
};

// Fills compare and delta, appends the reference-only rows and answers the note
// for the interpretation.
core::Result<std::string> apply_metric_comparison(BooksContext& books,
                                                  const ComparisonRequest& request,
                                                  std::vector<MetricRow>& rows);

}  // namespace tavoro::db
