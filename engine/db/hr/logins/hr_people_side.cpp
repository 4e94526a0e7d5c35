// HR's answers to the links below it: the claim of the self-service gate and
// the state on a date, derived from the employee's events.
#include "core/result.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/logins/employee_logins.hpp"
#include "db/payroll/employees/people_reads.hpp"

namespace tavoro::db {
namespace {

// Holds no state: the books come in with each call, so one shared instance can serve every caller.
class PeopleSide final : public HrPeopleSide {
 public:
  core::Result<std::optional<EmployeeRecord>> claim_employee_link(
      BooksContext& books, std::string_view user_id) const override {
    return claim_invited_employee(books, user_id);
  }

  core::Result<EmployeeAsOf> employee_as_of(BooksContext& books, const EmployeeRecord& employee,
                                            std::string_view date) const override {
    auto record = read_employee_input_text(employee.data_json);
    // The text comes from the store, not from the caller, so a record that cannot be read is a
    // storage error rather than invalid input.
    if (!record) return std::unexpected(core::storage_error());
    const StoredEmployee stored{
        .id = employee.id, .data = std::move(*record), .user_id = employee.user_id};
    const DerivedState state = TAVORO_TRY(employee_state_on(books, stored, date, false));
    // `employment_ended` follows the status on the date, while `exit` follows `spell_end`. Nothing
    // here ties the two together, so read each for its own question.
    EmployeeAsOf as_of{.employee = employee,
                       .employment_ended = state.view.status == EmployeeStatus::Exited,
                       .exit = std::nullopt};
    if (state.spell_end) {
      // An end without a recorded reason gets an empty reason; the exit itself is still reported.
      as_of.exit = EmployeeExit{.date = state.spell_end, .reason = state.exit_reason.value_or("")};
    }
    return as_of;
  }

  core::Result<std::int64_t> employed_count(BooksContext& books, std::string_view month_start,
                                            std::string_view month_end) const override {
    const std::vector<Employee> people =
        TAVORO_TRY(employees_in_service(books, month_start, month_end));
    return static_cast<std::int64_t>(people.size());
  }
};

}  // namespace

// The instance is built on the first call and lives until the program ends, so callers may keep
// the reference.
const HrPeopleSide& hr_people_side() {
  static const PeopleSide kSide;
  return kSide;
}

}  // namespace tavoro::db
