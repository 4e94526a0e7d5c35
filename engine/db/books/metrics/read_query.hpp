// The assistant's read query records that the books' metrics take before the
// assistant's reads land: the list filter (`ListQuery` with its `ReadSort`) and
// the report query; the requested period (`ReadPeriod`) is the assistant's read
// period. Each reads from an object or from an
// array of its values in field order; unknown fields are refused.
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

}  // namespace tavoro::db
