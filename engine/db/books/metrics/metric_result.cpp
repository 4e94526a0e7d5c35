// Writing a metric result for the caller.
#include "db/books/metrics/metric_result.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tavoro::db {
namespace {

// A missing amount is written as null, so `compare` and `delta` appear in every row. An amount of
// zero is present and is written as money, not as null.
core::Result<core::Json> optional_money(const core::CurrencyStyle& style,
                                        const std::optional<core::Amount>& amount) {
  if (!amount) return core::Json(nullptr);
  return write_read_money(style, *amount);
}

// `key` is an array in the order of the row's key values, and stays an empty array when the metric
// has no groupings.
core::Result<core::Json> write_row(const core::CurrencyStyle& style, const MetricRow& row) {
  core::Json out = core::Json::object();
  core::Json key = core::Json::array();
  for (const std::string& value : row.key) key.push_back(value);
  out["key"] = std::move(key);
  out["value"] = TAVORO_TRY(write_read_money(style, row.value));
  out["suggested"] = row.suggested;
  out["compare"] = TAVORO_TRY(optional_money(style, row.compare));
  out["delta"] = TAVORO_TRY(optional_money(style, row.delta));
  return out;
}

}  // namespace

core::Result<core::Json> write_metric_result(BooksContext& books, const MetricResult& result) {
  // Fetched once, so every amount in the answer has the same style. A failure here or in a row
  // returns at once, and no partly written result reaches the caller.
  const core::CurrencyStyle style = TAVORO_TRY(ai_money_style(books));
  core::Json rows = core::Json::array();
  for (const MetricRow& row : result.rows) {
    core::Json written = TAVORO_TRY(write_row(style, row));
    rows.push_back(std::move(written));
  }
  core::Json interpretation = core::Json::array();
  for (const std::string& line : result.interpretation) interpretation.push_back(line);
  core::Json out = core::Json::object();
  out["result_id"] = result.result_id;
  out["scope"] = write_read_scope(result.scope);
  out["interpretation"] = std::move(interpretation);
  out["rows"] = std::move(rows);
  out["total"] = TAVORO_TRY(write_read_money(style, result.total));
  // Left out rather than set to null, so the key's presence alone says that another page follows.
  if (result.next_cursor) out["next_cursor"] = *result.next_cursor;
  return out;
}

}  // namespace tavoro::db
