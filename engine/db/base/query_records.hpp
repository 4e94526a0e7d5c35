// The arguments of the command groups' read methods (queries), with their member
// lists. Defaults and bounds beyond the types below (how many rows a limit may
// ask for, what an absent date means) belong to the command running the query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "db/base/input_records.hpp"

namespace tavoro::db {

// The optional members tell absent from given, so offset 0 and no offset stay distinct. `limit`
// has no absent state and starts at 0.
struct MoneyHistoryQuery {
  std::uint32_t limit = 0;
  std::optional<std::uint64_t> offset;
  std::optional<std::string> money_account_id;
  std::optional<std::string> search;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<MoneyDirection> direction;

  // Compares every member, so a new one joins the comparison by itself. An absent `search` is not
  // equal to an empty one.
  bool operator==(const MoneyHistoryQuery&) const = default;
};

// The tag carries only the type, which picks this overload. A member added to the struct is not
// read from JSON until it is listed here too.
constexpr auto record_fields(core::RecordTag<MoneyHistoryQuery>) {
  using R = MoneyHistoryQuery;
  // The JSON keys are spelled out apart from the C++ names, as `money_account_id` and
  // "moneyAccountId", so renaming a field leaves what callers send unchanged.
  return core::fields(core::member<&R::limit, core::as_int<std::uint32_t>>("limit"),
                      core::member<&R::offset, core::as_row_offset>("offset"),
                      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      core::member<&R::search, core::as_text>("search"),
                      core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::direction, as_money_direction>("direction"));
}

// Holds the last day alone; nothing here gives the period's start or length.
struct PracticeSummaryQuery {
  std::string period_end;

  bool operator==(const PracticeSummaryQuery&) const = default;
};

// The day stays text in the record; as_date is the reader that stands between the JSON value and
// the field.
constexpr auto record_fields(core::RecordTag<PracticeSummaryQuery>) {
  return core::fields(core::member<&PracticeSummaryQuery::period_end, core::as_date>("periodEnd"));
}

// Zero and negative months fit the field, so code that counts back from `to` relies on the range
// check having run first.
struct MonthlyTotalsInput {
  std::int64_t months = 0;  // signed, so that any whole number reaches the range check
  std::string to;

  bool operator==(const MonthlyTotalsInput&) const = default;
};

// The reader's integer type is the field's own; change the two together, or values that fit one
// may not fit the other.
constexpr auto record_fields(core::RecordTag<MonthlyTotalsInput>) {
  return core::fields(
      core::member<&MonthlyTotalsInput::months, core::as_int<std::int64_t>>("months"),
      core::member<&MonthlyTotalsInput::to, core::as_date>("to"));
}

// The date window of the sales reads and of counts: an optional day, the books'
// today when absent.
struct DateWindowQuery {
  // Kept as an optional so that the code running the query can tell an absent day from a given
  // one.
  std::optional<std::string> today;

  bool operator==(const DateWindowQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<DateWindowQuery>) {
  return core::fields(core::member<&DateWindowQuery::today, core::as_date>("today"));
}

// `archived` has three states: absent, true and false, so false is a filter and not the lack of
// one. In the same way an empty `ids` differs from an absent one.
struct DimensionQuery {
  std::optional<DimensionKind> kind;
  std::optional<bool> archived;
  std::optional<std::vector<std::string>> ids;  // those dimensions alone, each by its key

  bool operator==(const DimensionQuery&) const = default;
};

// `ids` goes through the same text-list reader that read_named_ids uses, so both take the same
// form of list.
constexpr auto record_fields(core::RecordTag<DimensionQuery>) {
  return core::fields(core::member<&DimensionQuery::kind, as_dimension_kind>("kind"),
                      core::member<&DimensionQuery::archived, core::as_bool>("archived"),
                      core::member<&DimensionQuery::ids, core::as_text_list>("ids"));
}

// Every member is optional, `limit` included, so an empty query is a valid value and equals a
// default-constructed one.
struct AuditLogQuery {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> actor_id;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> cursor;

  bool operator==(const AuditLogQuery&) const = default;
};

// `actorId` is read as plain text, not with the as_identifier reader used for `moneyAccountId` and
// `locationId`.
constexpr auto record_fields(core::RecordTag<AuditLogQuery>) {
  using R = AuditLogQuery;
  return core::fields(core::member<&R::from, core::as_date>("from"),
                      core::member<&R::to, core::as_date>("to"),
                      core::member<&R::actor_id, core::as_text>("actorId"),
                      core::member<&R::limit, core::as_int<std::uint32_t>>("limit"),
                      core::member<&R::cursor, core::as_text>("cursor"));
}

// Unlike DateWindowQuery, `today` is a plain string here, so the record itself cannot express an
// absent day.
struct PayrollNextQuery {
  std::string today;

  bool operator==(const PayrollNextQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<PayrollNextQuery>) {
  return core::fields(core::member<&PayrollNextQuery::today, core::as_date>("today"));
}

// An absent limit stays distinct from a limit of 0; code that uses it must handle both.
struct ApprovalInboxRowsQuery {
  std::optional<std::uint32_t> limit;

  bool operator==(const ApprovalInboxRowsQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<ApprovalInboxRowsQuery>) {
  return core::fields(
      core::member<&ApprovalInboxRowsQuery::limit, core::as_int<std::uint32_t>>("limit"));
}

// The two members are independent: a location may come without a limit, and a limit without a
// location.
struct StockAlertsQuery {
  std::optional<std::string> location_id;
  std::optional<std::uint32_t> limit;

  bool operator==(const StockAlertsQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<StockAlertsQuery>) {
  return core::fields(
      core::member<&StockAlertsQuery::location_id, core::as_identifier>("locationId"),
      core::member<&StockAlertsQuery::limit, core::as_int<std::uint32_t>>("limit"));
}

// Also the argument of peopleToday, which names the same one member.
struct ReceivablesAgeingQuery {
  // PeopleTodayQuery is an alias and not a type of its own, so a member added here changes both
  // queries.
  std::string as_at;

  bool operator==(const ReceivablesAgeingQuery&) const = default;
};
using PeopleTodayQuery = ReceivablesAgeingQuery;

// Serves PeopleTodayQuery as well; a second overload for the alias would define this same function
// twice.
constexpr auto record_fields(core::RecordTag<ReceivablesAgeingQuery>) {
  return core::fields(core::member<&ReceivablesAgeingQuery::as_at, core::as_date>("asAt"));
}

// The two days are separate texts, and the type sets no order between them.
struct SalesSummaryQuery {
  std::string from;
  std::string to;

  bool operator==(const SalesSummaryQuery&) const = default;
};

// Each day is read by itself; `from` and `to` are not compared with each other here.
constexpr auto record_fields(core::RecordTag<SalesSummaryQuery>) {
  return core::fields(core::member<&SalesSummaryQuery::from, core::as_date>("from"),
                      core::member<&SalesSummaryQuery::to, core::as_date>("to"));
}

// `due_within_days` is a number of days and not a date. Being unsigned it cannot hold a negative
// span, and it starts at 0.
struct ReceivablesSummaryQuery {
  std::string as_at;
  std::uint32_t due_within_days = 0;

  bool operator==(const ReceivablesSummaryQuery&) const = default;
};

constexpr auto record_fields(core::RecordTag<ReceivablesSummaryQuery>) {
  using R = ReceivablesSummaryQuery;
  return core::fields(
      core::member<&R::as_at, core::as_date>("asAt"),
      core::member<&R::due_within_days, core::as_int<std::uint32_t>>("dueWithinDays"));
}

}  // namespace tavoro::db
