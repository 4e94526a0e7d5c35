// An employee's employment history: the dated events (hire, job, pay, transfer,
// manager, contract, status, probation, exit, rehire and the reversals that
// cancel them), their payload, the one insert every writer of events uses, and
// the reading of an employee's events in time order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

enum class EventKind : std::uint8_t {
  Hire,
  ProbationConfirm,
  ProbationExtend,
  Job,
  Pay,
  Transfer,
  Manager,
  Contract,
  StatusChange,
  Exit,
  Rehire,
  Reversal
};
inline constexpr std::array<std::string_view, 12> kEventKindWords{
    "hire",    "probation_confirm", "probation_extend", "job",  "pay",    "transfer",
    "manager", "contract",          "status",           "exit", "rehire", "reversal"};

std::string_view employee_event_kind_name(EventKind kind);

// The employment type an event carries, finer than the record's three.
enum class ContractKind : std::uint8_t {
  Permanent,
  FixedTerm,
  Casual,
  PartTime,
  Intern,
  Apprentice,
  Probationary
};
inline constexpr std::array<std::string_view, 7> kContractKindWords{
    "permanent", "fixed_term", "casual", "part_time", "intern", "apprentice", "probationary"};

std::string_view contract_kind_name(ContractKind kind);
// Its word; another value or word fails.
core::Result<ContractKind> read_contract_kind(const core::Json& value);
// fixed_term is a contract, casual is casual, every other kind permanent.
EmploymentType employment_type_of(ContractKind kind);
// contract back as fixed_term.
ContractKind contract_kind_of(EmploymentType type);

// What an event changes; every field optional, absent ones left out when written.
struct EventData {
  std::optional<std::string> job_title{};
  std::optional<ContractKind> employment_type{};
  std::optional<core::Amount> basic_pay{};
  std::optional<PayFrequency> frequency{};
  std::optional<std::vector<PayrollItem>> recurring_items{};
  std::optional<bool> overtime_eligible{};
  std::optional<core::Dims> dims{};
  std::optional<std::string> manager_id{};
  std::optional<std::string> contract_end{};
  std::optional<std::string> contract_id{};
  std::optional<std::string> probation_end{};
  std::optional<bool> employee_agreed{};
  std::optional<std::string> status{};
  std::optional<std::string> reason{};
  std::optional<std::string> exit_id{};

  bool operator==(const EventData&) const = default;
};

// Any JSON value, kept as given: a record member read later by its own reader.
core::Result<core::Json> any_json_value(const core::Json& value);

// An object of the fifteen fields (unknown ones refused, null as absent) or an
// array of their values in order; INVALID_INPUT when it does not read.
core::Result<EventData> read_event_data(const core::Json& value);
// The fields in order, absent ones left out.
core::Json event_data_to_json(const EventData& data);

struct EmployeeEventInput {
  std::string employee_id{};
  EventKind kind = EventKind::Hire;
  std::string effective_date{};
  core::Json data = core::Json::object();  // the EventData object as given
  std::string note{};

  bool operator==(const EmployeeEventInput&) const = default;
};

// All five members required, as an object or an array of the five in order.
core::Result<EmployeeEventInput> read_employee_event_input(const core::Json& value);
core::Json employee_event_input_to_json(const EmployeeEventInput& input);

struct EmployeeEvent {
  std::string id{};
  EmployeeEventInput input{};
  std::optional<std::string> reverses_id{};
  std::optional<std::string> approval_id{};
  std::string actor_id{};
  std::string actor_name{};
  std::string created_at{};
  bool pending_approval = false;
  std::vector<HrWarning> warnings{};

  bool operator==(const EmployeeEvent&) const = default;
};

core::Json employee_event_to_json(const EmployeeEvent& event);

// Inserts one event with a new id, the acting principal and now; runs inside
// the caller's write.
core::Result<EmployeeEvent> insert_employee_event(
    BooksContext& books, const EmployeeEventInput& input,
    const std::optional<std::string>& reverses_id = std::nullopt,
    const std::optional<std::string>& approval_id = std::nullopt);

// A stored row: an unknown kind or data that is not JSON is STORAGE_ERROR, an
// effective date that is not a date INVALID_INPUT.
core::Result<EmployeeEvent> read_employee_event_row(const RowMap& row);

// The employee's events by (effective_date, created_at, id); one bad row fails
// the whole read.
core::Result<std::vector<EmployeeEvent>> employee_events_of(BooksContext& books,
                                                            std::string_view employee_id);

}  // namespace tavoro::db
