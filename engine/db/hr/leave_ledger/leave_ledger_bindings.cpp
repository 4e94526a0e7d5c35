/*
 * Connects the leave method names callers use to the engine functions that do the work. A call's
 * first JSON argument is parsed into a typed input, the function for that method runs on it, and
 * its result is turned back into JSON; TAVORO_TRY ends the call at the first error. The reads go
 * through query_with_grant, and three of the manual movements go through movement_body, which
 * differ only in grant and kind. No state is kept between calls: what they share is the
 * BooksContext passed in.
 */
#include "db/hr/leave_ledger/leave_ledger_bindings.hpp"
#include "db/base/read_snapshot.hpp"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/leave_ledger/leave_balance.hpp"
#include "db/hr/leave_ledger/leave_ledger.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr/leave_ledger/ledger_listing.hpp"
#include "db/hr/leave_ledger/opening_import.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// The argument is parsed before the grant is checked, so a malformed query gets its input error
// whether or not the caller holds the grant. Nothing is read for the answer until both have
// passed.
core::Result<HrQuery> query_with_grant(std::span<const core::Json> args, std::string_view grant,
                                       BooksContext& books) {
  HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, grant));
  return query;
}

// A date given in the query wins; otherwise the books' own today is used, so a reply without a
// date follows the books and not the caller's clock.
core::Result<std::string> as_at_of(BooksContext& books, const HrQuery& query) {
  if (query.as_at) return *query.as_at;
  return books_today(books);
}

// Balances of health-class types are left out for callers without
// hr.sensitive; the rest keep their order.
core::Result<std::vector<LeaveBalance>> visible_balances(BooksContext& books,
                                                         std::vector<LeaveBalance> balances) {
  // Holders of the grant leave here, before the leave types are loaded.
  if (hr_permission_held(books, kHrSensitiveGrant)) return balances;
  const std::vector<LeaveTypeInput> types = TAVORO_TRY(list_leave_types(books));
  std::erase_if(balances, [&](const LeaveBalance& balance) {
    return std::ranges::any_of(types, [&](const LeaveTypeInput& type) {
      return type.health_class && type.id == balance.type_id;
    });
  });
  return balances;
}

// Balances are worked out for one person, so a query without an employee is refused here, while
// the ledger and the reminders pass the query on without asking for one. The health-class filter
// runs last, on finished balances, and so changes no figure of those that remain.
core::Result<core::Json> leave_balances_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(query_with_grant(args, kHrViewGrant, books));
  if (!query.employee_id) return std::unexpected(core::invalid_input("Choose an employee"));
  const HrEmployee employee = TAVORO_TRY(load_leave_employee(books, *query.employee_id));
  const std::string as_at = TAVORO_TRY(as_at_of(books, query));
  std::vector<LeaveBalance> balances = TAVORO_TRY(employee_leave_balances(books, employee, as_at));
  balances = TAVORO_TRY(visible_balances(books, std::move(balances)));
  return leave_balances_json(balances);
}

// No row is filtered or blanked here: leave_ledger_listing gives the rows as this caller may see
// them.
core::Result<core::Json> leave_ledger_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(query_with_grant(args, kHrViewGrant, books));
  const std::vector<LeaveLedgerEntry> entries = TAVORO_TRY(leave_ledger_listing(books, query));
  return leave_ledger_entries_json(entries);
}

core::Result<core::Json> leave_reminders_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(query_with_grant(args, kHrViewGrant, books));
  const std::string as_at = TAVORO_TRY(as_at_of(books, query));
  // The employee is passed on as the query holds it, present or not.
  const std::vector<HrReminder> reminders =
      TAVORO_TRY(leave_reminders_of(books, query.employee_id, as_at));
  return hr_reminders_json(reminders);
}

core::Result<core::Json> leave_balances_csv_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  // Every person of the book is read: one read of the book for all of them.
  const ReadSnapshot snapshot(books.connection);
  const HrQuery query = TAVORO_TRY(query_with_grant(args, kHrViewGrant, books));
  // The whole CSV text goes back as one JSON string.
  std::string text = TAVORO_TRY(leave_balances_csv(books, query));
  return core::Json(std::move(text));
}

core::Result<core::Json> leave_liability_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  // Every person of the book is read: one read of the book for all of them.
  const ReadSnapshot snapshot(books.connection);
  // This read asks for the payroll view grant, where the other reads here ask for the HR view
  // grant.
  const HrQuery query = TAVORO_TRY(query_with_grant(args, kPayrollViewGrant, books));
  const std::vector<LeaveLiability> lines = TAVORO_TRY(leave_liability(books, query));
  return leave_liabilities_json(lines);
}

// The kind comes from the method called and never from the argument, so the grant checked always
// matches the kind written: a pay-out needs the payroll edit grant, an adjustment or a forfeit
// needs hr.edit.
core::Result<core::Json> movement_body(BooksContext& books, std::span<const core::Json> args,
                                       std::string_view grant, LeaveLedgerKind kind) {
  const LeaveAdjustmentInput input = TAVORO_TRY(read_leave_adjustment_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, grant));
  const LeaveLedgerEntry entry = TAVORO_TRY(adjust_leave_balance(books, input, kind));
  return leave_ledger_entry_json(entry);
}

core::Result<core::Json> adjust_leave_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return movement_body(books, args, "hr.edit", LeaveLedgerKind::Adjustment);
}

// The caller may give the days with either sign; they are stored as a deduction, so 3000 and -3000
// both give a row of -3000.
core::Result<core::Json> forfeit_leave_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  return movement_body(books, args, "hr.edit", LeaveLedgerKind::Forfeit);
}

// The days it records are paid as leave pay by the pay run covering its date.
core::Result<core::Json> encash_leave_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return movement_body(books, args, kPayrollEditGrant, LeaveLedgerKind::Encashment);
}

// Expired days kept for later use, with why: a new expiry date.
core::Result<core::Json> extend_leave_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const LeaveExtensionInput input = TAVORO_TRY(read_leave_extension_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  const LeaveLedgerEntry entry = TAVORO_TRY(extend_leave(books, input));
  return leave_ledger_entry_json(entry);
}

// It does not use movement_body because set_opening_leave checks hr.edit itself before it writes.
core::Result<core::Json> set_opening_leave_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const LeaveAdjustmentInput input = TAVORO_TRY(read_leave_adjustment_input(argument_at(args, 0)));
  const LeaveLedgerEntry entry = TAVORO_TRY(set_opening_leave(books, input));
  return leave_ledger_entry_json(entry);
}

// Refused rows come back inside the result beside the count of imported ones, so a successful
// reply can still carry errors. Only a failure of the whole file, such as an empty text, is an
// error of the call.
core::Result<core::Json> import_opening_leave_csv_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const HrCsvInput input = TAVORO_TRY(read_hr_csv_input(argument_at(args, 0)));
  const HrImportResult result = TAVORO_TRY(import_opening_leave_csv(books, input));
  return hr_import_result_json(result);
}

}  // namespace

BindingTable hr_leave_ledger_bindings() {
  // Static, so the array outlives the call that returns it. The entries stand in alphabetical
  // order of method name; a new one belongs in its place.
  static constexpr MethodBinding kBindings[] = {
      {"adjustLeave", adjust_leave_body},
      {"encashLeave", encash_leave_body},
      {"extendLeave", extend_leave_body},
      {"forfeitLeave", forfeit_leave_body},
      {"importOpeningLeaveCsv", import_opening_leave_csv_body},
      {"leaveBalances", leave_balances_body},
      {"leaveBalancesCsv", leave_balances_csv_body},
      {"leaveLedger", leave_ledger_body},
      {"leaveLiability", leave_liability_body},
      {"leaveReminders", leave_reminders_body},
      {"setOpeningLeave", set_opening_leave_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
