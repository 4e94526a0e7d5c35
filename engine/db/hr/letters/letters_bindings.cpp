/*
 * Maps the employment letter method names to bodies that turn JSON arguments into calls on the
 * letter functions and serialize what comes back. Two groups share the table: self-service bodies
 * act for the employee linked to the caller, found through self_service_employee, and HR bodies
 * ask require_hr_permission for a grant. Where a body takes an argument, it is read first, so
 * malformed input is refused before the employee or the grant is looked at. A step that fails ends
 * the body with its error. No state is kept here; what the bodies share is the BooksContext handed
 * in.
 */
#include "db/hr/letters/letters_bindings.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/letters/employment_letters.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Asked for by the HR list and the HR print, which change no letter.
constexpr std::string_view kLettersViewGrant = "hr.view";
// Asked for by letter_decision_reply, and so by both issuing and declining.
constexpr std::string_view kLettersEditGrant = "hr.edit";

// The dispatcher's self-service gate has let the caller in (read or write, by
// the method's class); this finds the employee they are linked to.
core::Result<std::string> letters_own_employee_id(BooksContext& books) {
  // The id comes from the session and not from an argument, so a caller cannot name somebody
  // else's record.
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  return employee.id;
}

core::Result<core::Json> request_employment_letter_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const EmploymentLetterInput input =
      TAVORO_TRY(read_employment_letter_input(argument_at(args, 0)));
  // The whole employee is needed here, not just the id, because the name goes into the
  // LetterRequester along with it.
  const HrEmployee employee = TAVORO_TRY(self_service_employee(books));
  const EmploymentLetter letter = TAVORO_TRY(request_employment_letter(
      books, LetterRequester{.id = employee.id, .name = employee.input.name}, input));
  return serialize_employment_letter(letter);
}

core::Result<core::Json> my_employment_letters_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json>) {
  const std::string employee_id = TAVORO_TRY(letters_own_employee_id(books));
  const std::vector<EmploymentLetter> letters =
      TAVORO_TRY(employee_employment_letters(books, employee_id));
  return employment_letters_json(letters);
}

core::Result<core::Json> withdraw_employment_letter_body(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  // The action carries only the letter's id; passing the caller's own employee id beside it is
  // what confines the withdrawal to their letters.
  const std::string employee_id = TAVORO_TRY(letters_own_employee_id(books));
  const EmploymentLetter letter =
      TAVORO_TRY(withdraw_employment_letter(books, employee_id, action.id));
  return serialize_employment_letter(letter);
}

core::Result<core::Json> my_employment_letter_pdf_body(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string employee_id = TAVORO_TRY(letters_own_employee_id(books));
  // This load is the ownership check: employment_letter_pdf takes a letter id and no employee, so
  // printing straight from the argument would skip it.
  const EmploymentLetter letter = TAVORO_TRY(load_own_employment_letter(books, employee_id, id));
  const HrFile file = TAVORO_TRY(employment_letter_pdf(books, letter.id));
  return serialize_hr_file(file);
}

core::Result<core::Json> employment_letter_requests_body(BooksContext& books, std::string_view,
                                                         std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  // The HR list has no employee to narrow it, so this grant is the one check made in this body
  // before letters of the whole staff are read.
  TAVORO_TRY(require_hr_permission(books, kLettersViewGrant));
  const std::vector<EmploymentLetter> letters = TAVORO_TRY(list_employment_letters(books, query));
  return employment_letters_json(letters);
}

using LetterDecision = core::Result<EmploymentLetter> (*)(BooksContext&, std::string_view,
                                                          std::string_view);

// HR's answer to a request: the action, the grant, then the decision.
core::Result<core::Json> letter_decision_reply(BooksContext& books,
                                               std::span<const core::Json> args,
                                               LetterDecision decide) {
  const HrAction action = TAVORO_TRY(read_hr_action(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kLettersEditGrant));
  // A missing note reaches the decision as empty text, so issue and decline see no difference
  // between a note left out and one sent as "".
  const EmploymentLetter letter = TAVORO_TRY(decide(books, action.id, action.note.value_or("")));
  return serialize_employment_letter(letter);
}

core::Result<core::Json> issue_employment_letter_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  // The function passed must match LetterDecision: books, letter id, note. The grant check sits in
  // the shared helper, so a further decision added this way gets it too.
  return letter_decision_reply(books, args, issue_employment_letter);
}

core::Result<core::Json> decline_employment_letter_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  return letter_decision_reply(books, args, decline_employment_letter);
}

core::Result<core::Json> employment_letter_pdf_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, kLettersViewGrant));
  // Loaded by id alone, with no owner to match, unlike the employee's print; the view grant above
  // stands in for ownership.
  const EmploymentLetter letter = TAVORO_TRY(load_employment_letter(books, id));
  const HrFile file = TAVORO_TRY(employment_letter_pdf(books, letter.id));
  return serialize_hr_file(file);
}

}  // namespace

BindingTable hr_letters_bindings() {
  // Static storage keeps the entries alive after the function returns, whatever the returned table
  // keeps of them. The names are in alphabetical order; a new method needs its entry here to be
  // part of the table.
  static constexpr MethodBinding kBindings[] = {
      {"declineEmploymentLetter", decline_employment_letter_body},
      {"employmentLetterPdf", employment_letter_pdf_body},
      {"employmentLetterRequests", employment_letter_requests_body},
      {"issueEmploymentLetter", issue_employment_letter_body},
      {"myEmploymentLetterPdf", my_employment_letter_pdf_body},
      {"myEmploymentLetters", my_employment_letters_body},
      {"requestEmploymentLetter", request_employment_letter_body},
      {"withdrawEmploymentLetter", withdraw_employment_letter_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
