// The moves of a letter request: asked by the employee, withdrawn by them while
// it waits, issued or declined by HR. Each runs its checks inside its own write
// transaction, so two decisions at once cannot both land.
#include <nlohmann/json.hpp>

#include <functional>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/books/company/company.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/letters/employment_letters.hpp"
#include "db/hr/notices/hr_notices.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrLetterIssued{"hr.letter.issued", FieldClass::General};
const AuditAction kAuditHrLetterDeclined{"hr.letter.declined", FieldClass::General};
const AuditAction kAuditHrLetterRequested{"hr.letter.requested", FieldClass::General};
const AuditAction kAuditHrLetterWithdrawn{"hr.letter.withdrawn", FieldClass::General};

}  // namespace

constexpr auto record_fields(core::RecordTag<EmploymentLetterInput>) {
  using R = EmploymentLetterInput;
  return core::list_fields(core::member<&R::addressee, core::as_text>("addressee"),
                           core::member<&R::purpose, core::as_text>("purpose"));
}

namespace {

constexpr std::size_t kLetterAddresseeMaxBytes = 200;
constexpr std::size_t kLetterPurposeMaxBytes = 300;
constexpr std::size_t kLetterNoteMaxBytes = 1000;
constexpr std::string_view kLetterIssuedNotice =
    "Your employment letter is ready in Tavoro under Me, Documents.";
constexpr std::string_view kLetterDeclinedNotice =
    "HR declined your employment letter request. The reason is in Tavoro under Me, Documents.";

std::string letter_trimmed(std::string_view text) {
  return std::string(trim_white_space(text));
}

core::Json letter_audit_detail(const EmploymentLetter& letter) {
  return core::Json{{"id", letter.id}, {"employeeId", letter.employee_id}};
}

core::Result<EmploymentLetter> load_waiting_letter(BooksContext& books, std::string_view id) {
  EmploymentLetter letter = TAVORO_TRY(load_employment_letter(books, id));
  if (letter.status != LetterStatus::Requested) {
    return std::unexpected(core::invalid_input("This request was already decided"));
  }
  return letter;
}

core::Result<LetterFacts> letter_facts_on_issue(BooksContext& books, const EmploymentLetter& letter,
                                                const StoredEmployee& employee) {
  const std::string today = TAVORO_TRY(books_today(books));
  const DerivedState state = TAVORO_TRY(employee_state_on(books, employee, today, false));
  const Company company = TAVORO_TRY(require_company(books));
  return LetterFacts{.today = today,
                     .addressee = letter.input.addressee,
                     .purpose = letter.input.purpose,
                     .employee_name = employee.data.name,
                     .company_name = company.name,
                     .service_from = state.view.continuous_service_from,
                     .job_title = trim_optional_text(state.view.job.title),
                     .place_of_work = trim_optional_text(employee.data.usual_place_of_work)};
}

// The decision's own columns, moved only from a waiting request.
core::Status record_letter_decision(BooksContext& books, std::string_view id, LetterStatus status,
                                    std::string_view note) {
  const core::Actor actor = current_actor(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE employment_letters SET status=?,decided_by=?,decided_by_name=?,"
      "decided_at=?,note=? WHERE id=? AND status='requested'",
      {SqlValue(std::string(letter_status_word(status))), SqlValue(actor.id), SqlValue(actor.name),
       SqlValue(now), SqlValue(letter_trimmed(note)), SqlValue(std::string(id))}));
  return {};
}

core::Result<EmploymentLetter> write_letter_decision(BooksContext& books,
                                                     const EmploymentLetter& letter,
                                                     LetterStatus status, std::string_view note) {
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, letter.employee_id));
  const bool issued = status == LetterStatus::Issued;
  if (issued) {
    const LetterFacts facts = TAVORO_TRY(letter_facts_on_issue(books, letter, employee));
    const std::vector<std::string> lines = compose_letter_lines(facts);
    const std::string today = TAVORO_TRY(books_today(books));
    const std::string lines_text = TAVORO_TRY(compact_json_text(core::Json(lines)));
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE employment_letters SET lines_json=?,issued_on=? WHERE id=? AND "
                           "status='requested'",
                           {SqlValue(lines_text), SqlValue(today), SqlValue(letter.id)}));
  }
  TAVORO_TRY(record_letter_decision(books, letter.id, status, note));
  TAVORO_TRY(post_hr_notice(books, employee.data, employee.id,
                            issued ? "hr.letter.issued" : "hr.letter.declined",
                            issued ? kLetterIssuedNotice : kLetterDeclinedNotice, kAuditOpen));
  TAVORO_TRY(write_audit_log(books, issued ? kAuditHrLetterIssued : kAuditHrLetterDeclined,
                             letter_audit_detail(letter)));
  return load_employment_letter(books, letter.id);
}

// Runs the step in one write transaction and hands back its letter.
core::Result<EmploymentLetter> letter_in_write(
    BooksContext& books, const std::function<core::Result<EmploymentLetter>(BooksContext&)>& step) {
  EmploymentLetter done;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    done = TAVORO_TRY(step(inner));
    return {};
  }));
  return done;
}

}  // namespace

core::Result<EmploymentLetterInput> read_employment_letter_input(const core::Json& argument) {
  return core::read_checked_record<EmploymentLetterInput>(argument);
}

core::Result<EmploymentLetter> load_own_employment_letter(BooksContext& books,
                                                          std::string_view employee_id,
                                                          std::string_view letter_id) {
  EmploymentLetter letter = TAVORO_TRY(load_employment_letter(books, letter_id));
  if (letter.employee_id != employee_id) {
    return std::unexpected(core::not_found("Letter request not found"));
  }
  return letter;
}

core::Result<EmploymentLetter> request_employment_letter(BooksContext& books,
                                                         const LetterRequester& employee,
                                                         const EmploymentLetterInput& input) {
  TAVORO_TRY(check_text_limit(input.addressee, kLetterAddresseeMaxBytes));
  TAVORO_TRY(
      check_required_text(input.purpose, kLetterPurposeMaxBytes, "Say what the letter is for"));
  return letter_in_write(books, [&](BooksContext& inner) -> core::Result<EmploymentLetter> {
    const SqlValue waiting = TAVORO_TRY(
        query_scalar(inner.connection,
                     "SELECT 1 FROM employment_letters WHERE employee_id=? AND status='requested'",
                     {SqlValue(employee.id)}));
    if (!std::holds_alternative<std::monostate>(waiting)) {
      return std::unexpected(core::invalid_input(
          "You already have a letter request waiting for HR. Withdraw it to ask again."));
    }
    const std::string id = TAVORO_TRY(new_id(inner));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO employment_letters(id,employee_id,user_id,addressee,purpose,status,"
        "created_at) VALUES(?,?,?,?,?,'requested',?)",
        {SqlValue(id), SqlValue(employee.id), SqlValue(current_actor(inner).id),
         SqlValue(letter_trimmed(input.addressee)), SqlValue(letter_trimmed(input.purpose)),
         SqlValue(now)}));
    TAVORO_TRY(insert_hr_notice(inner, "hr.letter.requested", employee.id, HrNoticeChannel::Members,
                                "hr.edit", employee.name + " asked for an employment letter."));
    TAVORO_TRY(write_audit_log(inner, kAuditHrLetterRequested,
                               core::Json{{"id", id}, {"employeeId", employee.id}}));
    return load_employment_letter(inner, id);
  });
}

core::Result<EmploymentLetter> withdraw_employment_letter(BooksContext& books,
                                                          std::string_view employee_id,
                                                          std::string_view letter_id) {
  return letter_in_write(books, [&](BooksContext& inner) -> core::Result<EmploymentLetter> {
    const EmploymentLetter letter =
        TAVORO_TRY(load_own_employment_letter(inner, employee_id, letter_id));
    if (letter.status != LetterStatus::Requested) {
      return std::unexpected(core::invalid_input("Only a waiting request can be withdrawn"));
    }
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE employment_letters SET status='withdrawn' WHERE id=? AND status='requested'",
        {SqlValue(letter.id)}));
    TAVORO_TRY(write_audit_log(inner, kAuditHrLetterWithdrawn, core::Json{{"id", letter.id}}));
    return load_employment_letter(inner, letter.id);
  });
}

core::Result<EmploymentLetter> issue_employment_letter(BooksContext& books,
                                                       std::string_view letter_id,
                                                       std::string_view note) {
  TAVORO_TRY(check_text_limit(note, kLetterNoteMaxBytes));
  return letter_in_write(books, [&](BooksContext& inner) -> core::Result<EmploymentLetter> {
    const EmploymentLetter letter = TAVORO_TRY(load_waiting_letter(inner, letter_id));
    return write_letter_decision(inner, letter, LetterStatus::Issued, note);
  });
}

core::Result<EmploymentLetter> decline_employment_letter(BooksContext& books,
                                                         std::string_view letter_id,
                                                         std::string_view note) {
  TAVORO_TRY(
      check_required_text(note, kLetterNoteMaxBytes, "Add a reason for declining this request"));
  return letter_in_write(books, [&](BooksContext& inner) -> core::Result<EmploymentLetter> {
    const EmploymentLetter letter = TAVORO_TRY(load_waiting_letter(inner, letter_id));
    return write_letter_decision(inner, letter, LetterStatus::Declined, note);
  });
}

}  // namespace tavoro::db
