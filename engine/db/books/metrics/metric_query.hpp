// The argument of the metric methods: which measure, on which basis, split by
// which dimensions, over which lines (the assistant's list filter) and period,
// and compared with what. Reading refuses unknown fields, wrong types, unknown
// basis and dimension words and a missing measure with INVALID_INPUT
// core::kCheckFields; the measure and comparison words are checked later, in
// the evaluation's order of checks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/read_queries.hpp"

namespace tavoro::db {

// The metric methods' basis and dimensions are the assistant's metric tool's,
// word for word: one list, so the two can never drift apart.
using MetricBasis = ReadBasis;
inline constexpr const auto& kMetricBasisWords = kReadBasisWords;
using MetricDimension = ReadGrouping;
inline constexpr const auto& kMetricDimensionWords = kReadGroupingWords;

struct MetricQuery {
  std::string measure;
  MetricBasis basis = MetricBasis::Net;
  std::vector<MetricDimension> group_by;
  ListQuery filter;
  std::optional<ReadPeriod> period;
  std::optional<std::string> compare;

  bool operator==(const MetricQuery&) const = default;
};

inline constexpr auto as_metric_basis = core::as_word<MetricBasis, kMetricBasisWords>;
inline constexpr auto as_metric_dimension = core::as_word<MetricDimension, kMetricDimensionWords>;

constexpr auto record_fields(core::RecordTag<MetricQuery>) {
  using Q = MetricQuery;
  constexpr core::Presence kOptional = core::Presence::Optional;
  return core::list_fields(
      core::member<&Q::measure, core::as_text>("measure"),
      core::member<&Q::basis, as_metric_basis>("basis", kOptional),
      core::member<&Q::group_by, core::as_list<as_metric_dimension>>("groupBy", kOptional),
      core::member<&Q::filter, core::as_record<ListQuery>>("filter", kOptional),
      core::member<&Q::period, core::as_record<ReadPeriod>>("period"),
      core::member<&Q::compare, core::as_text>("compare"));
}

// The query from the method's one argument; null (no argument) is refused.
core::Result<MetricQuery> parse_metric_query(const core::Json& argument);

bool groups_by(const MetricQuery& query, MetricDimension dimension);

// The most rows the filter's limit lets a metric return (0 counts as 1); none
// without a limit.
std::optional<std::size_t> metric_row_limit(const MetricQuery& query);

}  // namespace tavoro::db
