/*
 * Answers the overtime calls of HR and of employees, turning JSON arguments into claims and claims
 * back into JSON. Each body reads its argument first, so a malformed one is refused before
 * anything is looked up. The HR bodies then check a permission, and those that write load the
 * person and check their scope inside the same transaction as the change. The self-service bodies
 * take the person from the session instead of from the argument. The table of methods is handed
 * out after the approval hook for overtime has been registered.
 */
#include "db/hr/overtime/overtime_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr/overtime/overtime_scope.hpp"
#include "db/hr/overtime/rota_overtime_methods.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kOvertimeGrant = "attendance.record";

// A filter that was not given is bound as NULL, which makes its "IS NULL OR" arm true and so
// switches it off. One statement thus serves every mix of filters.
core::Result<core::Json> overtime_claims_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  // No claim is stored as paid: paid and approved are told apart once read.
  const std::optional<std::string>& wanted = query.status;
  // A paid claim still has "approved" in its row. Asking for "approved" therefore reads the
  // approved rows and drops those that turn out paid below, while asking for "paid" reads with no
  // status filter and keeps those that turn out paid. Other words are matched by the query alone.
  const bool derived = wanted == "paid" || wanted == "approved";
  const std::optional<std::string> stored = wanted == "paid" ? std::nullopt : wanted;
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM overtime_claims WHERE (?1 IS NULL OR employee_id=?1) AND (?2 IS NULL OR "
      "date>=?2) AND (?3 IS NULL OR date<=?3) AND (?4 IS NULL OR status=?4) ORDER BY date "
      "DESC,created_at DESC,id LIMIT 5000",
      {sql_optional_text(query.employee_id), sql_optional_text(query.start_date),
       sql_optional_text(query.end_date), sql_optional_text(stored)}));
  const std::vector<OvertimeClaim> claims = TAVORO_TRY(overtime_claims_from_rows(books, rows));
  core::Json out = core::Json::array();
  // Taken by copy because the warnings are replaced with the ones this caller's grants can read
  // before the claim is written out.
  for (OvertimeClaim claim : claims) {
    if (derived && overtime_status_word(claim.status) != *wanted) continue;
    claim.warnings = readable_overtime_warnings(books, claim.warnings);
    out.push_back(overtime_claim_to_json(claim));
  }
  return out;
}

core::Result<core::Json> submit_overtime_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const OvertimeInput input = TAVORO_TRY(read_overtime_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kOvertimeGrant));
  // The person as the claim's day finds them, read and scoped inside the write.
  OvertimeClaim claim;
  // The lambda hands back a status alone, so the claim is carried out through the captured
  // variable. It is read after the transaction has succeeded; a failure returns before that.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const HrEmployee employee =
        TAVORO_TRY(load_overtime_employee(inner, input.employee_id, input.date));
    // Must come before the submission, since the employee id comes from the argument and may name
    // someone outside the caller's scope.
    TAVORO_TRY(require_employee_in_scope(inner, employee));
    claim = TAVORO_TRY(submit_overtime_claim(inner, employee, input));
    return {};
  }));
  return overtime_claim_to_json(claim);
}

core::Result<core::Json> cancel_overtime_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kOvertimeGrant));
  // A missing note becomes an empty one. Whether that will do depends on the claim: a submitted
  // one can be cancelled without a note, an approved one cannot.
  const std::string note = action.note.value_or("");
  OvertimeClaim cancelled;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const OvertimeClaim claim = TAVORO_TRY(load_overtime_claim(inner, action.id));
    // The argument names a claim and not a person, so the person is found through the claim, on
    // the claim's date. The record serves the scope check alone.
    const HrEmployee employee =
        TAVORO_TRY(load_overtime_employee(inner, claim.input.employee_id, claim.input.date));
    TAVORO_TRY(require_employee_in_scope(inner, employee));
    cancelled = TAVORO_TRY(cancel_overtime_claim(inner, claim.id, note));
    return {};
  }));
  return overtime_claim_to_json(cancelled);
}

// Self-service: the caller's own claims only, whether or not the dispatcher's
// self-service gate ran before it.
core::Result<core::Json> my_overtime_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const MyPeriodQuery period = TAVORO_TRY(read_optional_period(argument_at(args, 0)));
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  // The employee id bound here comes from the session's own record. Taking it from the argument
  // would open other people's claims to the caller.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM overtime_claims WHERE employee_id=?1 AND (?2 IS NULL OR date>=?2) AND (?3 "
      "IS NULL OR date<=?3) ORDER BY date DESC,id LIMIT 5000",
      {employee.id, sql_optional_text(period.start_date), sql_optional_text(period.end_date)}));
  const std::vector<OvertimeClaim> claims = TAVORO_TRY(overtime_claims_from_rows(books, rows));
  return overtime_claims_to_json(claims);
}

core::Result<core::Json> submit_my_overtime_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const MyOvertimeInput mine = TAVORO_TRY(read_my_overtime_input(argument_at(args, 0)));
  // The caller's record is read inside the write, so a last day recorded
  // from another window a moment ago is the one the claim is checked against.
  const OvertimeClaim claim = TAVORO_TRY(write_transaction_returning<OvertimeClaim>(
      books, [&](BooksContext& inner) -> core::Result<OvertimeClaim> {
        // Checked here in the body, inside the write, so a book with attendance switched off takes
        // no claim by this route.
        TAVORO_TRY(feature_enabled(inner, "attendance"));
        const HrEmployee employee = TAVORO_TRY(self_service_employee(inner));
        // A leaver still reads their claims but makes no new ones.
        const std::string today = TAVORO_TRY(books_today(inner));
        const std::optional<std::string>& ended = employee.input.end_date;
        // The dates are year-month-day text, so comparing them as strings puts them in calendar
        // order. Someone whose last day is today can still claim; with a last day of 2024-02-29
        // and a today of 2024-03-01 the claim is refused.
        if (ended && *ended < today) return std::unexpected(core::leaver_read_only());
        // The rate is left empty on purpose of the rule that employees do not set their own: the
        // submission then takes the country pack's default for the class, such as 20,000 for a
        // rest day in the Kenyan pack.
        const OvertimeInput input{.employee_id = employee.id,
                                  .date = mine.date,
                                  .hours_milli = mine.hours_milli,
                                  .overtime_class = mine.overtime_class,
                                  .rate_bps = std::nullopt,
                                  .note = mine.note};
        return submit_overtime_claim(inner, employee, input);
      }));
  return overtime_claim_to_json(claim);
}

}  // namespace

// Registers the hook as a side effect, so the approvals layer can describe and decide overtime
// documents once these methods are bound. The names are kept in alphabetical order.
BindingTable hr_overtime_bindings() {
  register_overtime_approval_hook();
  static constexpr MethodBinding kBindings[] = {
      {"cancelOvertime", cancel_overtime_body},
      {"claimRotaOvertime", claim_rota_overtime_body},
      {"myOvertime", my_overtime_body},
      {"overtimeClaims", overtime_claims_body},
      {"rotaOvertime", rota_overtime_body},
      {"shiftAttendance", shift_attendance_body},
      {"submitMyOvertime", submit_my_overtime_body},
      {"submitOvertime", submit_overtime_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
