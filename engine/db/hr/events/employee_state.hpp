// An employee's state on a date (job, pay, dimensions, manager, contract end,
// probation, suspension, the current spell of service and the changes still to
// come), computed from the stored record and the events that stand. It is never
// stored; the employee row keeps a copy of today's state for lists and payroll
// (refresh_employee_record).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {

// The employment status on a date. (payroll's own EmploymentStatus knows no
// suspension, hence the name.)
enum class EmployeeStatus : std::uint8_t { Active, Probation, Suspended, Exited };
inline constexpr std::array<std::string_view, 4> kEmployeeStatusWords{"active", "probation",
                                                                      "suspended", "exited"};
std::string_view employee_status_name(EmployeeStatus status);

struct PayState {
  core::Amount basic_pay = 0;
  PayFrequency frequency = PayFrequency::Monthly;
  std::vector<PayrollItem> recurring_items{};
  bool overtime_eligible = false;

  bool operator==(const PayState&) const = default;
};

struct JobState {
  std::optional<std::string> title{};
  ContractKind employment_type = ContractKind::Permanent;
  std::optional<std::string> contract_end{};
  std::optional<std::string> usual_place_of_work{};  // always the stored record's

  bool operator==(const JobState&) const = default;
};

struct FutureChange {
  std::string id{};
  EventKind kind = EventKind::Hire;
  std::string effective_date{};
  std::string description{};  // "From <date>: <label>"

  bool operator==(const FutureChange&) const = default;
};

// The state as shown to a user (the `state` of the employee profile).
struct EmployeeStateView {
  std::string employee_id{};
  std::string as_of{};
  std::string spell_start{};
  std::string continuous_service_from{};
  JobState job{};
  std::optional<PayState> pay{};  // none: hidden from this caller
  core::Dims dims{};
  std::optional<std::string> manager_id{};
  EmployeeStatus status = EmployeeStatus::Active;
  std::vector<FutureChange> pending{};

  bool operator==(const EmployeeStateView&) const = default;
};

struct DerivedState {
  EmployeeStateView view{};
  PayState pay{};  // always unmasked
  std::vector<ServiceSpell> spells{};
  // Every spell the standing events give at any date, one dated after the date
  // asked included: what says whether the person works on another day.
  std::vector<ServiceSpell> service{};
  std::optional<std::string> probation_end{};
  std::optional<std::string> spell_end{};
  std::optional<std::string> exit_reason{};
  bool probation_confirmed = false;
  bool has_events = false;  // at least one standing event, at any date

  bool operator==(const DerivedState&) const = default;
};

// Never fails and never reads the clock; events in any order, reversals
// among them taken into account; event data that does not read counts as empty.
DerivedState derive_employee_state(std::string_view employee_id, const EmployeeInput& record,
                                   std::span<const EmployeeEvent> events, std::string_view as_of,
                                   bool show_pay);

// The record brought to the state: job title, employment type, pay, dims,
// manager, the current spell's start and end, contract and probation ends, and
// active unless exited.
void copy_state_into_record(const DerivedState& state, EmployeeInput& record);

// {employeeId, asOf, spellStart, continuousServiceFrom, job, pay, dims,
// managerId, status, pending}, pay as {"kind":"value","value":...} or
// {"kind":"hidden"}.
core::Json employee_state_view_to_json(const EmployeeStateView& view);

// The state on the date of one stored employee, from its events.
core::Result<DerivedState> employee_state_on(BooksContext& books, const StoredEmployee& employee,
                                             std::string_view as_of, bool show_pay);

// Every employee by name (case of A to Z ignored), then id.
core::Result<std::vector<StoredEmployee>> list_employee_rows(BooksContext& books);

struct EmployeeWithState {
  StoredEmployee employee{};
  DerivedState state{};
};

// Every employee in name order with its state on the date, pay shown to a
// caller holding payroll.view: two reads whatever the number of people.
core::Result<std::vector<EmployeeWithState>> all_employees_as_of(BooksContext& books,
                                                                 std::string_view as_of);

// The same one person at a time, until the handler stops: a read of each
// person's events as they come, so a caller that wants only the first few of
// the list reads only theirs.
using EmployeeStateHandler = std::function<core::Result<RowFlow>(EmployeeWithState&&)>;
core::Status each_employee_as_of(BooksContext& books, std::string_view as_of,
                                 const EmployeeStateHandler& handler);

// Every dimension the filter gives equals the employee's; one the filter leaves
// out matches anything, and a given one never matches an employee without it.
bool dims_filter_matches(const core::Dims& dims, const core::Dims& filter);

// The people in service on the date (started by then and not exited), of the
// filter's dimensions when one is given.
core::Result<std::uint32_t> headcount_on(BooksContext& books, std::string_view date,
                                         const std::optional<core::Dims>& filter = std::nullopt);

}  // namespace tavoro::db
