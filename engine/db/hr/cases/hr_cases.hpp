// Disciplinary and grievance cases: one matter about one employee, with an
// append-only trail of dated steps (allegation, notice to show cause, the
// employee's response, witness statements, hearing, decision, appeal, appeal
// decision, letters and notes). A case is decided with one of six outcomes, may
// be appealed once, and is closed with a note. The employee sees only the steps
// marked visible to them that are neither notes nor witness statements: in
// their own list, in the letter they may download and in their data export.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/raw_json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/views/hr_query.hpp"

namespace tavoro::db {

enum class CaseKind : std::uint8_t { Discipline, Grievance, Note };
inline constexpr std::array<std::string_view, 3> kCaseKindWords{"discipline", "grievance", "note"};

enum class CaseStatus : std::uint8_t { Open, Hearing, Decided, Appealed, Closed };
inline constexpr std::array<std::string_view, 5> kCaseStatusWords{"open", "hearing", "decided",
                                                                  "appealed", "closed"};

enum class CaseOutcome : std::uint8_t {
  NoAction,
  VerbalWarning,
  WrittenWarning,
  FinalWarning,
  Suspension,
  Dismissal
};
inline constexpr std::array<std::string_view, 6> kCaseOutcomeWords{
    "no_action", "verbal_warning", "written_warning", "final_warning", "suspension", "dismissal"};

enum class CaseStepKind : std::uint8_t {
  Allegation,
  ShowCause,
  Response,
  Hearing,
  Decision,
  Appeal,
  AppealDecision,
  Letter,
  Note,
  WitnessStatement
};
inline constexpr std::array<std::string_view, 10> kCaseStepKindWords{
    "allegation", "show_cause",      "response", "hearing", "decision",
    "appeal",     "appeal_decision", "letter",   "note",    "witness_statement"};

enum class AppealResult : std::uint8_t { Upheld, Varied, Overturned };
inline constexpr std::array<std::string_view, 3> kAppealResultWords{"upheld", "varied",
                                                                    "overturned"};

// ---- records ----------------------------------------------------------------------
// The words arrive as texts so that each method refuses an unknown one with its
// own sentence; stored rows are read back only with words of their sets.

// What a case is opened with; the argument of openHrCase.
struct HrCaseInput {
  std::string employee_id{};
  std::string kind{};
  std::string category{};
  std::string opened_on{};

  bool operator==(const HrCaseInput&) const = default;
};

// One step as HR adds it, and as a case carries it (without its id, author or
// instant); the argument of addHrCaseStep.
struct HrCaseStepInput {
  std::string case_id{};
  std::string kind{};
  std::string on_date{};
  core::RawJson data{};
  std::optional<std::string> attachment_id{};
  bool employee_visible = false;

  bool operator==(const HrCaseStepInput&) const = default;
};

struct HrCase {
  std::string id{};
  HrCaseInput input{};
  CaseStatus status = CaseStatus::Open;
  std::optional<CaseOutcome> outcome{};
  std::optional<std::string> warning_expires_on{};
  std::vector<HrCaseStepInput> steps{};  // by date, then as recorded

  bool operator==(const HrCase&) const = default;
};

// The argument of decideHrCase; the note is the decision's reasons.
struct HrCaseDecision {
  std::string id{};
  std::string outcome{};
  std::optional<std::string> warning_expires_on{};
  std::string note{};
};

// The argument of decideHrCaseAppeal.
struct HrCaseAppealDecision {
  std::string id{};
  std::string result{};
  std::optional<std::string> outcome{};
  std::optional<std::string> warning_expires_on{};
  std::string note{};
};

// Argument readers: the input check, then an object with only the record's keys
// or an array of its values in order; else INVALID_INPUT kCheckFields.
core::Result<HrCaseInput> read_hr_case_input(const core::Json& argument);
core::Result<HrCaseStepInput> read_hr_case_step_input(const core::Json& argument);
core::Result<HrCaseDecision> read_hr_case_decision(const core::Json& argument);
core::Result<HrCaseAppealDecision> read_hr_case_appeal_decision(const core::Json& argument);

// {caseId, kind, onDate, data, attachmentId, employeeVisible}.
core::Json hr_case_step_to_json(const HrCaseStepInput& step);
core::Json hr_case_steps_json(const std::vector<HrCaseStepInput>& steps);
// {id, input: {employeeId, kind, category, openedOn}, status, outcome,
// warningExpiresOn, steps}; no outcome or expiry as null.
core::Json hr_case_to_json(const HrCase& hr_case);
core::Json hr_cases_json(const std::vector<HrCase>& cases);

// ---- reading ----------------------------------------------------------------------
// NOT_FOUND "Case not found" when no case has the id. A stored word outside its
// set or data that is not JSON is STORAGE_ERROR; a stored date that is not a
// day, the date rule's error.
core::Result<HrCase> load_hr_case(BooksContext& books, std::string_view case_id);

// Each row's `id` loaded in turn; the first failure fails the list.
core::Result<std::vector<HrCase>> load_listed_cases(BooksContext& books,
                                                    const std::vector<RowMap>& rows);

// HR's list, filtered by the query's employee and status only, newest opening
// first.
core::Result<std::vector<HrCase>> list_hr_cases(BooksContext& books, const HrQuery& query);

// One stored step row of the case with the id, as HR reads it.
core::Result<HrCaseStepInput> read_case_step_row(const RowMap& row, std::string_view case_id);

// Whether the employee may see a step: marked visible, and neither a note nor a
// witness statement.
bool case_step_seen_by_employee(const HrCaseStepInput& step);

// The employee's view of one stored step row: only the texts (or nulls) under
// title, text, body, outcome, reasons and warningExpiresOn, in that order; never
// an attachment.
core::Result<HrCaseStepInput> read_visible_case_step(const RowMap& row);

// The steps of all the employee's cases that the employee sees, closed cases
// included, oldest first.
core::Result<std::vector<HrCaseStepInput>> employee_visible_case_steps(
    BooksContext& books, std::string_view employee_id);

// The same for the employee linked to the caller (the self-service gate has let
// them in); NOT_LINKED when there is none.
core::Result<std::vector<HrCaseStepInput>> visible_case_steps(BooksContext& books);

// ---- the moves of a case (each checks, then writes in its own transaction) ---------
// Each returns the case read back inside the write.
core::Result<HrCase> open_hr_case(BooksContext& books, const HrCaseInput& input);
// A step dated after today is refused: the trail records what has happened.
core::Result<HrCase> add_hr_case_step(BooksContext& books, const HrCaseStepInput& step);
core::Result<HrCase> decide_hr_case(BooksContext& books, const HrCaseDecision& decision);
core::Result<HrCase> decide_hr_case_appeal(BooksContext& books,
                                           const HrCaseAppealDecision& decision);
// Closing a closed case writes nothing and returns it as it is.
core::Result<HrCase> close_hr_case(BooksContext& books, std::string_view case_id,
                                   std::string_view note);

// ---- the case letter ------------------------------------------------------------------
// What the letter is composed from besides the case.
struct CaseLetterParties {
  std::string company_name{};
  std::string employee_name{};
};

// The letter's lines in print order, an empty text being an empty line.
std::vector<std::string> case_letter_lines(const CaseLetterParties& parties, const HrCase& hr_case);

// "case-{id}.pdf" titled "Letter": NOT_FOUND "Employee not found" when the
// case's employee is gone, INVALID_INPUT "No company" in a book without one.
core::Result<HrFile> render_case_record(BooksContext& books, const HrCase& hr_case);

// The letter of one of the employee's own cases. Every case they may not read
// (unknown, another's, nothing visible yet) is NOT_FOUND "Letter not found",
// alike.
core::Result<HrFile> own_case_letter_pdf(BooksContext& books, std::string_view employee_id,
                                         std::string_view case_id);

}  // namespace tavoro::db
