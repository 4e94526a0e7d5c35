// The query records the assistant's read tools take: the list filter
// (`ListQuery` with its `ReadSort`), the report, find, get, resolve, explain
// and check queries, and the metric tool's query; the requested period
// (`ReadPeriod`) is read_period.hpp's. Each reads from an object or from an
// array of its values in field order; unknown fields are refused, and every
// refusal is INVALID_INPUT core::kCheckFields. The books' metrics and tax
// working read the same records.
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
#include "db/ai/read_period.hpp"

namespace tavoro::db {

struct ReadSort {
  std::string by;
  bool descending = false;

  bool operator==(const ReadSort&) const = default;
};

// Absent or null lists read as empty, absent or null flags as false. `min` and
// `max` keep the decimal text as given; the read that honours them converts it.
struct ListQuery {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::vector<std::string> contact_ids;
  std::vector<std::string> account_ids;
  std::vector<std::string> item_ids;
  std::vector<std::string> status;
  std::optional<std::string> text;
  std::optional<std::string> min;
  std::optional<std::string> max;
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;
  std::optional<std::string> location_id;
  bool mine = false;
  bool include_pending = false;
  std::optional<ReadSort> sort;
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;

  bool operator==(const ListQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<ReadSort>) {
  return core::list_fields(core::member<&ReadSort::by, core::as_text>("by"),
                           core::member<&ReadSort::descending, core::as_bool>("descending"));
}

constexpr auto record_fields(core::RecordTag<ListQuery>) {
  using Q = ListQuery;
  constexpr core::Presence kOptional = core::Presence::Optional;
  return core::list_fields(
      core::member<&Q::from, core::as_text>("from"), core::member<&Q::to, core::as_text>("to"),
      core::member<&Q::contact_ids, core::as_text_list>("contactIds", kOptional),
      core::member<&Q::account_ids, core::as_text_list>("accountIds", kOptional),
      core::member<&Q::item_ids, core::as_text_list>("itemIds", kOptional),
      core::member<&Q::status, core::as_text_list>("status", kOptional),
      core::member<&Q::text, core::as_text>("text"), core::member<&Q::min, core::as_text>("min"),
      core::member<&Q::max, core::as_text>("max"),
      core::member<&Q::branch_id, core::as_text>("branchId"),
      core::member<&Q::department_id, core::as_text>("departmentId"),
      core::member<&Q::project_id, core::as_text>("projectId"),
      core::member<&Q::location_id, core::as_text>("locationId"),
      core::member<&Q::mine, core::as_bool>("mine", kOptional),
      core::member<&Q::include_pending, core::as_bool>("includePending", kOptional),
      core::member<&Q::sort, core::as_record<ReadSort>>("sort"),
      core::member<&Q::cursor, core::as_text>("cursor"),
      core::member<&Q::limit, core::as_int<std::uint32_t>>("limit"));
}

// A ListQuery from one value; any refusal is INVALID_INPUT core::kCheckFields.
inline core::Result<ListQuery> parse_list_query(const core::Json& value) {
  return core::read_record<ListQuery>(value);
}

// The argument of the report reads and of the tax working: which report, over
// which period and lines, and the record or tax obligation it is about.
struct ReportQuery {
  std::string kind;
  std::optional<ReadPeriod> period;
  ListQuery filter;
  std::optional<std::string> reference_id;
  std::optional<std::string> obligation;

  bool operator==(const ReportQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<ReportQuery>) {
  using Q = ReportQuery;
  return core::list_fields(
      core::member<&Q::kind, core::as_text>("kind"),
      core::member<&Q::period, core::as_record<ReadPeriod>>("period"),
      core::member<&Q::filter, core::as_record<ListQuery>>("filter", core::Presence::Optional),
      core::member<&Q::reference_id, core::as_text>("referenceId"),
      core::member<&Q::obligation, core::as_text>("obligation"));
}

// A ReportQuery from one value; any refusal is INVALID_INPUT core::kCheckFields.
inline core::Result<ReportQuery> parse_report_query(const core::Json& value) {
  return core::read_record<ReportQuery>(value);
}

// The metric tool's groupings and amount basis (the metric methods' own query
// is the books' MetricQuery).
enum class ReadBasis : std::uint8_t { Net, Gross };
inline constexpr std::array<std::string_view, 2> kReadBasisWords{"net", "gross"};
enum class ReadGrouping : std::uint8_t {
  Account,
  Category,
  Contact,
  Day,
  Month,
  Branch,
  Department,
  Project,
};
inline constexpr std::array<std::string_view, 8> kReadGroupingWords{
    "account", "category", "contact", "day", "month", "branch", "department", "project"};

// The argument of aiMetric: the metric family, then what to measure of it.
struct MetricToolQuery {
  std::string metric;
  std::string measure;
  std::optional<ReadBasis> basis;  // none: the metric's own
  std::vector<ReadGrouping> group_by;
  ListQuery filter;
  std::optional<ReadPeriod> period;
  std::optional<std::string> compare;  // the metric's own comparison word

  bool operator==(const MetricToolQuery&) const = default;
};

struct FindQuery {
  std::string entity;
  ListQuery filter;
  std::optional<ReadPeriod> period;
  std::optional<std::string> fields;

  bool operator==(const FindQuery&) const = default;
};

struct GetQuery {
  std::string kind;
  std::string id;

  bool operator==(const GetQuery&) const = default;
};

struct ResolveQuery {
  std::vector<std::string> kinds;
  std::string text;
  std::optional<std::uint8_t> limit;
  ListQuery filter;

  bool operator==(const ResolveQuery&) const = default;
};

struct ResolveKindQuery {
  std::string text;
  std::optional<std::uint8_t> limit;
  ListQuery filter;

  bool operator==(const ResolveKindQuery&) const = default;
};

struct ExplainQuery {
  std::string kind;
  std::optional<MetricToolQuery> metric;
  std::optional<std::string> change_id;
  std::optional<std::string> current_line_id;
  std::optional<std::string> previous_line_id;

  bool operator==(const ExplainQuery&) const = default;
};

struct CheckQuery {
  std::string check;
  std::optional<ReadPeriod> period;

  bool operator==(const CheckQuery&) const = default;
};

inline constexpr auto as_read_basis = core::as_word<ReadBasis, kReadBasisWords>;
inline constexpr auto as_read_grouping = core::as_word<ReadGrouping, kReadGroupingWords>;

constexpr auto record_fields(core::RecordTag<MetricToolQuery>) {
  using Q = MetricToolQuery;
  constexpr core::Presence kOptional = core::Presence::Optional;
  return core::list_fields(
      core::member<&Q::metric, core::as_text>("metric"),
      core::member<&Q::measure, core::as_text>("measure"),
      core::member<&Q::basis, as_read_basis>("basis"),
      core::member<&Q::group_by, core::as_list<as_read_grouping>>("groupBy", kOptional),
      core::member<&Q::filter, core::as_record<ListQuery>>("filter", kOptional),
      core::member<&Q::period, core::as_record<ReadPeriod>>("period"),
      core::member<&Q::compare, core::as_text>("compare"));
}

constexpr auto record_fields(core::RecordTag<FindQuery>) {
  using Q = FindQuery;
  return core::list_fields(
      core::member<&Q::entity, core::as_text>("entity"),
      core::member<&Q::filter, core::as_record<ListQuery>>("filter", core::Presence::Optional),
      core::member<&Q::period, core::as_record<ReadPeriod>>("period"),
      core::member<&Q::fields, core::as_text>("fields"));
}

constexpr auto record_fields(core::RecordTag<GetQuery>) {
  return core::list_fields(core::member<&GetQuery::kind, core::as_text>("kind"),
                           core::member<&GetQuery::id, core::as_text>("id"));
}

constexpr auto record_fields(core::RecordTag<ResolveQuery>) {
  using Q = ResolveQuery;
  return core::list_fields(
      core::member<&Q::kinds, core::as_text_list>("kinds"),
      core::member<&Q::text, core::as_text>("text"),
      core::member<&Q::limit, core::as_int<std::uint8_t>>("limit"),
      core::member<&Q::filter, core::as_record<ListQuery>>("filter", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<ResolveKindQuery>) {
  using Q = ResolveKindQuery;
  return core::list_fields(
      core::member<&Q::text, core::as_text>("text"),
      core::member<&Q::limit, core::as_int<std::uint8_t>>("limit"),
      core::member<&Q::filter, core::as_record<ListQuery>>("filter", core::Presence::Optional));
}

constexpr auto record_fields(core::RecordTag<ExplainQuery>) {
  using Q = ExplainQuery;
  return core::list_fields(core::member<&Q::kind, core::as_text>("kind"),
                           core::member<&Q::metric, core::as_record<MetricToolQuery>>("metric"),
                           core::member<&Q::change_id, core::as_text>("changeId"),
                           core::member<&Q::current_line_id, core::as_text>("currentLineId"),
                           core::member<&Q::previous_line_id, core::as_text>("previousLineId"));
}

constexpr auto record_fields(core::RecordTag<CheckQuery>) {
  return core::list_fields(
      core::member<&CheckQuery::check, core::as_text>("check"),
      core::member<&CheckQuery::period, core::as_record<ReadPeriod>>("period"));
}

inline constexpr std::uint8_t kResolverLimitDefault = 6;
inline constexpr std::uint8_t kResolverLimitMost = 10;

// A resolver's candidate limit: 6 when absent, else 1 to 10.
inline core::Result<std::uint8_t> check_resolver_limit(std::optional<std::uint8_t> limit) {
  const std::uint8_t checked = limit.value_or(kResolverLimitDefault);
  if (checked < 1 || checked > kResolverLimitMost) {
    return std::unexpected(core::invalid_input("Choose a resolver limit from one to ten."));
  }
  return checked;
}

// Any of the query records from one value; any refusal is INVALID_INPUT
// core::kCheckFields.
template <class Query>
core::Result<Query> parse_read_query(const core::Json& value) {
  return core::read_record<Query>(value);
}

}  // namespace tavoro::db
