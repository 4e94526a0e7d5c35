// The assistant's read query records that the books' metrics take before the
// assistant's reads land: the list filter (`ListQuery` with its `ReadSort`) and
// the requested period (`ReadPeriod`). Each reads from an object or from an
// array of its values in field order; unknown fields are refused.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/arg_record.hpp"

namespace tavoro::db {

enum class ReadPreset : std::uint8_t {
  Today,
  ThisMonth,
  LastMonth,
  ThisQuarter,
  LastQuarter,
  ThisFiscalYear,
  LastFiscalYear,
  YearToDate,
  AllTime,
};
inline constexpr std::array<std::string_view, 9> kReadPresetWords{
    "today",        "this_month",       "last_month",       "this_quarter",
    "last_quarter", "this_fiscal_year", "last_fiscal_year", "year_to_date",
    "all_time"};

// Dates stay text here: the period resolver checks them, with its own messages.
struct ReadPeriod {
  std::optional<ReadPreset> preset;
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool operator==(const ReadPeriod&) const = default;
};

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

inline constexpr auto as_read_preset = as_word<ReadPreset, kReadPresetWords>;

constexpr auto record_fields(RecordTag<ReadPeriod>) {
  return list_fields(member<&ReadPeriod::preset, as_read_preset>("preset"),
                     member<&ReadPeriod::from, as_text>("from"),
                     member<&ReadPeriod::to, as_text>("to"));
}

constexpr auto record_fields(RecordTag<ReadSort>) {
  return list_fields(member<&ReadSort::by, as_text>("by"),
                     member<&ReadSort::descending, as_bool>("descending"));
}

constexpr auto record_fields(RecordTag<ListQuery>) {
  using Q = ListQuery;
  constexpr Presence kOptional = Presence::Optional;
  return list_fields(
      member<&Q::from, as_text>("from"), member<&Q::to, as_text>("to"),
      member<&Q::contact_ids, as_text_list>("contactIds", kOptional),
      member<&Q::account_ids, as_text_list>("accountIds", kOptional),
      member<&Q::item_ids, as_text_list>("itemIds", kOptional),
      member<&Q::status, as_text_list>("status", kOptional), member<&Q::text, as_text>("text"),
      member<&Q::min, as_text>("min"), member<&Q::max, as_text>("max"),
      member<&Q::branch_id, as_text>("branchId"),
      member<&Q::department_id, as_text>("departmentId"),
      member<&Q::project_id, as_text>("projectId"), member<&Q::location_id, as_text>("locationId"),
      member<&Q::mine, as_bool>("mine", kOptional),
      member<&Q::include_pending, as_bool>("includePending", kOptional),
      member<&Q::sort, as_record<ReadSort>>("sort"), member<&Q::cursor, as_text>("cursor"),
      member<&Q::limit, as_int<std::uint32_t>>("limit"));
}

// A ListQuery from one value; any refusal is INVALID_INPUT core::kCheckFields.
inline core::Result<ListQuery> parse_list_query(const core::Json& value) {
  return read_record<ListQuery>(value);
}

}  // namespace tavoro::db
