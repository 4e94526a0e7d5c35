// Leave types: how a kind of leave is counted, earned, paid and checked. The
// country pack supplies the statutory ones (ids "lt:" and the pack key, so
// every device derives the same id); a business adds its own. Types are never
// deleted, only archived, since ledger rows and requests refer to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// Tiers are consecutive: the first covers the first `days_milli` used in a
// leave year, the next the following ones.
struct LeavePayTier {
  std::uint32_t days_milli = 0;
  std::uint32_t pay_bps = 0;

  bool operator==(const LeavePayTier&) const = default;
};

struct LeaveTypeInput {
  std::optional<std::string> id{};
  std::optional<std::string> pack_key{};
  std::string name{};
  // working_days, calendar_days or months.
  std::string unit{};
  std::uint32_t entitlement_milli = 0;
  // monthly, upfront or none.
  std::string accrual{};
  std::vector<LeavePayTier> pay_tiers{};
  std::uint32_t eligible_after_months = 0;
  std::optional<std::uint32_t> carry_over_max_milli{};
  std::optional<std::uint32_t> expiry_months{};
  bool requires_document = false;
  std::uint32_t min_notice_days = 0;
  std::uint32_t statutory_min_milli = 0;
  bool health_class = false;
  bool pauses_accrual = false;
  bool show_type_to_team = false;
  bool archived = false;
  // Only ever given with a save; it is kept in the audit event alone.
  std::optional<std::string> override_note{};

  bool operator==(const LeaveTypeInput&) const = default;
};

// One row of leave_types, every column by name; a bad column is STORAGE_ERROR.
core::Result<LeaveTypeInput> read_leave_type_row(const RowMap& row);

// Every type, active ones first, then by name without regard to case, then id.
core::Result<std::vector<LeaveTypeInput>> list_leave_types(BooksContext& books);

// INVALID_INPUT "Leave type not found".
core::Result<LeaveTypeInput> load_leave_type(BooksContext& books, std::string_view id);

// The record from JSON (an object, or an array of its 18 values in order);
// strict: unknown, repeated, missing or mistyped members are refused.
core::Result<LeaveTypeInput> read_leave_type_input(const core::Json& value);
// The saveLeaveType argument: the command input check first; every failure is
// INVALID_INPUT core::kCheckFields.
core::Result<LeaveTypeInput> read_checked_leave_type_input(const core::Json& argument);

// Keys in record order; absent optionals as null, an absent note left out.
core::Json leave_type_to_json(const LeaveTypeInput& type);
core::Json leave_types_to_json(const std::vector<LeaveTypeInput>& types);
core::Json leave_pay_tiers_to_json(const std::vector<LeavePayTier>& tiers);

// The pay rate of the next day of this type when `used_milli` of it have
// already been taken in the leave year.
std::uint32_t pay_bps_at(const LeaveTypeInput& type, std::uint32_t used_milli);

// Days in thousandths added without wrapping: tier ends and used days stop at
// the largest 32-bit value.
std::uint32_t saturating_add_milli(std::uint32_t a, std::uint32_t b);

// Overridable warnings pass only with a note that is not blank; a note is at
// most 1,000 bytes. Otherwise INVALID_INPUT of the warnings' texts and "Add a
// note to go ahead.".
core::Status require_override_note(const std::vector<HrWarning>& warnings,
                                   const std::optional<std::string>& note);

// The employee every leave function takes: the working view on the books'
// date, with hire date, end, rest days, dimensions and the current spell's
// start. INVALID_INPUT "Employee not found".
core::Result<HrEmployee> load_leave_employee(BooksContext& books, std::string_view employee_id);
// The same view brought to another day: the branch and job of that day.
core::Result<HrEmployee> load_leave_employee(BooksContext& books, std::string_view employee_id,
                                             std::string_view as_of);

// "lt:" and the pack key.
std::string pack_leave_type_id(std::string_view pack_key);

// Thousandths of a day (or month) as a person reads them: 10.5, 21, 1.75.
std::string leave_days_text(std::int64_t milli);

// The same with the type's unit: "10.5 days", "1 day", "3 months".
std::string leave_amount_text(std::int64_t milli, std::string_view unit);

// The saveLeaveType body: checks hr.edit, validates, warns, and writes in one
// write transaction; gives the type as stored.
core::Result<LeaveTypeInput> save_leave_type(BooksContext& books, const LeaveTypeInput& input);

// Inserts the pack's missing leave types and, in a book that had none, the
// default approval policies of leave requests and overtime. Runs inside the
// caller's write; writes no audit event.
core::Status seed_pack_leave_types(BooksContext& books);

// The same with the audit event of the seedLeaveTypes command.
core::Status write_seed_leave_types(BooksContext& books);

}  // namespace tavoro::db
