// Employment letters: an employee asks HR for a letter confirming their
// employment, saying what it is for and to whom; HR issues it, which fixes its
// wording from the record on that day, or declines it with a reason; the
// employee may withdraw a request while it waits. An issued letter prints from
// its stored wording alone, so a later change to the employee or the business
// never changes a letter already handed out. Letters carry no pay.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/documents/hr_file.hpp"
#include "db/hr/views/hr_query.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

enum class LetterStatus : std::uint8_t { Requested, Issued, Declined, Withdrawn };
inline constexpr std::array<std::string_view, 4> kLetterStatusWords{"requested", "issued",
                                                                    "declined", "withdrawn"};

std::string_view letter_status_word(LetterStatus status);

// What the employee asks with: both keys required, the addressee may be empty.
struct EmploymentLetterInput {
  std::string addressee{};
  std::string purpose{};

  bool operator==(const EmploymentLetterInput&) const = default;
};

// One stored letter as HR and the employee see it. Who decided is kept by id,
// which stays true when a member is renamed or another takes the same name;
// the name beside it is the one they had when deciding, which is what replies
// show.
struct EmploymentLetter {
  std::string id{};
  std::string employee_id{};
  EmploymentLetterInput input{};
  LetterStatus status = LetterStatus::Requested;
  std::string requested_at{};
  std::optional<std::string> issued_on{};
  std::optional<std::string> decided_by{};       // the deciding actor's id
  std::optional<std::string> decided_by_name{};  // their name at the time
  std::optional<std::string> decided_at{};
  std::string note{};

  bool operator==(const EmploymentLetter&) const = default;
};

// {id, employeeId, input: {addressee, purpose}, status, requestedAt, issuedOn,
// decidedBy (the decider's name), decidedAt, note}; unset values as null.
core::Json serialize_employment_letter(const EmploymentLetter& letter);
core::Json employment_letters_json(const std::vector<EmploymentLetter>& letters);

// ---- reading stored letters --------------------------------------------------------
// A stored status outside its words is STORAGE_ERROR.
// NOT_FOUND "Letter request not found" when no letter has the id.
core::Result<EmploymentLetter> load_employment_letter(BooksContext& books, std::string_view id);

// The employee's letters, newest request first: at most 200 as the employee's
// own list shows them, or every one (`most` empty) as their data export holds them.
inline constexpr std::size_t kOwnLettersShown = 200;
core::Result<std::vector<EmploymentLetter>> employee_employment_letters(
    BooksContext& books, std::string_view employee_id,
    std::optional<std::size_t> most = kOwnLettersShown);

// HR's list, filtered by the query's employee and status only, newest request
// first, at most 1,000.
core::Result<std::vector<EmploymentLetter>> list_employment_letters(BooksContext& books,
                                                                    const HrQuery& query);

// The letter of the employee with the id; another employee's letter is answered
// exactly like a missing one, NOT_FOUND "Letter request not found".
core::Result<EmploymentLetter> load_own_employment_letter(BooksContext& books,
                                                          std::string_view employee_id,
                                                          std::string_view letter_id);

// ---- the moves of a request (each in its own write transaction) ---------------------
// The object {addressee, purpose} or the two values in order; else the fields error.
core::Result<EmploymentLetterInput> read_employment_letter_input(const core::Json& argument);

struct LetterRequester {
  std::string id{};
  std::string name{};
};

// The employee's request: the texts' limits, at most one waiting request, then
// the row (texts trimmed, the asking actor kept), a notice to the members
// holding hr.edit and the audit event.
core::Result<EmploymentLetter> request_employment_letter(BooksContext& books,
                                                         const LetterRequester& employee,
                                                         const EmploymentLetterInput& input);

// The employee's own waiting request withdrawn.
core::Result<EmploymentLetter> withdraw_employment_letter(BooksContext& books,
                                                          std::string_view employee_id,
                                                          std::string_view letter_id);

// HR's answers to a waiting request, with the deciding actor and a notice to
// the employee. Issuing composes and stores the wording from the record and the
// business as they are today; declining needs a reason.
core::Result<EmploymentLetter> issue_employment_letter(BooksContext& books,
                                                       std::string_view letter_id,
                                                       std::string_view note);
core::Result<EmploymentLetter> decline_employment_letter(BooksContext& books,
                                                         std::string_view letter_id,
                                                         std::string_view note);

// ---- the issued wording -------------------------------------------------------------
// What the wording is composed from on the day of issue.
struct LetterFacts {
  std::string today{};
  std::string addressee{};
  std::string purpose{};
  std::string employee_name{};
  std::string company_name{};
  std::string service_from{};
  std::optional<std::string> job_title{};
  std::optional<std::string> place_of_work{};
};

// The letter's lines in print order, an empty text being an empty line.
std::vector<std::string> compose_letter_lines(const LetterFacts& facts);

// The issued letter's file "employment-letter-{id}.pdf" (cleaned), titled
// "Confirmation of employment", rendered from the stored lines alone; INVALID_INPUT
// "This letter has not been issued" for any other status or an unknown id.
core::Result<HrFile> employment_letter_pdf(BooksContext& books, std::string_view id);

}  // namespace tavoro::db
