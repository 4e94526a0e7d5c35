// The moves of a session: its save while planned, who is invited, attended,
// absent or taken off, its completion (which may issue certificates) and its
// cancellation. Each checks the session as it stands inside its write.
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "core/schedule.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/training/training.hpp"
#include "db/hr/training/training_steps.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/employee_write_date.hpp"

namespace tavoro::db {
namespace {

// Carries a training session through its states: planned, then completed or cancelled. Each public
// function opens a write transaction, loads the stored session inside it, runs a check function,
// writes the rows and one audit entry, and returns the session read back from the database. The
// checks come before the first write, so a refused request leaves no rows behind. Attendance is
// kept in its own table under an id built from the session and the employee, and completion uses
// that same pairing for the certificates it issues.
const AuditAction kAuditHrTrainingSessionSaved{"hr.training.session.saved", kAuditOpen};
const AuditAction kAuditHrTrainingSessionCompleted{"hr.training.session.completed",
                                                   FieldClass::General};
const AuditAction kAuditHrTrainingAttendance{"hr.training.attendance", FieldClass::General};
const AuditAction kAuditHrTrainingSessionCancelled{"hr.training.session.cancelled", kAuditOpen};

constexpr std::size_t kPlaceBytes = 200;
constexpr std::size_t kTrainerBytes = 120;
// The refusal in check_attendance spells this number out in its text, so the two must change
// together.
constexpr std::size_t kMostPeopleMarked = 1000;

// The audit detail names the session by id only; the place, trainer, cost and note stay out of it.
core::Json session_audit(std::string_view id) {
  return core::Json{{"sessionId", std::string(id)}};
}

// The order of the checks decides which message a caller sees when several things are wrong. A
// session that ends before it starts and also costs -1 is refused for its dates, since they are
// tested before the cost.
core::Status check_session_input(BooksContext& books, const TrainingSessionInput& input) {
  // Loaded for edits too, so a session cannot be moved to a course that does not exist.
  const TrainingCourse course = TAVORO_TRY(load_training_course(books, input.course_id));
  TAVORO_TRY(check_hr_date_room(input.starts_on, "Choose a start date"));
  TAVORO_TRY(check_hr_date_room(input.ends_on, "Choose an end date"));
  // Dates are YYYY-MM-DD text, which sorts in calendar order, so a plain string comparison is
  // enough. Equal dates pass: a one-day session starts and ends on the same day.
  if (input.ends_on < input.starts_on) {
    return std::unexpected(core::invalid_input("The session ends on or after the day it starts"));
  }
  if (input.cost < 0) return std::unexpected(core::invalid_input("Enter a cost of zero or more"));
  // The limits apply to the text as typed; trimming happens later, at the write, so surrounding
  // spaces count here.
  TAVORO_TRY(check_text_limit(input.place, kPlaceBytes));
  TAVORO_TRY(check_text_limit(input.trainer, kTrainerBytes));
  TAVORO_TRY(check_text_limit(input.note, kTrainingNoteBytes));
  // With an id this is an edit, and an unknown id fails in the load. The stored status decides, so
  // a completed or cancelled session stays as it is.
  if (input.id) {
    const TrainingSession stored = TAVORO_TRY(load_training_session(books, *input.id));
    if (stored.status != TrainingSessionStatus::Planned) {
      return std::unexpected(core::invalid_input("Only a planned session can change"));
    }
  } else if (course.archived) {
    return std::unexpected(core::invalid_input("This course is archived"));
  }
  return {};
}

// One statement serves both insert and edit. The conflict branch leaves out status and created_at:
// a new row starts as planned, and an edited one keeps its state and its first creation time. Call
// it only after check_session_input in the same transaction, because the statement itself does not
// test the status.
core::Result<TrainingSession> write_training_session(BooksContext& books, std::string_view id,
                                                     const TrainingSessionInput& input) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO training_sessions(id,course_id,starts_on,ends_on,place,trainer,cost,note,"
      "status,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,'planned',?,?) ON CONFLICT(id) DO "
      "UPDATE SET course_id=excluded.course_id,starts_on=excluded.starts_on,"
      "ends_on=excluded.ends_on,place=excluded.place,trainer=excluded.trainer,"
      "cost=excluded.cost,note=excluded.note,updated_at=excluded.updated_at",
      {SqlValue(std::string(id)), SqlValue(input.course_id), SqlValue(input.starts_on),
       SqlValue(input.ends_on), SqlValue(training_trimmed(input.place)),
       SqlValue(training_trimmed(input.trainer)), SqlValue(input.cost),
       SqlValue(training_trimmed(input.note)), SqlValue(now), SqlValue(now)}));
  TAVORO_TRY(write_audit_log(books, kAuditHrTrainingSessionSaved, session_audit(id)));
  return load_training_session(books, id);
}

// Decides whether the whole list may be given the new status; one bad employee refuses everyone,
// and nothing has been written by then. Removing people passes the date rules below, so it works
// before the session starts as well as after it is over.
core::Status check_attendance(BooksContext& books, const TrainingAttendanceInput& input,
                              const TrainingSession& session) {
  if (session.status == TrainingSessionStatus::Cancelled) {
    return std::unexpected(core::invalid_input("This session was cancelled"));
  }
  if (input.employee_ids.empty() || input.employee_ids.size() > kMostPeopleMarked) {
    return std::unexpected(core::invalid_input("Choose between 1 and 1000 people"));
  }
  // After completion nobody may be left as invited, because completion has already turned the open
  // invitations into absences.
  if (session.status == TrainingSessionStatus::Completed &&
      input.status == TrainingAttendanceStatus::Invited) {
    return std::unexpected(
        core::invalid_input("This session is over. Mark people attended or absent."));
  }
  if (input.status == TrainingAttendanceStatus::Attended ||
      input.status == TrainingAttendanceStatus::Absent) {
    const std::string today = TAVORO_TRY(books_today(books));
    // The first day counts, not the last: a session from 2024-02-26 to 2024-02-29 can be marked
    // from the 26th on.
    if (session.starts_on > today) {
      return std::unexpected(core::invalid_input("Mark attendance once the session has started"));
    }
  }
  // Whoever is invited to a session or attends it works for the business on
  // one of its days; an absence may be marked of anyone on the list.
  const bool taking_part = input.status == TrainingAttendanceStatus::Invited ||
                           input.status == TrainingAttendanceStatus::Attended;
  for (const std::string& employee_id : input.employee_ids) {
    // Loaded for every status, so an unknown id is refused even when people are marked absent or
    // removed. The record also supplies the name for the message below.
    const StoredEmployee employee = TAVORO_TRY(load_employee(books, employee_id));
    if (!taking_part) continue;
    TAVORO_TRY(
        check_employee_write_days(books, employee_id, session.starts_on, session.ends_on,
                                  employee.data.name + " is not employed during this session"));
  }
  return {};
}

// What a completion issues, worked out before anything is written.
struct Completion {
  // The session as it stood before completion. People still shown as invited here become absent in
  // the write, and only those already marked attended can get a certificate.
  TrainingSession session;
  TrainingCourse course;
  // Left empty when the course has no validity, which gives certificates without an expiry.
  std::optional<std::string> expires_on;
};

// Reads and computes but writes nothing, so a failure in the date arithmetic stops the completion
// before any row changes.
core::Result<Completion> check_completion(BooksContext& books, std::string_view id) {
  Completion completion;
  completion.session = TAVORO_TRY(load_training_session(books, id));
  const TrainingSession& session = completion.session;
  if (session.status != TrainingSessionStatus::Planned) {
    return std::unexpected(core::invalid_input("Only a planned session can be completed"));
  }
  const std::string today = TAVORO_TRY(books_today(books));
  // A session may be completed on its own last day, since only an end later than today is refused.
  // Today comes from the book and not from UTC.
  if (session.ends_on > today) {
    return std::unexpected(core::invalid_input("This session runs until " + session.ends_on));
  }
  completion.course = TAVORO_TRY(load_training_course(books, session.course_id));
  if (completion.course.validity_months) {
    // Counted from the last day of the session, not from the day someone completes it. With 12
    // months, an end on 2024-02-29 gives 2025-02-28.
    completion.expires_on =
        TAVORO_TRY(core::add_schedule_months(session.ends_on, *completion.course.validity_months));
  }
  return completion;
}

core::Result<TrainingSession> write_session_completion(BooksContext& books,
                                                       const Completion& completion,
                                                       bool issue_certificates) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const TrainingSession& session = completion.session;
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE training_sessions SET status='completed',updated_at=? WHERE id=?",
                         {SqlValue(now), SqlValue(session.id)}));
  // Only open invitations change; people marked attended, absent or removed keep their status.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE training_attendance SET status='absent',updated_at=? WHERE "
                         "session_id=? AND status='invited'",
                         {SqlValue(now), SqlValue(session.id)}));
  std::int64_t issued = 0;
  // Walks the attendee list read before the update above. That is sound because the update touches
  // invited people only, and those are skipped here either way. Someone marked attended after
  // completion gets no certificate from this path, as set_training_attendance writes none.
  for (const TrainingAttendee& attendee : session.attendees) {
    if (!issue_certificates || attendee.status != TrainingAttendanceStatus::Attended) continue;
    // A certificate this completion already issued is left as it was.
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO training_certificates(id,employee_id,course_id,session_id,title,issued_on,"
        "expires_on,archived,created_at,updated_at) VALUES(?,?,?,?,?,?,?,0,?,?) "
        "ON CONFLICT(id) DO NOTHING",
        {SqlValue(paired_id(session.id, attendee.employee_id)), SqlValue(attendee.employee_id),
         SqlValue(completion.course.id), SqlValue(session.id), SqlValue(completion.course.title),
         SqlValue(session.ends_on), sql_optional_text(completion.expires_on), SqlValue(now),
         SqlValue(now)}));
    ++issued;
  }
  // Written even when certificates were not asked for, with a count of 0.
  TAVORO_TRY(write_audit_log(books, kAuditHrTrainingSessionCompleted,
                             core::Json{{"sessionId", session.id}, {"certificates", issued}}));
  // Read again so that the reply shows the new status and the absences; the copy in completion
  // still holds the old ones.
  return load_training_session(books, session.id);
}

}  // namespace

core::Result<TrainingSession> save_training_session(BooksContext& books,
                                                    const TrainingSessionInput& input) {
  return write_transaction_returning<TrainingSession>(
      books, [&](BooksContext& inner) -> core::Result<TrainingSession> {
        // Runs before an id is made, so a refused save does not use one up.
        TAVORO_TRY(check_session_input(inner, input));
        std::string id;
        if (input.id) {
          id = *input.id;
        } else {
          id = TAVORO_TRY(new_id(inner));
        }
        return write_training_session(inner, id, input);
      });
}

// Gives everyone on the list the same status. Taking a person off is a status too: the row stays
// with the word removed, and the session reader leaves it out.
core::Result<TrainingSession> set_training_attendance(BooksContext& books,
                                                      const TrainingAttendanceInput& input) {
  return write_transaction_returning<TrainingSession>(
      books, [&](BooksContext& inner) -> core::Result<TrainingSession> {
        const TrainingSession session = TAVORO_TRY(load_training_session(inner, input.session_id));
        TAVORO_TRY(check_attendance(inner, input, session));
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        const std::string word(training_attendance_status_word(input.status));
        for (const std::string& employee_id : input.employee_ids) {
          // The paired id makes marking repeatable: a first mark inserts the row, a later one
          // overwrites its status, and an employee named twice in one call still has one row.
          TAVORO_TRY(sql_execute(
              inner.connection,
              "INSERT INTO training_attendance(id,session_id,employee_id,status,updated_at) "
              "VALUES(?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET status=excluded.status,"
              "updated_at=excluded.updated_at",
              {SqlValue(paired_id(session.id, employee_id)), SqlValue(session.id),
               SqlValue(employee_id), SqlValue(word), SqlValue(now)}));
        }
        TAVORO_TRY(write_audit_log(
            inner, kAuditHrTrainingAttendance,
            core::Json{{"sessionId", session.id},
                       {"status", word},
                       {"count", static_cast<std::int64_t>(input.employee_ids.size())}}));
        return load_training_session(inner, session.id);
      });
}

// Check and write share one transaction, so the session found planned and ended is the one being
// completed.
core::Result<TrainingSession> complete_training_session(BooksContext& books,
                                                        const TrainingCompleteInput& input) {
  return write_transaction_returning<TrainingSession>(
      books, [&](BooksContext& inner) -> core::Result<TrainingSession> {
        const Completion completion = TAVORO_TRY(check_completion(inner, input.id));
        return write_session_completion(inner, completion, input.issue_certificates);
      });
}

core::Result<TrainingSession> cancel_training_session(BooksContext& books, std::string_view id,
                                                      std::string_view note) {
  // Tested before the session is looked at, so a note that is too long is refused even for a
  // session already cancelled.
  TAVORO_TRY(check_text_limit(note, kTrainingActionNoteBytes));
  // Cancelling again changes nothing and records nothing.
  const TrainingSession session = TAVORO_TRY(load_training_session(books, id));
  if (session.status == TrainingSessionStatus::Cancelled) return session;
  return write_transaction_returning<TrainingSession>(
      books, [&](BooksContext& inner) -> core::Result<TrainingSession> {
        // Loaded again because the session may have been completed or cancelled between the read
        // above and the start of this transaction. The second test for cancelled keeps the rule
        // that a repeat records nothing.
        const TrainingSession stored = TAVORO_TRY(load_training_session(inner, id));
        if (stored.status == TrainingSessionStatus::Completed) {
          return std::unexpected(core::invalid_input("A completed session cannot be cancelled"));
        }
        if (stored.status == TrainingSessionStatus::Cancelled) return stored;
        const std::string now = TAVORO_TRY(clock_now_text(inner));
        // Trimmed first, so a note of spaces alone counts as empty in the statement below.
        const std::string kept = training_trimmed(note);
        // The trimmed note is bound twice, once for the test and once as the new value. With an
        // empty note the session keeps the note it had; otherwise the reason for cancelling
        // replaces it.
        TAVORO_TRY(
            sql_execute(inner.connection,
                        "UPDATE training_sessions SET status='cancelled',note=CASE WHEN "
                        "?='' THEN note ELSE ? END,updated_at=? WHERE id=?",
                        {SqlValue(kept), SqlValue(kept), SqlValue(now), SqlValue(stored.id)}));
        TAVORO_TRY(write_audit_log(inner, kAuditHrTrainingSessionCancelled, session_audit(id)));
        return load_training_session(inner, stored.id);
      });
}

}  // namespace tavoro::db
