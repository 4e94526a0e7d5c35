// The measure table and the grouping expressions.
#include "db/books/metrics/metric_measures.hpp"

#include <algorithm>
#include <array>

namespace tavoro::db {
namespace {

constexpr std::string_view kExpense = "a.type='expense'";
constexpr std::string_view kIncome = "a.type='income'";

// Amounts are signed, debits above zero and credits below, so a measure of credits has sign -1 to
// come out positive. For profit, income of -1000 and an expense of 600 sum to -400, which the sign
// turns into 400. Each sign must stay 1 or -1, because the line folds multiply by it without an
// overflow check.
constexpr std::array<MetricMeasure, 8> kMeasures{{
    {"spend", kExpense, 1, StatementFlow::MoneyOut},
    {"expenses", kExpense, 1, StatementFlow::MoneyOut},
    {"income", kIncome, -1, StatementFlow::MoneyIn},
    {"revenue", kIncome, -1, StatementFlow::MoneyIn},
    {"profit", "a.type IN ('income','expense')", -1, StatementFlow::Both},
    {"cash_in", "a.role IN ('cash','bank','mobileMoney') AND l.amount>0", 1,
     StatementFlow::MoneyIn},
    {"cash_out", "a.role IN ('cash','bank','mobileMoney') AND l.amount<0", -1,
     StatementFlow::MoneyOut},
    {"balance", "1=1", 1, StatementFlow::Both},
}};

// Indexed by the enum value of MetricDimension, so the order here must follow that enum's. The
// shares read builds the same keys in C++ (share_key), so 'Unassigned' and the seven-character
// month must match there, or one group's net sum and VAT share land under different keys.
constexpr std::array<std::string_view, kMetricDimensionWords.size()> kPostedExpressions{
    "a.id",
    "a.id",
    "COALESCE(l.contact_id,'Unassigned')",
    "e.date",
    "substr(e.date,1,7)",
    "COALESCE(l.branch_id,'Unassigned')",
    "COALESCE(l.department_id,'Unassigned')",
    "COALESCE(l.project_id,'Unassigned')",
};

}  // namespace

const MetricMeasure* find_metric_measure(std::string_view name) {
  // The match is exact, case included, and the pointer leads into the static table, so it stays
  // valid.
  const auto found = std::ranges::find(kMeasures, name, &MetricMeasure::name);
  return found == kMeasures.end() ? nullptr : &*found;
}

std::string_view posted_group_expression(MetricDimension dimension) {
  return kPostedExpressions[static_cast<std::size_t>(dimension)];
}

bool statement_lines_carry(MetricDimension dimension) {
  switch (dimension) {
    case MetricDimension::Account:
    case MetricDimension::Category:
    case MetricDimension::Day:
    case MetricDimension::Month:
      return true;
    case MetricDimension::Contact:
    case MetricDimension::Branch:
    case MetricDimension::Department:
    case MetricDimension::Project:
      return false;
  }
  return false;
}

}  // namespace tavoro::db
