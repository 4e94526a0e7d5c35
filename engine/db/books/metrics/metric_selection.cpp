// Building the metric queries' WHERE clauses.
#include "db/books/metrics/metric_selection.hpp"

namespace tavoro::db {

// A count of 3 gives "(?,?,?)". Zero gives "()", so both callers check for an empty list first.
std::string in_placeholders(std::size_t count) {
  std::string out = "(";
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ",?";
  return out + ")";
}

void SqlWhere::add(std::string_view condition) {
  conditions_.emplace_back(condition);
}

// The condition must hold exactly one placeholder. Values are matched to placeholders by position,
// so each is appended in step with its text.
void SqlWhere::add(std::string_view condition, SqlValue value) {
  conditions_.emplace_back(condition);
  params_.push_back(std::move(value));
}

void SqlWhere::add_in(std::string_view column, const std::vector<std::string>& values) {
  // An empty list means no restriction, not a filter that matches nothing.
  if (values.empty()) return;
  conditions_.push_back(std::string(column) + " IN " + in_placeholders(values.size()));
  for (const std::string& value : values) params_.emplace_back(value);
}

void SqlWhere::add_period(std::string_view date_column, const ResolvedReadPeriod& period) {
  add(std::string(date_column) + "<=?", period.to);
  if (period.from) add(std::string(date_column) + ">=?", *period.from);
}

void SqlWhere::add_bounds(std::string_view amount_column, const MetricSelection& selection) {
  // Bounds test the size and ignore the sign: a minimum of 500 keeps both 700 and -700.
  const std::string absolute = "abs(" + std::string(amount_column) + ")";
  if (selection.min_abs) add(absolute + ">=?", *selection.min_abs);
  if (selection.max_abs) add(absolute + "<=?", *selection.max_abs);
}

std::string SqlWhere::conditions() const {
  if (conditions_.empty()) return "1=1";
  std::string out;
  for (std::size_t i = 0; i < conditions_.size(); ++i) {
    // The parts are joined without brackets, so a condition with an OR in it must bring its own.
    if (i > 0) out += " AND ";
    out += conditions_[i];
  }
  return out;
}

std::string SqlWhere::clause() const {
  return " WHERE " + conditions();
}

}  // namespace tavoro::db
