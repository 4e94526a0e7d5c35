// The order of an evaluation: family, grant, module, groupings, filter fields,
// period, measure, id lists and amount bounds; then the posted lines, the
// suggestions, the rows, the comparison, the scope and the result's id.
#include "db/books/metrics/metric_run.hpp"

#include <algorithm>

#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/ai/ai.hpp"
#include "db/ai/page_cursor.hpp"
#include "db/base/store.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/books/metrics/metric_amounts.hpp"
#include "db/books/metrics/metric_compare.hpp"
#include "db/books/metrics/metric_daily.hpp"
#include "db/books/metrics/metric_families.hpp"
#include "db/books/metrics/metric_lines.hpp"
#include "db/books/metrics/metric_statement.hpp"
#include "db/books/metrics/read_period.hpp"
#include "db/books/money/caller_grant.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kUnknownFamily = "Choose a registered metric family.";
constexpr std::string_view kTooManyGroupings = "Group by at most two dimensions.";
constexpr std::string_view kUnsupportedFilter =
    "This ledger metric supports dates, accounts, contacts, amounts and accounting dimensions. "
    "Use books_find for document fields.";
constexpr std::string_view kDatesTwice = "Choose dates in period or filter, not both.";
constexpr std::string_view kUnknownMeasure =
    "Choose spend, income, profit, cash_in, cash_out or balance.";
constexpr std::string_view kTooManyIds = "Filter by at most 50 ids.";
constexpr std::string_view kPayrollRestricted = "Payroll detail is restricted.";
constexpr std::string_view kPendingNote =
    "Unposted statement amounts are shown separately as suggested; no input VAT is deducted until "
    "posting.";
constexpr std::string_view kDefinition =
    "Posted ledger lines, including recorded reversals; split entries count by line.";

// Refuses the filter rather than ignoring fields the ledger lines can't answer, which would return
// figures wider than the caller asked for. An empty `status` or `item_ids` list, or `mine` set to
// false, counts as not given.
core::Status check_supported_filter(const ListQuery& filter) {
  const bool document_fields = filter.text || !filter.status.empty() || !filter.item_ids.empty() ||
                               filter.location_id || filter.mine || filter.sort;
  if (document_fields) return std::unexpected(core::out_of_coverage(kUnsupportedFilter));
  return {};
}

// Returning the period drops no filter dates, because check_metric has already refused a query
// that has both. With neither, every field stays empty and resolve_read_period settles the range.
ReadPeriod requested_period(const MetricQuery& query) {
  if (query.period) return *query.period;
  return ReadPeriod{std::nullopt, query.filter.from, query.filter.to};
}

// An absent text gives an empty bound, meaning no limit, while a text that can't be parsed is an
// error. "3.00" becomes 300 minor units.
core::Result<std::optional<core::Amount>> amount_bound(const std::optional<std::string>& text) {
  if (!text) return std::optional<core::Amount>();
  const core::Amount bound = TAVORO_TRY(core::parse_money_decimal(*text));
  return std::optional<core::Amount>(bound);
}

struct AmountBounds {
  std::optional<core::Amount> min;
  std::optional<core::Amount> max;
};

// The id counts come before the amounts, so a filter with 51 accounts and a malformed `min` is
// refused for its ids. Each list is measured by itself: 50 accounts and 50 contacts together pass.
core::Result<AmountBounds> filter_bounds(const ListQuery& filter) {
  if (filter.account_ids.size() > kMaxMetricFilterIds ||
      filter.contact_ids.size() > kMaxMetricFilterIds) {
    return std::unexpected(core::too_large(kTooManyIds));
  }
  AmountBounds bounds;
  bounds.min = TAVORO_TRY(amount_bound(filter.min));
  bounds.max = TAVORO_TRY(amount_bound(filter.max));
  return bounds;
}

// Repeats the measure as the caller wrote it, not the name of the measure that was found, so a
// query for "expenses" reads "expenses; net of VAT".
std::string basis_note(const MetricQuery& query) {
  const std::string_view basis = query.basis == MetricBasis::Gross ? "inclusive" : "net";
  return query.measure + "; " + std::string(basis) + " of VAT";
}

// The limit counts the rows already in `rows`, not just those added here. With a limit of 3 and
// two posted rows in place, one suggested row still fits.
void add_rows(std::vector<MetricRow>& rows, const MetricGroups& groups, bool suggested,
              std::optional<std::size_t> limit) {
  for (const auto& [key, value] : groups) {
    if (limit && rows.size() >= *limit) return;
    rows.push_back(MetricRow{key, value, suggested, std::nullopt, std::nullopt});
  }
}

// Everything a run needs once its checks have passed.
struct CheckedMetric {
  // References to the entries the lookups found, so a CheckedMetric must not outlive them.
  const MetricFamily& family;
  const MetricMeasure& measure;
  ResolvedReadPeriod period;
  AmountBounds bounds;
};

core::Result<const MetricFamily*> checked_family(BooksContext& books,
                                                 std::string_view family_method) {
  const MetricFamily* family = find_metric_family(family_method);
  if (!family) return std::unexpected(core::out_of_coverage(kUnknownFamily));
  // The grant comes before the module, so a caller without the grant gets the permission error
  // even where the module is switched off.
  TAVORO_TRY(ai_require_permission(books, family->permission));
  TAVORO_TRY(feature_enabled(books, family->module));
  return family;
}

core::Result<CheckedMetric> check_metric(BooksContext& books, std::string_view family_method,
                                         const MetricQuery& query) {
  const MetricFamily* family = TAVORO_TRY(checked_family(books, family_method));
  // Tested before the measure is looked up, so three groupings with an unknown measure are refused
  // for the groupings.
  if (query.group_by.size() > kMaxMetricGroupings) {
    return std::unexpected(core::too_large(kTooManyGroupings));
  }
  TAVORO_TRY(check_supported_filter(query.filter));
  // One filter date beside a period is enough to refuse the query, even if both name the same day.
  if (query.period && (query.filter.from || query.filter.to)) {
    return std::unexpected(core::invalid_input(kDatesTwice));
  }
  ResolvedReadPeriod period = TAVORO_TRY(resolve_read_period(books, requested_period(query)));
  // Looked up after the period is resolved, so bad dates are reported ahead of an unknown measure,
  // and an unknown measure ahead of bad ids or amounts.
  const MetricMeasure* measure = find_metric_measure(query.measure);
  if (!measure) return std::unexpected(core::out_of_coverage(kUnknownMeasure));
  const AmountBounds bounds = TAVORO_TRY(filter_bounds(query.filter));
  return CheckedMetric{*family, *measure, std::move(period), bounds};
}

// A page of the groups after the cursor's, from the daily sums.
core::Result<MetricResult> daily_page_result(BooksContext& books, const CheckedMetric& checked,
                                             const MetricSelection& selection) {
  const MetricQuery& query = selection.query;
  std::optional<MetricKey> after;
  // Without a cursor `after` stays empty and the read starts at the first group.
  if (query.filter.cursor) {
    after = TAVORO_TRY(daily_metric_after(books, selection, *query.filter.cursor));
  }
  DailyMetricPage page = TAVORO_TRY(daily_metric_page(books, selection, after));
  MetricResult result;
  result.total = page.total;
  result.interpretation.push_back(basis_note(query));
  if (!selection.payroll_visible) result.interpretation.emplace_back(kPayrollRestricted);
  result.rows = std::move(page.rows);
  if (page.more) result.next_cursor = daily_metric_cursor(books, selection, *page.more);
  // Counts `result.rows`, since the page's own rows were moved out above. The larger of the two
  // counts keeps the stated total from falling below the rows returned.
  result.scope = TAVORO_TRY(describe_read_filters(
      books, checked.period, query.filter, result.rows.size(),
      std::max(result.rows.size(), page.groups), checked.family.visibility, kDefinition));
  const std::string id = TAVORO_TRY(new_id(books));
  result.result_id = "r-" + id;
  return result;
}

// How an evaluation reads: a page at a time where it can, every group at once
// (from the sums that hold it), or line by line from the journal.
enum class MetricRead : std::uint8_t { Paged, Whole, Lines };

// The posted groups' rows in key order, at most `limit`, with the number of
// every group and their total.
struct PostedRows {
  std::vector<MetricRow> rows;
  std::size_t groups = 0;
  core::Amount total = 0;
};

// Tries the daily sums, then the amount ranges, then the journal lines. MetricRead::Lines skips
// the first two, so its figures don't depend on any stored sums.
core::Result<PostedRows> posted_rows(BooksContext& books, const MetricSelection& selection,
                                     std::optional<std::size_t> limit, MetricRead read) {
  if (read != MetricRead::Lines && reads_daily_sums(selection)) {
    DailyMetricPage page = TAVORO_TRY(
        daily_metric_page(books, selection, std::nullopt, limit.value_or(kEveryMetricRow)));
    return PostedRows{std::move(page.rows), page.groups, page.total};
  }
  // The amount index's ranges when they hold the metric, else the lines.
  std::optional<MetricSums> sums;
  if (read != MetricRead::Lines && reads_amount_ranges(selection)) {
    sums = TAVORO_TRY(sum_amount_ranges(books, selection));
  }
  // `sums` can still be empty after sum_amount_ranges has run, so this tests the value rather than
  // which branch was taken.
  if (!sums) sums = TAVORO_TRY(sum_posted_lines(books, selection));
  const MetricSums posted = std::move(*sums);
  // The group count and total are taken before the rows are cut, so a limit shortens the list but
  // changes neither figure.
  PostedRows out{{}, posted.groups.size(), posted.total};
  add_rows(out.rows, posted.groups, false, limit);
  return out;
}

core::Result<MetricResult> evaluate(BooksContext& books, std::string_view family_method,
                                    const MetricQuery& query, MetricRead read) {
  const CheckedMetric checked = TAVORO_TRY(check_metric(books, family_method, query));
  // Lacking this grant doesn't refuse the metric. It travels in the selection to narrow what is
  // read, and a note tells the caller.
  const bool payroll_visible = caller_has_grant(books, "payroll.view");
  const MetricSelection selection{checked.family, checked.measure,    query,
                                  checked.period, checked.bounds.min, checked.bounds.max,
                                  payroll_visible};
  if (read == MetricRead::Paged && pages_daily_sums(selection)) {
    return daily_page_result(books, checked, selection);
  }
  // Whole and line-by-line reads get here, and so do paged ones whose metric can't be paged.
  // Ignoring the cursor would hand back the first rows as if they were the next page.
  if (query.filter.cursor) return std::unexpected(core::invalid_input(kUseTheCursor));
  const std::optional<std::size_t> limit = metric_row_limit(query);
  MetricResult result;
  PostedRows posted = TAVORO_TRY(posted_rows(books, selection, limit, read));
  result.total = posted.total;
  result.interpretation.push_back(basis_note(query));
  if (!payroll_visible) result.interpretation.emplace_back(kPayrollRestricted);
  MetricGroups suggested;
  if (query.filter.include_pending) {
    suggested = TAVORO_TRY(sum_statement_suggestions(books, selection));
    result.interpretation.emplace_back(kPendingNote);
  }
  result.rows = std::move(posted.rows);
  // Added after the posted rows and under the same limit, so suggestions are the first to be cut.
  // A key found in both gets two rows, told apart by `suggested`, and the total stays that of the
  // posted lines.
  add_rows(result.rows, suggested, true, limit);
  // A key that is both posted and suggested counts twice, like its rows: three posted groups and
  // one suggestion make 4.
  const std::size_t group_count = posted.groups + suggested.size();
  if (query.compare) {
    const ComparisonRequest request{family_method, query, checked.period, group_count};
    std::string comparison = TAVORO_TRY(apply_metric_comparison(books, request, result.rows));
    result.interpretation.push_back(std::move(comparison));
  }
  // Counted after the comparison, which can add rows for keys found only in the other period. The
  // count can then exceed `group_count`, hence the larger of the two below.
  const std::size_t returned = result.rows.size();
  result.scope = TAVORO_TRY(describe_read_filters(books, checked.period, query.filter, returned,
                                                  std::max(returned, group_count),
                                                  checked.family.visibility, kDefinition));
  // Drawn last, when every step that can fail has passed, so a refused metric uses up no id.
  const std::string id = TAVORO_TRY(new_id(books));
  result.result_id = "r-" + id;
  return result;
}

}  // namespace

core::Result<MetricResult> run_metric(BooksContext& books, std::string_view family_method,
                                      const MetricQuery& query) {
  return evaluate(books, family_method, query, MetricRead::Paged);
}

// Skips only the paging: the daily sums and amount ranges are still read where they hold the
// metric. A cursor is refused.
core::Result<MetricResult> run_whole_metric(BooksContext& books, std::string_view family_method,
                                            const MetricQuery& query) {
  return evaluate(books, family_method, query, MetricRead::Whole);
}

core::Result<MetricResult> run_metric_of_lines(BooksContext& books, std::string_view family_method,
                                               const MetricQuery& query) {
  return evaluate(books, family_method, query, MetricRead::Lines);
}

}  // namespace tavoro::db
