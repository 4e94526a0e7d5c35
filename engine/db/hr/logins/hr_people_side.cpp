// HR's answers to the links below it. The state on a date follows the record's
// start and end dates, which the employment events keep in step.
#include "core/result.hpp"
#include "db/hr/logins/employee_logins.hpp"

namespace tavoro::db {
namespace {

class PeopleSide final : public HrPeopleSide {
 public:
  core::Result<std::optional<EmployeeRecord>> claim_employee_link(
      BooksContext& books, std::string_view user_id) const override {
    return claim_invited_employee(books, user_id);
  }

  core::Result<EmployeeAsOf> employee_as_of(BooksContext&, const EmployeeRecord& employee,
                                            std::string_view date) const override {
    auto record = read_employee_input_text(employee.data_json);
    if (!record) return std::unexpected(core::storage_error());
    EmployeeAsOf state{.employee = employee, .employment_ended = false, .exit = std::nullopt};
    // On the last day itself the person is still employed.
    if (record->end_date && *record->end_date < date) {
      state.employment_ended = true;
      state.exit = EmployeeExit{.date = record->end_date, .reason = {}};
    }
    return state;
  }
};

}  // namespace

const HrPeopleSide& hr_people_side() {
  static const PeopleSide kSide;
  return kSide;
}

}  // namespace tavoro::db
