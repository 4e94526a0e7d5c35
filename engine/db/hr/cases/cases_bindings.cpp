/*
 * Puts the case functions behind named methods that take JSON arguments and reply with JSON: a
 * body reads its argument, calls the case functions with the books context and serializes what
 * comes back. Each step that can fail is wrapped in TAVORO_TRY, so a failed read keeps the body
 * from going on to load or move a case. Moves that reply with the whole case share one template,
 * while the lists and letters have bodies of their own.
 */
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

// HR's letter is rendered from the loaded case even when none of its steps is visible to the
// employee; the employee's counterpart below answers "Letter not found" there.
core::Result<core::Json> case_letter_pdf_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(load_hr_case(books, id));
  const HrFile file = TAVORO_TRY(render_case_record(books, hr_case));
  return serialize_hr_file(file);
}

// A read or move of one case: its argument read, the case loaded or moved, the
// case replied.
template <auto Read, auto Move>
core::Result<core::Json> case_move_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  // Read and Move are fixed at compile time, so each pair becomes a plain function that fits a
  // table row. Move has to accept what Read returns: require_text_value yields the id that
  // load_hr_case takes.
  const auto input = TAVORO_TRY(Read(argument_at(args, 0)));
  const HrCase hr_case = TAVORO_TRY(Move(books, input));
  return hr_case_to_json(hr_case);
}

// No note closes with an empty one.
core::Result<HrCase> close_hr_case_by_action(BooksContext& books, const HrAction& action) {
  return close_hr_case(books, action.id, action.note.value_or(""));
}

// Arguments are ignored: whose steps are listed follows from the books context alone, so a caller
// cannot name another employee.
core::Result<core::Json> my_case_letters_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json>) {
  const std::vector<HrCaseStepInput> steps = TAVORO_TRY(visible_case_steps(books));
  return hr_case_steps_json(steps);
}

core::Result<core::Json> my_case_letter_pdf_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  // The employee comes from the session's link and only the case id from the caller, so
  // own_case_letter_pdf can hold one against the other.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const HrFile file = TAVORO_TRY(own_case_letter_pdf(books, employee_id, id));
  return serialize_hr_file(file);
}

}  // namespace

BindingTable hr_cases_bindings() {
  // Static storage keeps the array alive after the return, which a table that only views it would
  // need. Rows stand in alphabetical order of the method name.
  static constexpr MethodBinding kBindings[] = {
      {"addHrCaseStep", case_move_body<read_hr_case_step_input, add_hr_case_step>},
      {"caseLetterPdf", case_letter_pdf_body},
      {"closeHrCase", case_move_body<read_hr_action, close_hr_case_by_action>},
      {"decideHrCase", case_move_body<read_hr_case_decision, decide_hr_case>},
      {"decideHrCaseAppeal", case_move_body<read_hr_case_appeal_decision, decide_hr_case_appeal>},
      {"getHrCase", case_move_body<require_text_value, load_hr_case>},
      {"hrCases", hr_cases_body},
      {"myCaseLetterPdf", my_case_letter_pdf_body},
      {"myCaseLetters", my_case_letters_body},
      {"openHrCase", case_move_body<read_hr_case_input, open_hr_case>},
  };
  return kBindings;
}

}  // namespace tavoro::db
