// Period comparisons run the same metric over the reference dates and move the
// reference keys onto the requested dates; budget comparisons read the budgeted
// amounts of the one approved budget instead. Both end in the same merge.
#include "db/books/metrics/metric_compare.hpp"

#include <algorithm>
#include <set>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/ai/ai.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/metrics/metric_budget.hpp"
#include "db/books/metrics/metric_families.hpp"
#include "db/books/metrics/metric_run.hpp"

namespace tavoro::db {
namespace {

// Adds comparison figures to the rows of a metric already computed. apply_metric_comparison checks
// the request, picks a source by the kind of comparison and has it fill a map of reference amounts
// by group key; merge_reference then joins that map to the rows. For a period, the metric runs
// again over earlier dates and its keys are moved forward to meet the requested ones. For a
// budget, the amounts come from the single approved version that matches, keyed by account. The
// text returned tells the reader what was compared.
constexpr std::string_view kOutsideCalendar =
    "This comparison period is outside the supported calendar.";
constexpr std::string_view kTooManyGroups =
    "Narrow the grouping before comparing complete results.";
constexpr std::string_view kTooManyRows =
    "Narrow the period or grouping to compare complete results.";
constexpr std::string_view kPendingCompared =
    "Compare posted amounts; read suggested statement amounts separately.";
constexpr std::string_view kUnbounded = "Choose a bounded period for comparison.";
constexpr std::string_view kUnknownCompare =
    "Compare with previous_period, same_period_last_year or budget.";
constexpr std::string_view kDayCounts =
    "These periods have different day counts. Group by month or use equal-length explicit "
    "periods.";
constexpr std::string_view kBudgetScope =
    "Budget comparison supports net ledger spend, income or profit, by account and branch "
    "filter.";
constexpr std::string_view kBudgetChoice =
    "Choose a budget version with books_report budget; there is not exactly one approved budget "
    "for this period.";
constexpr std::string_view kBudgetMeasure = "Budget comparison supports spend, income and profit.";

constexpr std::int64_t kCompareMonthsPerYear = 12;
constexpr std::size_t kCompareMonthChars = 7;

core::EngineError calendar_error() {
  return core::invalid_input(kOutsideCalendar);
}

// Replaces whatever error a date helper gave with the calendar message, so the user reads about
// the comparison period and not about a date they never typed.
template <class T>
core::Result<T> in_calendar(core::Result<T> result) {
  if (!result) return std::unexpected(calendar_error());
  return result;
}

core::Result<core::CalendarDay> day_of(std::string_view date) {
  return in_calendar(core::date_from_text(date));
}

// The same month and day `years` years on; 29 February becomes 28 February.
core::Result<std::string> years_on(std::string_view date, std::int64_t years) {
  const core::CalendarDay day = TAVORO_TRY(day_of(date));
  return in_calendar(core::clamped_date(day.year + years, day.month, day.day));
}

bool is_month_end(const core::CalendarDay& day) {
  // Tests whether the next day number exists in the same month: 28 February is a month end in 2023
  // but not in 2024.
  return !core::is_calendar_day(core::CalendarDay{day.year, day.month, day.day + 1});
}

// Numbers months in one run across years, so subtraction counts them: December 2023 is 24288 and
// January 2024 is 24289.
std::int64_t month_index(const core::CalendarDay& day) {
  return std::int64_t{day.year} * kCompareMonthsPerYear + day.month;
}

core::Result<ComparisonDates> previous_period(std::string_view from, std::string_view to) {
  const std::int64_t span_days = TAVORO_TRY(in_calendar(core::days_between(from, to)));
  // A reversed range has no length to step back by.
  if (span_days < 0) return std::unexpected(calendar_error());
  const core::CalendarDay first = TAVORO_TRY(day_of(from));
  const core::CalendarDay last = TAVORO_TRY(day_of(to));
  ComparisonDates dates;
  // Whole calendar months step back by months, not days, because months differ in length. 1 March
  // to 30 April 2024 compares with 1 January to 29 February.
  if (first.day == 1 && is_month_end(last)) {
    const std::int64_t months = month_index(last) - month_index(first) + 1;
    dates.from =
        TAVORO_TRY(in_calendar(core::month_start_shifted(first.year, first.month, -months)));
  } else {
    // Other ranges step back by their own number of days. 10 to 19 March 2024 spans 9, so the
    // start moves back 10 days to 29 February and the end is 9 March.
    dates.from = TAVORO_TRY(in_calendar(core::add_days(from, -(span_days + 1))));
  }
  // In both cases the reference ends the day before the requested start, so the two periods touch
  // without sharing a day.
  dates.to = TAVORO_TRY(in_calendar(core::add_days(from, -1)));
  return dates;
}

// The label is treated as the first of its month, shifted and cut back to YYYY-MM: "2023-11" moved
// by 2 gives "2024-01".
core::Result<std::string> shift_month_label(std::string_view month, std::int64_t months) {
  const core::CalendarDay first = TAVORO_TRY(day_of(std::string(month) + "-01"));
  const std::string shifted =
      TAVORO_TRY(in_calendar(core::month_start_shifted(first.year, first.month, months)));
  return shifted.substr(0, kCompareMonthChars);
}

core::Result<std::string> align_value(std::string_view value, MetricDimension dimension,
                                      MetricCompare kind, std::string_view comparison_from,
                                      std::string_view from) {
  if (dimension == MetricDimension::Day) {
    if (kind == MetricCompare::SamePeriodLastYear) return years_on(value, 1);
    // For the previous period, the distance between the two starts moves each day. With starts of
    // 29 February and 10 March 2024 that is 10 days, so 2 March becomes 12 March.
    const std::int64_t days = TAVORO_TRY(in_calendar(core::days_between(comparison_from, from)));
    return in_calendar(core::add_days(value, days));
  }
  if (dimension == MetricDimension::Month) {
    const core::CalendarDay first = TAVORO_TRY(day_of(from));
    const core::CalendarDay comparison_first = TAVORO_TRY(day_of(comparison_from));
    // Counted between the two starts, so one rule serves both kinds of period. From January to
    // March 2024 is 2, and "2024-02" becomes "2024-04".
    const std::int64_t months = month_index(first) - month_index(comparison_first);
    return shift_month_label(value, months);
  }
  // Values that are not dates mean the same in both periods and match as they are.
  return std::string(value);
}

// Joins both sides so that no group is lost. A row of 500 with a reference of 300 gets a delta of
// 200; a row without a reference compares with 0; a reference of 80 without a row is appended with
// value 0 and delta -80.
core::Status merge_reference(std::vector<MetricRow>& rows, const MetricGroups& reference) {
  std::set<MetricKey> present;
  for (MetricRow& row : rows) {
    const auto found = reference.find(row.key);
    const core::Amount compare = found == reference.end() ? 0 : found->second;
    row.compare = compare;
    // Subtracted in the wide type, then checked, so a difference too large for an amount becomes
    // an error instead of wrapping.
    row.delta = TAVORO_TRY(core::safe_amount(core::Wide{row.value} - compare));
    present.insert(row.key);
  }
  for (const auto& [key, amount] : reference) {
    if (present.contains(key)) continue;
    rows.push_back(MetricRow{key, 0, false, amount, -amount});
  }
  return {};
}

core::Result<std::string> period_reference(BooksContext& books, const ComparisonRequest& request,
                                           MetricCompare kind, MetricGroups& reference) {
  const std::string& from = *request.period.from;
  const ComparisonDates dates = TAVORO_TRY(comparison_dates(kind, from, request.period.to));
  // Days pair off one to one, so both periods must have equal spans. March 2024 against February,
  // 31 days against 29, is refused when grouped by day.
  if (groups_by(request.query, MetricDimension::Day)) {
    const std::int64_t requested = TAVORO_TRY(core::days_between(from, request.period.to));
    const std::int64_t compared = TAVORO_TRY(core::days_between(dates.from, dates.to));
    if (requested != compared) {
      return std::unexpected(core::out_of_coverage(kDayCounts));
    }
  }
  MetricQuery query = request.query;
  // The copy keeps the other filters but drops the old dates, since the period set below carries
  // the reference dates. The row limit goes too, so it cannot cut the reference, and so does the
  // comparison, so this run asks for none of its own.
  query.filter.from.reset();
  query.filter.to.reset();
  query.filter.limit.reset();
  query.period = ReadPeriod{std::nullopt, dates.from, dates.to};
  query.compare.reset();
  const MetricResult compared = TAVORO_TRY(run_whole_metric(books, request.family_method, query));
  for (const MetricRow& row : compared.rows) {
    MetricKey key =
        TAVORO_TRY(align_comparison_key(row.key, request.query.group_by, kind, dates.from, from));
    TAVORO_TRY(add_to_group(reference, std::move(key), row.value));
  }
  return "Compared with " + dates.from + " to " + dates.to +
         "; date groups align to the requested period.";
}

// A budget line knows its account, month and branch, so a filter on anything else has nothing to
// act on. Account and branch filters are applied later, and an empty grouping passes as a plain
// total.
bool budget_scope_ok(const ComparisonRequest& request) {
  const MetricQuery& query = request.query;
  const ListQuery& filter = query.filter;
  const bool by_account_only = std::ranges::all_of(query.group_by, [](MetricDimension dimension) {
    return dimension == MetricDimension::Account || dimension == MetricDimension::Category;
  });
  return request.family_method == kLedgerFamily && query.basis == MetricBasis::Net &&
         !filter.department_id && !filter.project_id && filter.contact_ids.empty() && !filter.min &&
         !filter.max && by_account_only;
}

// YYYY-MM labels sort as text in date order. For 15 March to 2 May 2024, one line from 2024-03 to
// 2024-05 is enough, as whole months are compared here.
bool covers_period(const StoredBudget& budget, std::string_view from, std::string_view to) {
  const std::string_view first = from.substr(0, kCompareMonthChars);
  const std::string_view last = to.substr(0, kCompareMonthChars);
  return budget.status == BudgetStatus::Approved &&
         std::ranges::any_of(budget.lines, [&](const StoredBudgetLine& line) {
           return line.month >= first && line.month <= last;
         });
}

core::Result<StoredBudget> approved_budget_for(BooksContext& books, std::string_view from,
                                               std::string_view to) {
  std::vector<StoredBudget> budgets = TAVORO_TRY(read_budget_versions(books));
  std::erase_if(budgets,
                [&](const StoredBudget& budget) { return !covers_period(budget, from, to); });
  // None and several are refused alike, so the choice is left to the user rather than made by row
  // order.
  if (budgets.size() != 1) {
    return std::unexpected(core::missing_value(kBudgetChoice));
  }
  return std::move(budgets.front());
}

// What a budgeted row adds for the measure: none when the measure does not
// read that type of account.
std::optional<core::Amount> budget_contribution(std::string_view measure,
                                                const BudgetedAmount& row) {
  const bool income_side = measure == "income" || measure == "revenue" || measure == "profit";
  const bool spend = measure == "spend" || measure == "expenses";
  if (row.account_type == "income" && income_side) return row.budget;
  if (row.account_type == "expense" && spend) return row.budget;
  // Profit takes expenses with the sign turned, so adding the contributions nets them: income of
  // 900 and expenses of 600 give 300.
  if (row.account_type == "expense" && measure == "profit") return -row.budget;
  return std::nullopt;
}

core::Result<std::string> budget_reference(BooksContext& books, const ComparisonRequest& request,
                                           MetricGroups& reference) {
  // Permission and the module switch are checked before any budget is read.
  TAVORO_TRY(ai_require_permission(books, "budgets.view"));
  TAVORO_TRY(feature_enabled(books, "budgets"));
  if (!budget_scope_ok(request)) {
    return std::unexpected(core::out_of_coverage(kBudgetScope));
  }
  const std::string& from = *request.period.from;
  const StoredBudget budget = TAVORO_TRY(approved_budget_for(books, from, request.period.to));
  const ListQuery& filter = request.query.filter;
  const std::vector<BudgetedAmount> amounts =
      TAVORO_TRY(budgeted_amounts(books, budget, from, request.period.to, filter.branch_id));
  const std::string_view measure = request.query.measure;
  // Tells apart the two reasons for an empty contribution: the measure reads budgets but not this
  // account type, or it is no budget measure at all. The words must match those in
  // budget_contribution, or a supported measure would be refused.
  const bool reads_budgets = measure == "spend" || measure == "expenses" || measure == "income" ||
                             measure == "revenue" || measure == "profit";
  for (const BudgetedAmount& row : amounts) {
    const std::optional<core::Amount> contribution = budget_contribution(measure, row);
    if (!contribution) {
      if (reads_budgets) continue;
      return std::unexpected(core::out_of_coverage(kBudgetMeasure));
    }
    if (!filter.account_ids.empty() &&
        std::ranges::find(filter.account_ids, row.account_id) == filter.account_ids.end()) {
      continue;
    }
    // An account the budget leaves at nothing adds no row of zeros.
    if (*contribution == 0) continue;
    // The grouping can hold account and category alone here, and the account id stands for both,
    // so it is repeated once per dimension. With no grouping the key is empty and the accounts add
    // up to one total.
    TAVORO_TRY(add_to_group(reference, MetricKey(request.query.group_by.size(), row.account_id),
                            *contribution));
  }
  return "Compared with approved budget " + budget.name + " version " +
         std::to_string(budget.version) + ".";
}

}  // namespace

core::Result<ComparisonDates> comparison_dates(MetricCompare kind, std::string_view from,
                                               std::string_view to) {
  // Every other kind falls through to the previous period, so a budget comparison must be sent
  // elsewhere before this call.
  if (kind == MetricCompare::SamePeriodLastYear) {
    std::string year_before_from = TAVORO_TRY(years_on(from, -1));
    std::string year_before_to = TAVORO_TRY(years_on(to, -1));
    return ComparisonDates{std::move(year_before_from), std::move(year_before_to)};
  }
  return previous_period(from, to);
}

core::Result<MetricKey> align_comparison_key(const MetricKey& key,
                                             std::span<const MetricDimension> group_by,
                                             MetricCompare kind, std::string_view comparison_from,
                                             std::string_view from) {
  MetricKey moved;
  moved.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    // A key part beyond the grouping is treated as an account, which leaves it unchanged.
    const MetricDimension dimension = i < group_by.size() ? group_by[i] : MetricDimension::Account;
    std::string aligned = TAVORO_TRY(align_value(key[i], dimension, kind, comparison_from, from));
    moved.push_back(std::move(aligned));
  }
  return moved;
}

core::Result<std::string> apply_metric_comparison(BooksContext& books,
                                                  const ComparisonRequest& request,
                                                  std::vector<MetricRow>& rows) {
  const std::optional<std::size_t> limit = metric_row_limit(request.query);
  // The number of groups is tested before any reference is read, so a request already too wide
  // costs no second run. Without a limit, neither size check applies.
  if (limit && request.group_count > *limit) {
    return std::unexpected(core::too_large(kTooManyGroups));
  }
  if (request.query.filter.include_pending) {
    return std::unexpected(core::out_of_coverage(kPendingCompared));
  }
  // Both sources read the start date without testing it, so this check has to come before them.
  if (!request.period.from) return std::unexpected(core::missing_value(kUnbounded));
  const std::optional<MetricCompare> kind = core::parse_enum_word<MetricCompare>(
      kMetricCompareWords, request.query.compare.value_or(std::string()));
  if (!kind) return std::unexpected(core::out_of_coverage(kUnknownCompare));
  MetricGroups reference;
  std::string note;
  if (*kind == MetricCompare::Budget) {
    note = TAVORO_TRY(budget_reference(books, request, reference));
  } else {
    note = TAVORO_TRY(period_reference(books, request, *kind, reference));
  }
  // The rows are first changed here, so a failure while reading the reference leaves them as they
  // came.
  TAVORO_TRY(merge_reference(rows, reference));
  // Merging can add rows, so the limit is tested again. With a limit of 80, 60 rows and 60
  // references sharing 30 keys make 90 and are refused, not cut short.
  if (limit && rows.size() > *limit) {
    return std::unexpected(core::too_large(kTooManyRows));
  }
  return note;
}

}  // namespace tavoro::db
