/*
 * Moves leave types between database rows, JSON and the LeaveTypeInput record, and answers pay and
 * wording questions about them. The record_fields tables drive the reading of JSON, both for
 * incoming arguments and for the pay tiers stored as JSON text in a row. Row reading is strict: a
 * number outside its range or malformed tiers give a storage error instead of a default. Writing
 * JSON is done by hand, so its keys must be kept matching the tables.
 */
#include <nlohmann/json.hpp>

#include <limits>
#include <utility>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"

namespace tavoro::db {

// These keys are also the ones inside the stored pay_tiers_json column, so renaming one would make
// existing rows unreadable, not just change the API.
constexpr auto record_fields(core::RecordTag<LeavePayTier>) {
  using R = LeavePayTier;
  using core::member;
  return core::list_fields(member<&R::days_milli, core::as_int<std::uint32_t>>("daysMilli"),
                           member<&R::pay_bps, core::as_int<std::uint32_t>>("payBps"));
}

// A new field needs an entry here to be read from JSON, a line in leave_type_to_json to be sent
// back, and one in read_leave_type_row if it has a column.
constexpr auto record_fields(core::RecordTag<LeaveTypeInput>) {
  using R = LeaveTypeInput;
  using core::member;
  constexpr auto as_u32 = &core::as_int<std::uint32_t>;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::pack_key, core::as_text>("packKey"),
      member<&R::name, core::as_text>("name"), member<&R::unit, core::as_text>("unit"),
      member<&R::entitlement_milli, as_u32>("entitlementMilli"),
      member<&R::accrual, core::as_text>("accrual"),
      member<&R::pay_tiers, core::as_list<core::as_record<LeavePayTier>>>("payTiers"),
      member<&R::eligible_after_months, as_u32>("eligibleAfterMonths"),
      member<&R::carry_over_max_milli, as_u32>("carryOverMaxMilli"),
      member<&R::expiry_months, as_u32>("expiryMonths"),
      member<&R::requires_document, core::as_bool>("requiresDocument"),
      member<&R::min_notice_days, as_u32>("minNoticeDays"),
      member<&R::statutory_min_milli, as_u32>("statutoryMinMilli"),
      member<&R::health_class, core::as_bool>("healthClass"),
      member<&R::pauses_accrual, core::as_bool>("pausesAccrual"),
      member<&R::show_type_to_team, core::as_bool>("showTypeToTeam"),
      member<&R::archived, core::as_bool>("archived"),
      member<&R::override_note, core::as_text>("overrideNote"));
}

namespace {

// Held as a signed 64-bit value so the range check compares like with like, before any narrowing.
constexpr std::int64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Accepts 0 to 4,294,967,295; without the check a stored -1 would turn into the largest value in
// the cast.
core::Result<std::uint32_t> u32_column(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  if (value < 0 || value > kMaxU32) return std::unexpected(core::storage_error());
  return static_cast<std::uint32_t>(value);
}

// Null means the value is not set, but a column absent from the row is a storage error, so a query
// that forgets to select it can't pass as "no limit".
core::Result<std::optional<std::uint32_t>> optional_u32_column(const RowMap& row,
                                                               std::string_view column) {
  const auto cell = row.find(column);
  if (cell == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(cell->second)) return std::nullopt;
  return u32_column(row, column);
}

// Any non-zero integer counts as true.
core::Result<bool> flag_column(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return value != 0;
}

// Text that isn't a JSON array, or an array with an entry that doesn't read as a tier, fails the
// row. An empty array is valid and leaves the type without tiers, a case pay_bps_at handles on its
// own.
core::Result<std::vector<LeavePayTier>> stored_pay_tiers(const RowMap& row) {
  const std::string_view text = TAVORO_TRY(row_str(row, "pay_tiers_json"));
  const core::Json parsed = core::parse_json(text);
  if (!parsed.is_array()) return std::unexpected(core::storage_error());
  auto tiers = core::as_list<core::as_record<LeavePayTier>>(parsed);
  if (!tiers) return std::unexpected(core::storage_error());
  return std::move(*tiers);
}

}  // namespace

// Expects every column of leave_types, as SELECT * gives. override_note is not read from the row,
// so it stays empty on a loaded type.
core::Result<LeaveTypeInput> read_leave_type_row(const RowMap& row) {
  LeaveTypeInput type;
  type.pay_tiers = TAVORO_TRY(stored_pay_tiers(row));
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  // Copied into a string of its own because the view refers to text the record must outlive.
  type.id = std::string(id);
  type.pack_key = TAVORO_TRY(row_text(row, "pack_key"));
  const std::string_view name = TAVORO_TRY(row_str(row, "name"));
  type.name = std::string(name);
  const std::string_view unit = TAVORO_TRY(row_str(row, "unit"));
  type.unit = std::string(unit);
  type.entitlement_milli = TAVORO_TRY(u32_column(row, "entitlement_milli"));
  const std::string_view accrual = TAVORO_TRY(row_str(row, "accrual"));
  type.accrual = std::string(accrual);
  type.eligible_after_months = TAVORO_TRY(u32_column(row, "eligible_after_months"));
  type.carry_over_max_milli = TAVORO_TRY(optional_u32_column(row, "carry_over_max_milli"));
  type.expiry_months = TAVORO_TRY(optional_u32_column(row, "expiry_months"));
  type.requires_document = TAVORO_TRY(flag_column(row, "requires_document"));
  type.min_notice_days = TAVORO_TRY(u32_column(row, "min_notice_days"));
  type.statutory_min_milli = TAVORO_TRY(u32_column(row, "statutory_min_milli"));
  type.health_class = TAVORO_TRY(flag_column(row, "health_class"));
  type.pauses_accrual = TAVORO_TRY(flag_column(row, "pauses_accrual"));
  type.show_type_to_team = TAVORO_TRY(flag_column(row, "show_type_to_team"));
  type.archived = TAVORO_TRY(flag_column(row, "archived"));
  return type;
}

// Types in use come first, archived ones after them, each group by name without regard to ASCII
// case and then by id. One unreadable row fails the list.
core::Result<std::vector<LeaveTypeInput>> list_leave_types(BooksContext& books) {
  std::vector<LeaveTypeInput> types;
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM leave_types ORDER BY archived,name COLLATE NOCASE,id",
                            {}, [&](RowMap&& row) -> core::Result<RowFlow> {
                              LeaveTypeInput type = TAVORO_TRY(read_leave_type_row(row));
                              types.push_back(std::move(type));
                              return RowFlow::Continue;
                            }));
  return types;
}

// Archived types are found too; a caller that must refuse them has to check the flag.
core::Result<LeaveTypeInput> load_leave_type(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM leave_types WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::invalid_input("Leave type not found"));
  return read_leave_type_row(*row);
}

core::Result<LeaveTypeInput> read_leave_type_input(const core::Json& value) {
  return core::read_record<LeaveTypeInput>(value);
}

core::Result<LeaveTypeInput> read_checked_leave_type_input(const core::Json& argument) {
  return core::read_checked_record<LeaveTypeInput>(argument);
}

core::Json leave_pay_tiers_to_json(const std::vector<LeavePayTier>& tiers) {
  core::Json out = core::Json::array();
  for (const LeavePayTier& tier : tiers) {
    out.push_back(core::Json{{"daysMilli", tier.days_milli}, {"payBps", tier.pay_bps}});
  }
  return out;
}

// Unset optional fields are written as null, so their keys are still present; overrideNote is the
// exception and is left out when empty.
core::Json leave_type_to_json(const LeaveTypeInput& type) {
  core::Json out = {{"id", core::optional_json(type.id)},
                    {"packKey", core::optional_json(type.pack_key)},
                    {"name", type.name},
                    {"unit", type.unit},
                    {"entitlementMilli", type.entitlement_milli},
                    {"accrual", type.accrual},
                    {"payTiers", leave_pay_tiers_to_json(type.pay_tiers)},
                    {"eligibleAfterMonths", type.eligible_after_months},
                    {"carryOverMaxMilli", core::optional_json(type.carry_over_max_milli)},
                    {"expiryMonths", core::optional_json(type.expiry_months)},
                    {"requiresDocument", type.requires_document},
                    {"minNoticeDays", type.min_notice_days},
                    {"statutoryMinMilli", type.statutory_min_milli},
                    {"healthClass", type.health_class},
                    {"pausesAccrual", type.pauses_accrual},
                    {"showTypeToTeam", type.show_type_to_team},
                    {"archived", type.archived}};
  if (type.override_note) out["overrideNote"] = *type.override_note;
  return out;
}

core::Json leave_types_to_json(const std::vector<LeaveTypeInput>& types) {
  core::Json out = core::Json::array();
  for (const LeaveTypeInput& type : types) out.push_back(leave_type_to_json(type));
  return out;
}

// Gives the pay rate, in basis points (10,000 is full pay), for the leave that follows used_milli
// already taken. With tiers of 14,000 at 10,000 and 14,000 at 5,000, used 13,999 gives 10,000,
// used 14,000 gives 5,000, and used 28,000 gives 0.
std::uint32_t pay_bps_at(const LeaveTypeInput& type, std::uint32_t used_milli) {
  // Without tiers the leave is fully paid, unless the type pauses accrual, in which case it is
  // unpaid.
  if (type.pay_tiers.empty()) return type.pauses_accrual ? 0 : 10'000;
  // Monthly accrual takes the first tier's rate however much has been used; the tier's length
  // plays no part.
  if (type.accrual == "monthly") return type.pay_tiers.front().pay_bps;
  std::uint32_t tier_end = 0;
  for (const LeavePayTier& tier : type.pay_tiers) {
    // tier_end is the running end of the tiers so far, which makes their order matter. Saturating
    // keeps a very long tier from wrapping round to a small end and being skipped.
    tier_end = saturating_add_milli(tier_end, tier.days_milli);
    // Strictly greater, so leave used exactly up to a tier's end moves on to the next tier.
    if (tier_end > used_milli) return tier.pay_bps;
  }
  return 0;
}

// Compares b with the room left above a, since a + b itself would wrap. With a at 4,294,967,000
// the room is 295, so adding 1,000 gives the maximum, 4,294,967,295.
std::uint32_t saturating_add_milli(std::uint32_t a, std::uint32_t b) {
  return b > std::numeric_limits<std::uint32_t>::max() - a
             ? std::numeric_limits<std::uint32_t>::max()
             : a + b;
}

// Relies on format_milli writing a decimal part: "1.500" becomes "1.5" and "10.000" becomes "10",
// the point stopping the loop before it reaches the whole number's own zeros.
std::string leave_days_text(std::int64_t milli) {
  std::string text = format_milli(milli);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string leave_amount_text(std::int64_t milli, std::string_view unit) {
  // Only exactly one, or minus one, is singular; 1,500 takes the plural. A unit other than
  // "months" is worded as days.
  const bool one = milli == 1'000 || milli == -1'000;
  const std::string_view word =
      unit == "months" ? (one ? "month" : "months") : (one ? "day" : "days");
  return leave_days_text(milli) + " " + std::string(word);
}

}  // namespace tavoro::db
