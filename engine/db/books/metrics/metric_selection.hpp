// What the posted-line query and the statement-suggestion query both select by,
// and the WHERE clause they build: conditions in a fixed order, each with the
// values of its placeholders, bound in that order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.hpp"
#include "db/base/store.hpp"
#include "db/books/metrics/metric_families.hpp"
#include "db/books/metrics/metric_measures.hpp"
#include "db/books/metrics/metric_query.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

struct MetricSelection {
  const MetricFamily& family;
  const MetricMeasure& measure;
  const MetricQuery& query;
  const ResolvedReadPeriod& period;
  std::optional<core::Amount> min_abs;  // the filter's bounds in minor units
  std::optional<core::Amount> max_abs;
  bool payroll_visible = true;
};

class SqlWhere {
 public:
  void add(std::string_view condition);
  void add(std::string_view condition, SqlValue value);
  // column IN (?,…) with one placeholder per value; nothing for an empty list.
  void add_in(std::string_view column, const std::vector<std::string>& values);
  // The period's end, then its start when it has one, over a date column.
  void add_period(std::string_view date_column, const ResolvedReadPeriod& period);
  // The amount bounds over an amount column.
  void add_bounds(std::string_view amount_column, const MetricSelection& selection);

  // The conditions joined by " AND "; "1=1" for none.
  std::string conditions() const;
  // " WHERE " and the conditions.
  std::string clause() const;
  const std::vector<SqlValue>& params() const { return params_; }
  std::vector<SqlValue>& params() { return params_; }

 private:
  std::vector<std::string> conditions_;
  std::vector<SqlValue> params_;
};

std::string in_placeholders(std::size_t count);

}  // namespace tavoro::db
