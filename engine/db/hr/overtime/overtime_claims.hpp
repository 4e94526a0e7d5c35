// Overtime claims: extra hours one person worked on one day, the class of that
// day (an ordinary working day, a rest day or a public holiday) and the rate
// they are paid at. A claim is submitted by HR, by the employee or from the
// rota, goes to the approvals layer, and is paid by the next payroll run
// through the HR pay feed. A claim's `paid` status and its payroll run are
// worked out when it is read, never stored, so reversing the run is all it
// takes to make the claim payable again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/audit_action.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr/leave_types/leave_types.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

// A claim's note, also its override note and a cancellation's reason.
inline constexpr std::size_t kMaxOvertimeNoteBytes = 1'000;

enum class OvertimeClass : std::uint8_t { Weekday, RestDay, Holiday };
inline constexpr std::array<std::string_view, 3> kOvertimeClassWords{"weekday", "rest_day",
                                                                     "holiday"};

enum class OvertimeStatus : std::uint8_t { Draft, Submitted, Approved, Rejected, Cancelled, Paid };
inline constexpr std::array<std::string_view, 6> kOvertimeStatusWords{
    "draft", "submitted", "approved", "rejected", "cancelled", "paid"};

std::string_view overtime_class_word(OvertimeClass overtime_class);
std::string_view overtime_status_word(OvertimeStatus status);

struct OvertimeInput {
  std::string employee_id{};
  std::string date{};
  std::uint32_t hours_milli = 0;
  OvertimeClass overtime_class = OvertimeClass::Weekday;
  // None: the country pack's default for the class.
  std::optional<std::uint32_t> rate_bps{};
  std::string note{};

  bool operator==(const OvertimeInput&) const = default;
};

// The employee's own claim: no person (the caller's own) and no rate.
struct MyOvertimeInput {
  std::string date{};
  std::uint32_t hours_milli = 0;
  OvertimeClass overtime_class = OvertimeClass::Weekday;
  std::string note{};
};

struct OvertimeClaimRun {
  std::string run_id{};
  std::string status{};

  bool operator==(const OvertimeClaimRun&) const = default;
};

struct OvertimeClaim {
  std::string id{};
  OvertimeInput input{};  // the stored rate always present
  OvertimeStatus status = OvertimeStatus::Submitted;
  std::optional<std::string> payroll_run_id{};
  std::string requester_id{};
  core::Dims dims{};
  std::vector<HrWarning> warnings{};
};

// ---- records ---------------------------------------------------------------------
// The input check, then the record (an object with its keys, or an array of its
// values in key order); the class as its word or as {"<word>": null}.
core::Result<OvertimeInput> read_overtime_input(const core::Json& argument);
core::Result<MyOvertimeInput> read_my_overtime_input(const core::Json& argument);

// {employeeId, date, hoursMilli, class, rateBps, note}.
core::Json overtime_input_to_json(const OvertimeInput& input);
core::Json overtime_warnings_to_json(const std::vector<HrWarning>& warnings);
// The field classes of what a claim's warning tells: that the person is not
// marked as eligible for overtime is of their pay terms; every other warning
// tells only of the claim's day and hours.
FieldClasses overtime_warning_classes(std::string_view code);
// The warnings the caller's grants read, the others dropped.
std::vector<HrWarning> readable_overtime_warnings(const BooksContext& books,
                                                  const std::vector<HrWarning>& warnings);
// {id, input, status, payrollRunId, requesterId, dims, warnings}.
core::Json overtime_claim_to_json(const OvertimeClaim& claim);
core::Json overtime_claims_to_json(const std::vector<OvertimeClaim>& claims);

// ---- reading ---------------------------------------------------------------------
// The live run that carries "overtime:<id>" on a line not removed, a run past
// draft preferred; none when no run carries it.
core::Result<std::optional<OvertimeClaimRun>> overtime_claim_payroll_run(BooksContext& books,
                                                                         std::string_view claim_id);
// One `SELECT *` row of overtime_claims as stored: the stored status, no run,
// no warnings.
core::Result<OvertimeClaim> read_stored_overtime_claim(const RowMap& row);
// One `SELECT *` row of overtime_claims, with its derived status, run and
// warnings; a row that does not read is STORAGE_ERROR.
core::Result<OvertimeClaim> read_overtime_claim_row(BooksContext& books, const RowMap& row);
core::Result<std::vector<OvertimeClaim>> overtime_claims_from_rows(BooksContext& books,
                                                                   const std::vector<RowMap>& rows);
// INVALID_INPUT "Overtime claim not found".
core::Result<OvertimeClaim> load_overtime_claim(BooksContext& books, std::string_view id);

// ---- the checks ------------------------------------------------------------------

// A given rate must be 1x to 5x; none takes the pack's default for the class,
// refused when the pack has none.
core::Result<std::uint32_t> resolve_overtime_rate(BooksContext& books, OvertimeClass overtime_class,
                                                  std::optional<std::uint32_t> given);

// not eligible, class mismatch (both overridable), then the unverified
// rest-day default (not overridable) for a rest-day claim without a rate.
core::Result<std::vector<HrWarning>> check_overtime_claim(BooksContext& books,
                                                          const HrEmployee& employee,
                                                          const OvertimeInput& input);

// A given rate that differs from the pack's default for the class, or one
// given where the pack has none.
core::Result<std::optional<HrWarning>> overtime_rate_override(BooksContext& books,
                                                              const OvertimeInput& input);

// basic × hours × rate × k ÷ (weekly hours × d), rounded half up: monthly and
// ad hoc pay k 12, d 520,000; weekly k 1, d 10,000; daily k the working days
// of a week, d 10,000.
core::Result<core::Amount> estimate_overtime_amount(const HrEmployee& employee,
                                                    std::uint32_t hours_milli,
                                                    std::uint32_t rate_bps);

// ---- the life cycle --------------------------------------------------------------
// Checks, stores and submits for approval a claim for the employee the input
// names (already loaded); its own write, nested inside an open one.
core::Result<OvertimeClaim> submit_overtime_claim(BooksContext& books, const HrEmployee& employee,
                                                  const OvertimeInput& input);
// A cancellation, the caller's rights checked: the claim's state checked in
// the write, a submitted claim's approval withdrawn and the claim set
// cancelled; its own write.
core::Result<OvertimeClaim> cancel_overtime_claim(BooksContext& books, std::string_view id,
                                                  std::string_view note);
// Inside the deciding write: the approval's status carried into the claim; a
// cancelled, paid or missing claim is left as it is. The first claims the
// document for device sync, the second only writes the status.
core::Status write_overtime_decided_status(BooksContext& books, std::string_view id,
                                           OvertimeStatus status);
core::Status apply_overtime_decision_status(BooksContext& books, std::string_view id,
                                            OvertimeStatus status);
// Once a sync claim that decided the claim stands lost: the status the
// decisions that still stand give (submitted, approved or rejected); a claim
// that is cancelled, paid or missing, or no longer before the approvals, is
// left as it is.
core::Status rederive_overtime_status(BooksContext& books, std::string_view id);

// Registers the approval hook of overtime documents.
void register_overtime_approval_hook();

}  // namespace tavoro::db
