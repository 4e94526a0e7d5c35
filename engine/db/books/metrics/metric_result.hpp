// The answer of a metric: its rows (posted groups, then suggested ones, then
// keys found only in a comparison), the grand total of the posted lines, notes
// on how it was computed and the assistant's read scope.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/metric_groups.hpp"
#include "db/books/metrics/read_scope.hpp"

namespace tavoro::db {

struct MetricRow {
  MetricKey key;
  core::Amount value = 0;
  bool suggested = false;
  std::optional<core::Amount> compare;  // both none without a comparison
  std::optional<core::Amount> delta;

  bool operator==(const MetricRow&) const = default;
};

struct MetricResult {
  std::string result_id;
  ReadScope scope;
  std::vector<std::string> interpretation;
  std::vector<MetricRow> rows;
  core::Amount total = 0;
  // The cursor of the page after these rows, for a metric read a page at a
  // time (metric_daily.hpp) whose groups go on past them.
  std::optional<std::string> next_cursor;
};

// {result_id, scope, interpretation, rows, total}, and next_cursor where more
// groups follow, amounts as ReadMoney in the company's currency.
core::Result<core::Json> write_metric_result(BooksContext& books, const MetricResult& result);

}  // namespace tavoro::db
