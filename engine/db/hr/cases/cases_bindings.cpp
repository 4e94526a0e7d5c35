#include "db/hr/cases/cases_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/cases/hr_cases.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"

namespace tavoro::db {
namespace {

// The dispatcher's head has checked the grant and the module switch, and for
// the employee's own methods the self-service gate.

core::Result<core::Json> hr_cases_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<HrCase> cases = TAVORO_TRY(list_hr_cases(books, query));
  return hr_cases_json(cases);
}

core::Result<core::Json> get_hr_case_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(load_hr_case(books, id));
  return hr_case_to_json(hr_case);
}

core::Result<core::Json> case_letter_pdf_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(load_hr_case(books, id));
  const HrFile file = TAVORO_TRY(render_case_record(books, hr_case));
  return serialize_hr_file(file);
}

core::Result<core::Json> open_hr_case_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const HrCaseInput input = TAVORO_TRY(read_hr_case_input(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(open_hr_case(books, input));
  return hr_case_to_json(hr_case);
}

core::Result<core::Json> add_hr_case_step_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const HrCaseStepInput step = TAVORO_TRY(read_hr_case_step_input(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(add_hr_case_step(books, step));
  return hr_case_to_json(hr_case);
}

core::Result<core::Json> decide_hr_case_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  const HrCaseDecision decision = TAVORO_TRY(read_hr_case_decision(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(decide_hr_case(books, decision));
  return hr_case_to_json(hr_case);
}

core::Result<core::Json> decide_hr_case_appeal_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const HrCaseAppealDecision decision =
      TAVORO_TRY(read_hr_case_appeal_decision(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(decide_hr_case_appeal(books, decision));
  return hr_case_to_json(hr_case);
}

core::Result<core::Json> close_hr_case_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(close_hr_case(books, action.id, action.note.value_or("")));
  return hr_case_to_json(hr_case);
}

core::Result<core::Json> my_case_letters_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json>) {
  const std::vector<HrCaseStepInput> steps = TAVORO_TRY(visible_case_steps(books));
  return hr_case_steps_json(steps);
}

core::Result<core::Json> my_case_letter_pdf_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const HrFile file = TAVORO_TRY(own_case_letter_pdf(books, employee_id, id));
  return serialize_hr_file(file);
}

}  // namespace

BindingTable hr_cases_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"addHrCaseStep", add_hr_case_step_body},
      {"caseLetterPdf", case_letter_pdf_body},
      {"closeHrCase", close_hr_case_body},
      {"decideHrCase", decide_hr_case_body},
      {"decideHrCaseAppeal", decide_hr_case_appeal_body},
      {"getHrCase", get_hr_case_body},
      {"hrCases", hr_cases_body},
      {"myCaseLetterPdf", my_case_letter_pdf_body},
      {"myCaseLetters", my_case_letters_body},
      {"openHrCase", open_hr_case_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
