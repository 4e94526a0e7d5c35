// The moves of a case: opening, a step, the decision, the appeal's decision and
// closing. Each checks and writes inside one write transaction, so two moves at
// once cannot both pass on the same state, and a refusal leaves nothing behind.
#include <nlohmann/json.hpp>

#include <functional>

#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/cases/hr_cases.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

// The details logged with these actions hold ids and fixed words, such as the kind or the outcome.
// The category, the reasons and the closing note are not copied into them.
const AuditAction kAuditHrCaseOpened{"hr.case.opened", FieldClass::Cases};
const AuditAction kAuditHrCaseStep{"hr.case.step", FieldClass::Cases};
const AuditAction kAuditHrCaseDecided{"hr.case.decided", FieldClass::Cases};
const AuditAction kAuditHrCaseAppealDecided{"hr.case.appeal_decided", FieldClass::Cases};
const AuditAction kAuditHrCaseClosed{"hr.case.closed", FieldClass::Cases};

// These limits count bytes and not characters, so text with accented letters reaches them sooner
// in UTF-8.
constexpr std::size_t kCategoryMaxBytes = 120;
constexpr std::size_t kStepDataMaxBytes = 20'000;
constexpr std::size_t kReasonsMaxBytes = 2'000;
constexpr std::size_t kClosingNoteMaxBytes = 1'000;
constexpr std::string_view kCaseClosed = "This case is closed";
constexpr std::string_view kExpiresBeforeOpening = "A warning expires after the case opened";

// The transaction's callback returns only a status, so the finished case is carried out through
// "done". If the step or the transaction fails, the error is returned and "done" is dropped. The
// step must work on the context it is handed, which is the one inside the transaction.
core::Result<HrCase> case_in_write(BooksContext& books,
                                   const std::function<core::Result<HrCase>(BooksContext&)>& step) {
  HrCase done;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    done = TAVORO_TRY(step(inner));
    return {};
  }));
  return done;
}

core::Status refuse_closed(const HrCase& hr_case) {
  if (hr_case.status == CaseStatus::Closed) {
    return std::unexpected(core::invalid_input(kCaseClosed));
  }
  return {};
}

// The day a warning lapses may be the opening day, never before it.
core::Status check_warning_expiry(const HrCase& hr_case,
                                  const std::optional<std::string>& expires_on) {
  TAVORO_TRY(check_optional_hr_date_room(expires_on, "Choose a warning expiry date"));
  // ISO dates compare as text. For a case opened on 2026-03-10, an expiry of 2026-03-09 is refused
  // and 2026-03-10 passes. No expiry at all passes too.
  if (expires_on && *expires_on < hr_case.input.opened_on) {
    return std::unexpected(core::invalid_input(kExpiresBeforeOpening));
  }
  return {};
}

core::Json optional_date_json(const std::optional<std::string>& date) {
  return date ? core::Json(*date) : core::Json(nullptr);
}

// Writes the status without looking at the current one; whether the move is allowed must be
// settled before the call. Outcome and expiry are left as they are, so a closed case keeps them.
core::Status set_case_status(BooksContext& books, std::string_view case_id, CaseStatus status) {
  TAVORO_TRY(sql_execute(books.connection, "UPDATE hr_cases SET status=? WHERE id=?",
                         {SqlValue(std::string(core::enum_word(kCaseStatusWords, status))),
                          SqlValue(std::string(case_id))}));
  return {};
}

// Status, outcome and expiry change in one statement, so they always belong to the same decision.
// A missing expiry is written as null, which clears the date of an earlier warning.
core::Status set_case_decided(BooksContext& books, std::string_view case_id, CaseOutcome outcome,
                              const std::optional<std::string>& expires_on) {
  TAVORO_TRY(sql_execute(
      books.connection,
      "UPDATE hr_cases SET status='decided',outcome=?,warning_expires_on=? WHERE id=?",
      {SqlValue(std::string(core::enum_word(kCaseOutcomeWords, outcome))),
       expires_on ? SqlValue(*expires_on) : SqlValue(), SqlValue(std::string(case_id))}));
  return {};
}

// A step the engine writes itself: dated today, without an attachment.
HrCaseStepInput engine_step(std::string_view case_id, CaseStepKind kind, std::string_view today,
                            core::Json data, bool visible) {
  // Visibility is chosen for each call: decisions of either kind are shown to the employee, the
  // closing note is not.
  return HrCaseStepInput{.case_id = std::string(case_id),
                         .kind = std::string(core::enum_word(kCaseStepKindWords, kind)),
                         .on_date = std::string(today),
                         .data = core::RawJson(std::move(data)),
                         .attachment_id = std::nullopt,
                         .employee_visible = visible};
}

// Stores a step as given and makes no checks of its own. The creation time matters beyond the
// record, because the readers use it to order steps of the same day.
core::Status insert_case_step(BooksContext& books, const HrCaseStepInput& step) {
  const std::string id = TAVORO_TRY(new_id(books));
  const core::Actor actor = current_actor(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string data = TAVORO_TRY(compact_json_text(step.data.value()));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO hr_case_steps(id,case_id,kind,on_date,data_json,attachment_id,"
      "employee_visible,actor_id,created_at) VALUES(?,?,?,?,?,?,?,?,?)",
      {SqlValue(id), SqlValue(step.case_id), SqlValue(step.kind), SqlValue(step.on_date),
       SqlValue(data), step.attachment_id ? SqlValue(*step.attachment_id) : SqlValue(),
       SqlValue(std::int64_t{step.employee_visible ? 1 : 0}), SqlValue(actor.id), SqlValue(now)}));
  return {};
}

// The audit event, then the case as every read gives it.
core::Result<HrCase> audited_case(BooksContext& books, std::string_view case_id,
                                  const AuditAction& action, core::Json detail) {
  // Runs inside the caller's transaction, so the event is kept or undone together with the move.
  // The case is read again after the writes, so the reply holds the new status and the step just
  // added.
  TAVORO_TRY(write_audit_log(books, action, detail));
  return load_hr_case(books, case_id);
}

// Takes the category apart from the input because the caller has trimmed it. The new id is made
// here and is then used for the row, the audit detail and the reading back.
core::Result<HrCase> write_case_opening(BooksContext& books, const HrCaseInput& input,
                                        std::string_view category) {
  const std::string id = TAVORO_TRY(new_id(books));
  const core::Actor actor = current_actor(books);
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO hr_cases(id,employee_id,kind,category,opened_on,status,"
                         "created_by,created_at) VALUES(?,?,?,?,?,'open',?,?)",
                         {SqlValue(id), SqlValue(input.employee_id), SqlValue(input.kind),
                          SqlValue(std::string(category)), SqlValue(input.opened_on),
                          SqlValue(actor.id), SqlValue(now)}));
  return audited_case(books, id, kAuditHrCaseOpened,
                      core::Json{{"caseId", id}, {"employeeId", input.employee_id}});
}

core::Result<HrCase> write_case_step(BooksContext& books, const HrCaseStepInput& step,
                                     std::optional<CaseStatus> new_status) {
  TAVORO_TRY(insert_case_step(books, step));
  // Most kinds of step leave the status alone; without a new one the case row is not touched.
  if (new_status) TAVORO_TRY(set_case_status(books, step.case_id, *new_status));
  return audited_case(books, step.case_id, kAuditHrCaseStep,
                      core::Json{{"caseId", step.case_id}, {"kind", step.kind}});
}

// What changes the status: a hearing moves an open case on, an appeal always.
std::optional<CaseStatus> status_after_step(const HrCase& hr_case, CaseStepKind kind) {
  // A hearing on a case that is already decided is recorded as a step, but the case stays decided.
  // A second hearing changes nothing either, since the status is no longer Open.
  if (kind == CaseStepKind::Hearing && hr_case.status == CaseStatus::Open) {
    return CaseStatus::Hearing;
  }
  if (kind == CaseStepKind::Appeal) return CaseStatus::Appealed;
  return std::nullopt;
}

core::Status check_appeal_step(const HrCase& hr_case) {
  if (hr_case.status != CaseStatus::Decided) {
    return std::unexpected(core::invalid_input("An appeal follows a decision"));
  }
  // The status cannot show this, because deciding an appeal sets the case back to decided. The
  // trail still holds the appeal step, so looking for it is what limits a case to one appeal.
  for (const HrCaseStepInput& step : hr_case.steps) {
    if (step.kind == core::enum_word(kCaseStepKindWords, CaseStepKind::Appeal)) {
      return std::unexpected(core::invalid_input("This decision has already been appealed"));
    }
  }
  return {};
}

core::Result<CaseStepKind> ordinary_step_kind(std::string_view word) {
  const std::optional<CaseStepKind> kind =
      core::parse_enum_word<CaseStepKind>(kCaseStepKindWords, word);
  // Both kinds of decision are refused as ordinary steps because they must also set the outcome
  // and expiry on the case. Added this way, the trail would show a decision that the case row does
  // not have. The empty result is tested first, since the other tests read the kind.
  if (!kind || *kind == CaseStepKind::Decision || *kind == CaseStepKind::AppealDecision) {
    return std::unexpected(core::invalid_input("Choose a step; record decisions with Decide"));
  }
  return *kind;
}

core::Status check_step_content(BooksContext& books, const HrCaseStepInput& step) {
  // The size is taken from the compact text, the same form insert_case_step stores, so spaces and
  // line breaks between the JSON parts do not count.
  const std::string data = TAVORO_TRY(compact_json_text(step.data.value()));
  if (data.size() > kStepDataMaxBytes) {
    return std::unexpected(core::invalid_input("This step holds too much text"));
  }
  if (step.attachment_id) {
    // Only the existence of the file matters, so the query selects a constant and reads nothing of
    // the attachment.
    const std::optional<RowMap> file = TAVORO_TRY(
        query_first_row(books.connection, "SELECT 1 AS found FROM attachments WHERE id=?",
                        {SqlValue(*step.attachment_id)}));
    if (!file) return std::unexpected(core::invalid_input("Upload the file first"));
  }
  return {};
}

// The state an appeal leaves the case in, with the sentence for the trail. The title is a view,
// which holds because appeal_outcome fills it from literals.
struct AppealOutcome {
  CaseOutcome outcome = CaseOutcome::NoAction;
  std::optional<std::string> expires_on{};
  std::string_view title{};
};

// Works out the new state without writing. With a first expiry of 2026-12-31, an upheld decision
// keeps that date, an overturned one clears it, and a varied one takes the date sent with it or
// none. An outcome or expiry sent with the first two results is ignored.
core::Result<AppealOutcome> appeal_outcome(const HrCase& hr_case,
                                           const HrCaseAppealDecision& decision,
                                           AppealResult result) {
  switch (result) {
    case AppealResult::Upheld:
      // An appealed case has been decided, so it has an outcome.
      return AppealOutcome{.outcome = hr_case.outcome.value_or(CaseOutcome::NoAction),
                           .expires_on = hr_case.warning_expires_on,
                           .title = "Appeal dismissed: the decision stands"};
    case AppealResult::Overturned:
      return AppealOutcome{.outcome = CaseOutcome::NoAction,
                           .expires_on = std::nullopt,
                           .title = "Appeal allowed: the decision is withdrawn"};
    // Leaves the switch for the code below, which only a varied result reaches.
    case AppealResult::Varied:
      break;
  }
  const std::optional<CaseOutcome> outcome =
      decision.outcome ? core::parse_enum_word<CaseOutcome>(kCaseOutcomeWords, *decision.outcome)
                       : std::nullopt;
  // Covers both a missing outcome and a word that is not known.
  if (!outcome) return std::unexpected(core::invalid_input("Choose the new outcome"));
  AppealOutcome varied{.outcome = *outcome,
                       .expires_on = std::nullopt,
                       .title = "Appeal allowed in part: the decision is changed"};
  if (decision.warning_expires_on) {
    // The expiry arrives as plain text, so this is where a day that does not exist is turned away.
    varied.expires_on = TAVORO_TRY(core::parse_iso_date(*decision.warning_expires_on));
  }
  return varied;
}

}  // namespace

core::Result<HrCase> open_hr_case(BooksContext& books, const HrCaseInput& input) {
  return case_in_write(books, [&](BooksContext& inner) -> core::Result<HrCase> {
    // The loaded employee is not used; the call is there so that an unknown id fails before
    // anything else is checked.
    TAVORO_TRY(load_employee(inner, input.employee_id));
    if (!core::parse_enum_word<CaseKind>(kCaseKindWords, input.kind)) {
      return std::unexpected(core::invalid_input("Choose discipline, grievance or note"));
    }
    TAVORO_TRY(check_required_text(input.category, kCategoryMaxBytes, "Choose a category"));
    TAVORO_TRY(check_hr_date_room(input.opened_on));
    // Like its steps, a case opens on a day that has come: the warning expiry
    // and the trail are measured from it.
    const std::string today = TAVORO_TRY(books_today(inner));
    // Both dates are ISO text, so the comparison follows the calendar; today itself passes.
    if (input.opened_on > today) {
      return std::unexpected(core::invalid_input("Date the case today or earlier"));
    }
    // A case is about someone while they work for the business.
    TAVORO_TRY(check_employee_write_days(inner, input.employee_id, input.opened_on, input.opened_on,
                                         kNotEmployedOnDate));
    // The category is stored without the white space around it.
    return write_case_opening(inner, input, trim_white_space(input.category));
  });
}

core::Result<HrCase> add_hr_case_step(BooksContext& books, const HrCaseStepInput& step) {
  return case_in_write(books, [&](BooksContext& inner) -> core::Result<HrCase> {
    // Loaded inside the transaction, so the status and the steps checked below are the ones the
    // write will build on.
    const HrCase hr_case = TAVORO_TRY(load_hr_case(inner, step.case_id));
    TAVORO_TRY(refuse_closed(hr_case));
    const CaseStepKind kind = TAVORO_TRY(ordinary_step_kind(step.kind));
    // Only an appeal has a rule about what came before it; other ordinary steps may be added at
    // any status except closed.
    if (kind == CaseStepKind::Appeal) TAVORO_TRY(check_appeal_step(hr_case));
    TAVORO_TRY(check_step_content(inner, step));
    TAVORO_TRY(check_hr_date_room(step.on_date));
    // A step records what has happened; one dated ahead would stand in the
    // trail as done before it was.
    const std::string today = TAVORO_TRY(books_today(inner));
    if (step.on_date > today) {
      return std::unexpected(core::invalid_input("Date the step today or earlier"));
    }
    // The new status is worked out from the case as it stood before this step was inserted.
    return write_case_step(inner, step, status_after_step(hr_case, kind));
  });
}

// Records the outcome twice, on the case row as its present state and as a step in the trail, from
// the same values in one transaction. An open case can be decided directly; no hearing is required
// first.
core::Result<HrCase> decide_hr_case(BooksContext& books, const HrCaseDecision& decision) {
  return case_in_write(books, [&](BooksContext& inner) -> core::Result<HrCase> {
    const HrCase hr_case = TAVORO_TRY(load_hr_case(inner, decision.id));
    TAVORO_TRY(refuse_closed(hr_case));
    const std::optional<CaseOutcome> outcome =
        core::parse_enum_word<CaseOutcome>(kCaseOutcomeWords, decision.outcome);
    if (!outcome) return std::unexpected(core::invalid_input("Choose an outcome"));
    TAVORO_TRY(check_required_text(decision.note, kReasonsMaxBytes,
                                   "Write down the reasons for the decision"));
    // Checked against the opening day and not against today, so the room check and the opening
    // date are the bounds set here.
    TAVORO_TRY(check_warning_expiry(hr_case, decision.warning_expires_on));
    const std::string today = TAVORO_TRY(books_today(inner));
    TAVORO_TRY(set_case_decided(inner, hr_case.id, *outcome, decision.warning_expires_on));
    // These three keys are among those the employee's view keeps, and the letter prints the
    // outcome and the reasons from them.
    core::Json data = core::Json::object();
    data["outcome"] = core::enum_word(kCaseOutcomeWords, *outcome);
    data["reasons"] = decision.note;
    data["warningExpiresOn"] = optional_date_json(decision.warning_expires_on);
    TAVORO_TRY(insert_case_step(
        inner, engine_step(hr_case.id, CaseStepKind::Decision, today, std::move(data), true)));
    return audited_case(inner, hr_case.id, kAuditHrCaseDecided,
                        core::Json{{"caseId", hr_case.id},
                                   {"outcome", core::enum_word(kCaseOutcomeWords, *outcome)}});
  });
}

// Accepts only a case with the status appealed and sets it back to decided, so a second call for
// the same appeal is refused.
core::Result<HrCase> decide_hr_case_appeal(BooksContext& books,
                                           const HrCaseAppealDecision& decision) {
  return case_in_write(books, [&](BooksContext& inner) -> core::Result<HrCase> {
    const HrCase hr_case = TAVORO_TRY(load_hr_case(inner, decision.id));
    if (hr_case.status != CaseStatus::Appealed) {
      return std::unexpected(core::invalid_input("Record the appeal first"));
    }
    const std::optional<AppealResult> result =
        core::parse_enum_word<AppealResult>(kAppealResultWords, decision.result);
    if (!result) return std::unexpected(core::invalid_input("Choose upheld, varied or overturned"));
    TAVORO_TRY(check_required_text(decision.note, kReasonsMaxBytes,
                                   "Write down the reasons for the appeal decision"));
    const AppealOutcome next = TAVORO_TRY(appeal_outcome(hr_case, decision, *result));
    // Tests the date that will be written and not the one sent, so an expiry kept from the first
    // decision passes through the same check.
    TAVORO_TRY(check_warning_expiry(hr_case, next.expires_on));
    const std::string today = TAVORO_TRY(books_today(inner));
    TAVORO_TRY(set_case_decided(inner, hr_case.id, next.outcome, next.expires_on));
    core::Json data = core::Json::object();
    // The title puts the result in words because "result" itself is not a key that the employee's
    // view or the letter reads. Without it the employee would see an outcome and reasons but not
    // how the appeal ended.
    data["title"] = next.title;
    data["result"] = decision.result;
    data["outcome"] = core::enum_word(kCaseOutcomeWords, next.outcome);
    data["reasons"] = decision.note;
    data["warningExpiresOn"] = optional_date_json(next.expires_on);
    TAVORO_TRY(insert_case_step(inner, engine_step(hr_case.id, CaseStepKind::AppealDecision, today,
                                                   std::move(data), true)));
    return audited_case(inner, hr_case.id, kAuditHrCaseAppealDecided,
                        core::Json{{"caseId", hr_case.id}, {"result", decision.result}});
  });
}

core::Result<HrCase> close_hr_case(BooksContext& books, std::string_view case_id,
                                   std::string_view note) {
  // A closed case is answered without opening a write at all.
  const HrCase before = TAVORO_TRY(load_hr_case(books, case_id));
  // Stands before the status test, so a note that is too long is refused even when the case is
  // already closed.
  TAVORO_TRY(check_text_limit(note, kClosingNoteMaxBytes));
  if (before.status == CaseStatus::Closed) return before;
  return case_in_write(books, [&](BooksContext& inner) -> core::Result<HrCase> {
    const HrCase hr_case = TAVORO_TRY(load_hr_case(inner, case_id));
    // Another close may have gone through since the first read. This second look, inside the
    // transaction, keeps the trail from getting two closing notes and the log two events; the case
    // is returned unchanged.
    if (hr_case.status == CaseStatus::Closed) return hr_case;
    const std::string today = TAVORO_TRY(books_today(inner));
    // Closing is allowed from any other status, with or without a decision. No move in this file
    // leads out of it: steps and decisions refuse a closed case, and an appeal decision needs the
    // status appealed.
    TAVORO_TRY(set_case_status(inner, hr_case.id, CaseStatus::Closed));
    core::Json data = core::Json::object();
    data["closed"] = true;
    data["note"] = note;
    // The closing note is written as a hidden step of kind note, so it stays out of the employee's
    // list and letter on both counts.
    TAVORO_TRY(insert_case_step(
        inner, engine_step(hr_case.id, CaseStepKind::Note, today, std::move(data), false)));
    return audited_case(inner, hr_case.id, kAuditHrCaseClosed, core::Json{{"caseId", hr_case.id}});
  });
}

}  // namespace tavoro::db
