/*
 * Turns a LeaveTypeInput into one row of leave_types with a single upsert statement. The insert
 * text stops at an open conflict clause, and put_leave_type_row completes it with either the
 * update list or NOTHING before it binds the values. Small helpers convert the numbers, optionals
 * and flags, so a flag is stored as 1 or 0 and an empty optional as NULL.
 */
#include "db/hr/leave_types/leave_type_row.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Binding goes by position, so these 17 columns, the 17 placeholders and the value list in
// put_leave_type_row must keep the same order.
constexpr std::string_view kInsertLeaveType =
    "INSERT INTO leave_types(id,pack_key,name,unit,entitlement_milli,accrual,pay_tiers_json,"
    "eligible_after_months,carry_over_max_milli,expiry_months,requires_document,"
    "min_notice_days,statutory_min_milli,health_class,pauses_accrual,show_type_to_team,"
    "archived) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(id) DO ";

// A column added to the insert has to be added here too, or saving an existing type would keep the
// old value without any error.
constexpr std::string_view kUpdateLeaveType =
    "UPDATE SET name=excluded.name,unit=excluded.unit,"
    "entitlement_milli=excluded.entitlement_milli,accrual=excluded.accrual,"
    "pay_tiers_json=excluded.pay_tiers_json,eligible_after_months=excluded.eligible_after_months,"
    "carry_over_max_milli=excluded.carry_over_max_milli,expiry_months=excluded.expiry_months,"
    "requires_document=excluded.requires_document,min_notice_days=excluded.min_notice_days,"
    "statutory_min_milli=excluded.statutory_min_milli,health_class=excluded.health_class,"
    "pauses_accrual=excluded.pauses_accrual,show_type_to_team=excluded.show_type_to_team,"
    "archived=excluded.archived";

SqlValue number_sql(std::uint32_t value) {
  return SqlValue(std::int64_t{value});
}

SqlValue optional_sql(const std::optional<std::uint32_t>& value) {
  return value ? number_sql(*value) : SqlValue();
}

SqlValue flag_sql(bool flag) {
  return SqlValue(std::int64_t{flag ? 1 : 0});
}

}  // namespace

core::Status put_leave_type_row(BooksContext& books, const LeaveTypeInput& row,
                                LeaveTypeRowConflict conflict) {
  // Tiers that cannot be turned into text fail here, before any SQL runs.
  const std::string tiers = TAVORO_TRY(compact_json_text(leave_pay_tiers_to_json(row.pay_tiers)));
  std::string sql(kInsertLeaveType);
  // NOTHING covers a clash on id alone; another broken constraint still fails the statement.
  sql += conflict == LeaveTypeRowConflict::Update ? kUpdateLeaveType : "NOTHING";
  TAVORO_TRY(sql_execute(
      books.connection, sql,
      {sql_optional_text(row.id), sql_optional_text(row.pack_key), SqlValue(row.name),
       SqlValue(row.unit), number_sql(row.entitlement_milli), SqlValue(row.accrual),
       SqlValue(tiers), number_sql(row.eligible_after_months),
       optional_sql(row.carry_over_max_milli), optional_sql(row.expiry_months),
       flag_sql(row.requires_document), number_sql(row.min_notice_days),
       number_sql(row.statutory_min_milli), flag_sql(row.health_class),
       flag_sql(row.pauses_accrual), flag_sql(row.show_type_to_team), flag_sql(row.archived)}));
  return {};
}

}  // namespace tavoro::db
