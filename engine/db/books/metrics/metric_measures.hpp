// What a metric adds up: each measure's line condition and sign, which
// statement lines it may suggest, and the grouping column each dimension
// stands for on posted lines and on statement lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/books/metrics/metric_query.hpp"

namespace tavoro::db {

// Which waiting statement lines a measure reads as suggestions.
enum class StatementFlow : std::uint8_t {
  MoneyOut,  // amount < 0, counted positive
  MoneyIn,   // amount > 0
  Both,      // no condition
  None,      // the measure has no suggestion
};

struct MetricMeasure {
  std::string_view name;
  std::string_view condition;  // over the aliases l and a of the posted-line query
  std::int64_t sign = 1;
  StatementFlow statement = StatementFlow::None;
};

// None for a word outside the table; `expenses` and `revenue` are other names
// for `spend` and `income`.
const MetricMeasure* find_metric_measure(std::string_view name);

// The SQL expression of a posted line's group value.
std::string_view posted_group_expression(MetricDimension dimension);

// Whether statement lines carry the dimension (contacts and tags they do not).
bool statement_lines_carry(MetricDimension dimension);

}  // namespace tavoro::db
