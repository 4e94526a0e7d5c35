// The arguments of the command groups' read methods (queries), with their member
// lists. Defaults and bounds beyond the types below (how many rows a limit may
// ask for, what an absent date means) belong to the command running the query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/base/arg_record.hpp"
#include "db/base/input_records.hpp"

namespace tavoro::db {

struct MoneyHistoryQuery {
  std::uint32_t limit = 0;
  std::optional<std::uint64_t> offset;
  std::optional<std::string> money_account_id;
  std::optional<std::string> search;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<MoneyDirection> direction;

  bool operator==(const MoneyHistoryQuery&) const = default;
};

constexpr auto record_fields(RecordTag<MoneyHistoryQuery>) {
  using R = MoneyHistoryQuery;
  return fields(member<&R::limit, as_int<std::uint32_t>>("limit"),
                member<&R::offset, as_row_offset>("offset"),
                member<&R::money_account_id, as_identifier>("moneyAccountId"),
                member<&R::search, as_text>("search"), member<&R::from, as_date>("from"),
                member<&R::to, as_date>("to"),
                member<&R::direction, as_money_direction>("direction"));
}

struct PracticeSummaryQuery {
  std::string period_end;

  bool operator==(const PracticeSummaryQuery&) const = default;
};

constexpr auto record_fields(RecordTag<PracticeSummaryQuery>) {
  return fields(member<&PracticeSummaryQuery::period_end, as_date>("periodEnd"));
}

struct MonthlyTotalsInput {
  std::int64_t months = 0;  // signed, so that any whole number reaches the range check
  std::string to;

  bool operator==(const MonthlyTotalsInput&) const = default;
};

constexpr auto record_fields(RecordTag<MonthlyTotalsInput>) {
  return fields(member<&MonthlyTotalsInput::months, as_int<std::int64_t>>("months"),
                member<&MonthlyTotalsInput::to, as_date>("to"));
}

// The date window of the sales reads and of counts: an optional day, the books'
// today when absent.
struct DateWindowQuery {
  std::optional<std::string> today;

  bool operator==(const DateWindowQuery&) const = default;
};

constexpr auto record_fields(RecordTag<DateWindowQuery>) {
  return fields(member<&DateWindowQuery::today, as_date>("today"));
}

struct DimensionQuery {
  std::optional<DimensionKind> kind;
  std::optional<bool> archived;

  bool operator==(const DimensionQuery&) const = default;
};

constexpr auto record_fields(RecordTag<DimensionQuery>) {
  return fields(member<&DimensionQuery::kind, as_dimension_kind>("kind"),
                member<&DimensionQuery::archived, as_bool>("archived"));
}

struct AuditLogQuery {
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::string> actor_id;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> cursor;

  bool operator==(const AuditLogQuery&) const = default;
};

constexpr auto record_fields(RecordTag<AuditLogQuery>) {
  using R = AuditLogQuery;
  return fields(member<&R::from, as_date>("from"), member<&R::to, as_date>("to"),
                member<&R::actor_id, as_text>("actorId"),
                member<&R::limit, as_int<std::uint32_t>>("limit"),
                member<&R::cursor, as_text>("cursor"));
}

struct PayrollNextQuery {
  std::string today;

  bool operator==(const PayrollNextQuery&) const = default;
};

constexpr auto record_fields(RecordTag<PayrollNextQuery>) {
  return fields(member<&PayrollNextQuery::today, as_date>("today"));
}

struct ApprovalInboxRowsQuery {
  std::optional<std::uint32_t> limit;

  bool operator==(const ApprovalInboxRowsQuery&) const = default;
};

constexpr auto record_fields(RecordTag<ApprovalInboxRowsQuery>) {
  return fields(member<&ApprovalInboxRowsQuery::limit, as_int<std::uint32_t>>("limit"));
}

struct StockAlertsQuery {
  std::optional<std::string> location_id;
  std::optional<std::uint32_t> limit;

  bool operator==(const StockAlertsQuery&) const = default;
};

constexpr auto record_fields(RecordTag<StockAlertsQuery>) {
  return fields(member<&StockAlertsQuery::location_id, as_identifier>("locationId"),
                member<&StockAlertsQuery::limit, as_int<std::uint32_t>>("limit"));
}

// Also the argument of peopleToday, which names the same one member.
struct ReceivablesAgeingQuery {
  std::string as_at;

  bool operator==(const ReceivablesAgeingQuery&) const = default;
};
using PeopleTodayQuery = ReceivablesAgeingQuery;

constexpr auto record_fields(RecordTag<ReceivablesAgeingQuery>) {
  return fields(member<&ReceivablesAgeingQuery::as_at, as_date>("asAt"));
}

struct SalesSummaryQuery {
  std::string from;
  std::string to;

  bool operator==(const SalesSummaryQuery&) const = default;
};

constexpr auto record_fields(RecordTag<SalesSummaryQuery>) {
  return fields(member<&SalesSummaryQuery::from, as_date>("from"),
                member<&SalesSummaryQuery::to, as_date>("to"));
}

struct ReceivablesSummaryQuery {
  std::string as_at;
  std::uint32_t due_within_days = 0;

  bool operator==(const ReceivablesSummaryQuery&) const = default;
};

constexpr auto record_fields(RecordTag<ReceivablesSummaryQuery>) {
  using R = ReceivablesSummaryQuery;
  return fields(member<&R::as_at, as_date>("asAt"),
                member<&R::due_within_days, as_int<std::uint32_t>>("dueWithinDays"));
}

}  // namespace tavoro::db
