// The report envelope: which filters each report honours, and the arguments
// the assistant's period and filters become for its method. The arithmetic is
// the report method's own; the envelope only reshapes what goes in and out.
#include "db/ai/read_reports.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_period.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/read_query_json.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// These are engine method names, matched against the catalogue row's method and not the report key
// the caller sends. A report missing here refuses any branch, department or project filter.
constexpr std::string_view kDimensionReportMethods[] = {
    "profitAndLoss", "trialBalance",  "balanceSheet",   "contactBalances", "supplierBalances",
    "agedPayables",  "aiReceivables", "budgetVsActual", "taxWorking",
};
// Being listed only lets a contact filter through; report_arguments may narrow it further, as it
// does for agedPayables, which takes one supplier at most.
constexpr std::string_view kContactReportMethods[] = {"agedPayables", "supplierStatement",
                                                      "aiReceivables"};

core::EngineError report_refusal(std::string_view sentence) {
  return core::out_of_coverage(sentence);
}

bool listed_in(std::span<const std::string_view> names, std::string_view method) {
  return std::ranges::find(names, method) != names.end();
}

// Refuses rather than ignores document search filters, so a caller never takes an unfiltered
// report for a filtered one. A false `mine` or `include_pending` counts as not given.
core::Status refuse_search_filters(const ListQuery& filter) {
  if (filter.text || filter.min || filter.max || !filter.status.empty() || filter.mine ||
      filter.include_pending || filter.cursor) {
    return std::unexpected(report_refusal(
        "Use books_find for document search filters. Reports use periods and dimensions."));
  }
  return {};
}

// Takes the engine method name, not the report key. The first failing check decides the sentence:
// a query with both an unsupported branch and an account filter hears about the dimension.
core::Status check_report_filters(std::string_view method, const ListQuery& filter) {
  if ((filter.branch_id || filter.department_id || filter.project_id) &&
      !listed_in(kDimensionReportMethods, method)) {
    return std::unexpected(
        report_refusal("This report does not support that dimension filter. Use a dimensional "
                       "metric."));
  }
  if (!filter.account_ids.empty()) {
    return std::unexpected(report_refusal("Use a metric for account filters."));
  }
  const bool contacts_refused =
      !filter.contact_ids.empty() && !listed_in(kContactReportMethods, method);
  // Item and location filters make sense for stockByLocation alone; every other method refuses
  // them.
  const bool stock_refused =
      (!filter.item_ids.empty() || filter.location_id) && method != "stockByLocation";
  // The filter's own from and to are refused for every report, because report dates come from the
  // query's period.
  if (contacts_refused || stock_refused || filter.from || filter.to) {
    return std::unexpected(
        report_refusal("This report does not support those filters. Select its period and "
                       "supported contact or dimensions."));
  }
  return {};
}

// Keeps the key with a null value, unlike the query writers, which drop unset keys.
core::Json text_or_null(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json();
}

core::Json report_dims(const ListQuery& filter) {
  core::Json dims = core::Json::object();
  dims["branchId"] = text_or_null(filter.branch_id);
  dims["departmentId"] = text_or_null(filter.department_id);
  dims["projectId"] = text_or_null(filter.project_id);
  return dims;
}

// A branch filter alone gives {"filter":{"branchId":"b-1","departmentId":null,"projectId":null}}.
core::Json dims_option(const ListQuery& filter) {
  core::Json option = core::Json::object();
  option["filter"] = report_dims(filter);
  return option;
}

// `from` is null when the resolved period has no first date, while `to` is always a date text.
// Methods that need a real first date are given ReportInputs::start instead.
core::Json from_to(const ResolvedReadPeriod& period) {
  core::Json range = core::Json::object();
  range["from"] = text_or_null(period.from);
  range["to"] = period.to;
  return range;
}

// What the arguments of a report are made from.
struct ReportInputs {
  // Both references must outlive this struct; ai_report keeps the query and the resolved period
  // alive until its arguments are built.
  const ReportQuery& query;
  const ResolvedReadPeriod& period;
  std::string start;  // the period's first date, else the company's start
};

// Looks at the period the caller asked for, not the resolved one, since a resolved period exists
// even when none was requested.
core::Status refuse_period(const ReportInputs& in, std::string_view sentence) {
  if (in.query.period) return std::unexpected(report_refusal(sentence));
  return {};
}

// The one id of a list already checked to hold at most one.
std::optional<std::string> single_id(const std::vector<std::string>& ids) {
  if (ids.empty()) return std::nullopt;
  return ids.front();
}

// A referenceId wins over the period's first month. If the caller also gave a period, both its
// ends must fall in that month: "2025-03" with 2025-03-01 to 2025-03-31 passes, but with an end of
// 2025-04-30 it is refused.
core::Result<std::string> payroll_month(const ReportInputs& in) {
  std::string month;
  if (in.query.reference_id) {
    month = *in.query.reference_id;
  } else if (in.period.from) {
    month = in.period.from->substr(0, 7);
  } else {
    return std::unexpected(
        core::missing_value("Choose a payroll month with referenceId or a one-month period."));
  }
  // The length test turns away a full date such as "2025-03-01" given as the reference.
  const bool one_month =
      month.size() == 7 &&
      (!in.query.period ||
       (in.period.from && in.period.from->starts_with(month) && in.period.to.starts_with(month)));
  if (!one_month)
    return std::unexpected(report_refusal("Payroll summary supports one payroll month."));
  return month;
}

// Converts the date range into a first month and a count of months, taking in both end months.
// With no first date in the period, the schedule begins at the company's start.
core::Result<core::Json> asset_schedule_range(const ReportInputs& in) {
  const auto first = core::date_from_text(in.start);
  const auto last = core::date_from_text(in.period.to);
  if (!first || !last) return std::unexpected(core::storage_error());
  // From November 2024 to February 2025 this is 12 + 2 - 11 + 1 = 4 months. The days play no part,
  // so two dates within one month count as 1.
  const std::int64_t months = (static_cast<std::int64_t>(last->year) - first->year) * 12 +
                              static_cast<std::int64_t>(last->month) - first->month + 1;
  core::Json range = core::Json::object();
  range["fromPeriod"] = in.start.substr(0, 7);
  range["months"] = months;
  return range;
}

using ReportArgs = std::vector<core::Json>;

// Builds the positional arguments each engine method expects; an empty list means it is called
// with none. A catalogue report without a branch here ends in the refusal at the bottom.
// aiReceivables has no branch because ai_report answers it before coming here.
core::Result<ReportArgs> report_arguments(std::string_view method, const ReportInputs& in) {
  const ListQuery& filter = in.query.filter;
  if (method == "lockHistory") {
    TAVORO_TRY(refuse_period(in,
                             "Lock history shows all recorded lock changes; it has no "
                             "accounting-period filter."));
    return ReportArgs{};
  }
  if (method == "closeChecklist") return ReportArgs{in.period.to};
  if (method == "payrollPeriodTotals") {
    std::string month = TAVORO_TRY(payroll_month(in));
    return ReportArgs{std::move(month)};
  }
  if (method == "payrollDue") {
    TAVORO_TRY(refuse_period(in, "Payroll due is a current snapshot."));
    return ReportArgs{};
  }
  // Passes the query as the caller gave it, so a preset travels as its word and not as resolved
  // dates.
  if (method == "taxWorking") return ReportArgs{write_report_query(in.query)};
  if (method == "profitAndLoss" || method == "trialBalance") {
    return ReportArgs{from_to(in.period), dims_option(filter)};
  }
  // A balance sheet is drawn up at one date, so only the end of the period is passed.
  if (method == "balanceSheet") return ReportArgs{in.period.to, dims_option(filter)};
  if (method == "contactBalances" || method == "supplierBalances") {
    TAVORO_TRY(refuse_period(in,
                             "These balances are current. Use who_owes_you or who_you_owe "
                             "for a historical date."));
    return ReportArgs{dims_option(filter)};
  }
  if (method == "agedPayables") {
    // Checked before single_id, which would otherwise quietly take the first of several suppliers.
    // No supplier at all becomes a null contactId, meaning all of them.
    if (filter.contact_ids.size() > 1) {
      return std::unexpected(core::too_large("Choose one supplier or all suppliers."));
    }
    core::Json query = core::Json::object();
    query["asAt"] = in.period.to;
    query["contactId"] = text_or_null(single_id(filter.contact_ids));
    query["dims"] = report_dims(filter);
    return ReportArgs{std::move(query)};
  }
  if (method == "supplierStatement") {
    // The referenceId takes precedence; the contact filter is consulted only when it is absent.
    std::optional<std::string> supplier = in.query.reference_id;
    if (!supplier && !filter.contact_ids.empty()) supplier = filter.contact_ids.front();
    if (!supplier) return std::unexpected(core::missing_value("Choose the supplier first."));
    core::Json query = core::Json::object();
    query["contactId"] = *supplier;
    // Uses the start with its company fallback, so an open-ended period still gives the statement
    // a definite first date.
    query["from"] = in.start;
    query["to"] = in.period.to;
    return ReportArgs{std::move(query)};
  }
  if (method == "budgetVsActual") {
    // The dimension list lets this method through for its branch filter, so the other two
    // dimensions have to be refused here.
    if (filter.department_id || filter.project_id) {
      return std::unexpected(report_refusal("This budget report supports a branch filter."));
    }
    if (!in.query.reference_id) {
      return std::unexpected(core::missing_value("Choose the budget version first."));
    }
    core::Json query = core::Json::object();
    query["id"] = *in.query.reference_id;
    query["from"] = in.start;
    query["to"] = in.period.to;
    query["branch"] = text_or_null(filter.branch_id);
    return ReportArgs{std::move(query)};
  }
  if (method == "assetSchedule") {
    core::Json range = TAVORO_TRY(asset_schedule_range(in));
    return ReportArgs{std::move(range)};
  }
  if (method == "stockByLocation") {
    TAVORO_TRY(refuse_period(
        in, "Stock by location is a current snapshot. Use stock_moves for dated movements."));
    // The limit applies to items only; a location may be given with or without one, and either is
    // sent as null when unset.
    if (filter.item_ids.size() > 1) {
      return std::unexpected(core::too_large("Choose one item or all items."));
    }
    core::Json query = core::Json::object();
    query["itemId"] = text_or_null(single_id(filter.item_ids));
    query["locationId"] = text_or_null(filter.location_id);
    return ReportArgs{std::move(query)};
  }
  if (method == "withholdingReport") {
    TAVORO_TRY(refuse_period(in,
                             "Use withholding_certificates with dates for a period-specific "
                             "view."));
    return ReportArgs{};
  }
  if (method == "vatReturnWorksheet") return ReportArgs{from_to(in.period)};
  return std::unexpected(report_refusal("This report needs a registered engine adapter."));
}

// Supplies the first date for periods that have none. A missing company is reported as invalid
// input, while a company without a text startDate is treated as a storage error.
core::Result<std::string> company_start_date(BooksContext& books, const AiReadCalls& calls) {
  const core::Json company = TAVORO_TRY(calls.context_reads(books, "company", {}));
  if (company.is_null()) return std::unexpected(core::invalid_input("No company"));
  const core::Json* start = core::json_member(company, "startDate");
  if (start == nullptr || !start->is_string()) return std::unexpected(core::storage_error());
  return start->get<std::string>();
}

}  // namespace

// Gives other read code, such as the receivables report, the money style through the same
// callback.
core::Result<core::CurrencyStyle> read_money_style(BooksContext& books, const AiReadCalls& calls) {
  return calls.money_style(books);
}

// Looks up the report, checks access, then filters, and only then runs the method. The reply is
// projected for the person and wrapped with a result id and a description of the period and
// filters used.
core::Result<core::Json> ai_report(BooksContext& books, const AiReadCalls& calls,
                                   const ReportQuery& query) {
  const auto reports = ai_reports();
  const auto row = std::ranges::find(reports, query.kind, &AiReadRow::key);
  if (row == reports.end()) {
    return std::unexpected(report_refusal("Choose a report from the registered catalogue."));
  }
  TAVORO_TRY(ai_require_read_permission(books, row->method));
  // An empty block means the report belongs to no module and needs no such check.
  if (!row->block.empty()) TAVORO_TRY(calls.require_module(books, row->block));
  TAVORO_TRY(refuse_search_filters(query.filter));
  const ResolvedReadPeriod period =
      TAVORO_TRY(resolve_read_period(books, calls.context_reads, query.period));
  const std::string company_start = TAVORO_TRY(company_start_date(books, calls));
  // A period from 2025-01-01 starts there; one without a first date starts on the company's start
  // date.
  std::string start = period.from.value_or(company_start);
  TAVORO_TRY(check_report_filters(row->method, query.filter));
  const ReportInputs inputs{query, period, std::move(start)};

  core::Json reply;
  // Receivables are worked out directly as at the period's last date; the period's first date has
  // no effect on them.
  if (row->method == "aiReceivables") {
    reply = TAVORO_TRY(ai_receivables(books, calls, period.to, query.filter));
  } else {
    const ReportArgs args = TAVORO_TRY(report_arguments(row->method, inputs));
    reply = TAVORO_TRY(calls.call(books, row->method, args));
  }
  // Both branches pass through the projection, and it must come before the count so that the count
  // describes what is returned.
  core::Json report = TAVORO_TRY(ai_project_read(books, calls.money_style, calls.record_members,
                                                 ai_report_kind(row->method), std::move(reply)));
  // A list reply counts its entries and any other reply counts as one. The same number is passed
  // twice because nothing is cut from the report here.
  const std::uint64_t count = report.is_array() ? report.size() : 1;
  const ReadScope scope = TAVORO_TRY(describe_read_filters(books, period, query.filter, count,
                                                           count, "Permitted report", row->doc));

  core::Json out = core::Json::object();
  const std::string result_id = TAVORO_TRY(new_id(books));
  out["result_id"] = "r-" + result_id;
  put_read_scope_entry(out, scope);
  out["report"] = std::move(report);
  return out;
}

// The metric name serves only to pick the catalogue row, so it is not passed on. The method's
// reply is returned as it comes, without the envelope ai_report adds.
core::Result<core::Json> ai_metric(BooksContext& books, const AiReadCalls& calls,
                                   const MetricToolQuery& query) {
  const auto metrics = ai_metrics();
  const auto row = std::ranges::find(metrics, query.metric, &AiReadRow::key);
  if (row == metrics.end()) {
    return std::unexpected(report_refusal("Choose a metric from the registered catalogue."));
  }
  const core::Json argument = write_metric_query(query);
  // The span points at the local argument, so it is valid only for the duration of this call.
  return calls.call(books, row->method, std::span(&argument, 1));
}

core::Result<core::Json> ai_report_method(BooksContext& books, const AiReadCalls& calls,
                                          std::span<const core::Json> args) {
  const ReportQuery query = TAVORO_TRY(parse_report_query(argument_at(args, 0)));
  return ai_report(books, calls, query);
}

// Expects a period that is already resolved, unlike ai_report, which resolves the caller's own.
// Only its last date is used.
core::Result<core::Json> ai_receivables_method(BooksContext& books, const AiReadCalls& calls,
                                               std::span<const core::Json> args) {
  const ResolvedReadPeriod period = TAVORO_TRY(read_resolved_read_period(argument_at(args, 0)));
  ListQuery filter;
  // A null filter keeps the default one, which covers all customers and dimensions.
  if (const core::Json& given = argument_at(args, 1); !given.is_null()) {
    TAVORO_TRY(core::check_command_input(given));
    auto read = parse_list_query(given);
    // The parser's own error is replaced by the general fields error, so callers see one kind of
    // failure for a malformed filter.
    if (!read) return std::unexpected(core::fields_error());
    filter = std::move(*read);
  }
  return ai_receivables(books, calls, period.to, filter);
}

core::Result<core::Json> ai_metric_method(BooksContext& books, const AiReadCalls& calls,
                                          std::span<const core::Json> args) {
  const MetricToolQuery query = TAVORO_TRY(parse_read_query<MetricToolQuery>(argument_at(args, 0)));
  return ai_metric(books, calls, query);
}

}  // namespace tavoro::db
