// Training: the book's courses (what is taught, by whom, and how long a
// resulting certificate stays valid), their dated sessions with a place,
// trainer and cost, who was invited and who attended, the certificates that a
// completed session issues or that HR records by hand, and what training cost
// by course and by person over a period. A certificate's file is kept as one
// of the employee's documents, so the documents' classes and self-service
// visibility decide who may open it.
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
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/reminder_sources.hpp"

namespace tavoro::db {

enum class TrainingSessionStatus : std::uint8_t { Planned, Completed, Cancelled };
inline constexpr std::array<std::string_view, 3> kTrainingSessionStatusWords{"planned", "completed",
                                                                             "cancelled"};

enum class TrainingAttendanceStatus : std::uint8_t { Invited, Attended, Absent, Removed };
inline constexpr std::array<std::string_view, 4> kTrainingAttendanceStatusWords{
    "invited", "attended", "absent", "removed"};

// ---- records -----------------------------------------------------------------------

struct TrainingCourse {
  std::string id{};
  std::string title{};
  std::string provider{};
  std::string detail{};
  std::optional<std::uint32_t> validity_months{};  // none: its certificates never expire
  bool archived = false;
  std::uint32_t sessions = 0;  // planned and completed ones

  bool operator==(const TrainingCourse&) const = default;
};

struct TrainingAttendee {
  std::string employee_id{};
  std::string name{};
  TrainingAttendanceStatus status = TrainingAttendanceStatus::Invited;

  bool operator==(const TrainingAttendee&) const = default;
};

struct TrainingSession {
  std::string id{};
  std::string course_id{};
  std::string course_title{};
  std::string starts_on{};
  std::string ends_on{};
  std::string place{};
  std::string trainer{};
  core::Amount cost = 0;  // the whole session's, not a price per place
  std::string note{};
  TrainingSessionStatus status = TrainingSessionStatus::Planned;
  // Never the removed; by name without regard to case, then employee id.
  std::vector<TrainingAttendee> attendees{};

  bool operator==(const TrainingSession&) const = default;
};

struct TrainingCertificate {
  std::string id{};
  std::string employee_id{};
  std::string employee_name{};
  std::optional<std::string> course_id{};
  std::optional<std::string> session_id{};  // set only when a completion issued it
  std::string title{};
  std::string issued_on{};
  std::optional<std::string> expires_on{};
  std::optional<std::string> document_id{};
  std::optional<std::string> attachment_id{};
  bool archived = false;
  // A later current certificate of the same person and course (or title) was
  // among the same read.
  bool superseded = false;

  bool operator==(const TrainingCertificate&) const = default;
};

struct EmployeeTrainingSession {
  std::string session_id{};
  std::string course_title{};
  std::string starts_on{};
  std::string ends_on{};
  TrainingSessionStatus session_status = TrainingSessionStatus::Planned;
  TrainingAttendanceStatus attendance = TrainingAttendanceStatus::Invited;

  bool operator==(const EmployeeTrainingSession&) const = default;
};

// One person's training: the sessions they were not taken off (cancelled ones
// left out), newest first, and their current certificates, newest issue first.
struct EmployeeTraining {
  std::vector<EmployeeTrainingSession> sessions{};
  std::vector<TrainingCertificate> certificates{};

  bool operator==(const EmployeeTraining&) const = default;
};

// ---- inputs ------------------------------------------------------------------------

struct TrainingCourseInput {
  std::optional<std::string> id{};
  std::string title{};
  std::string provider{};
  std::string detail{};
  std::optional<std::uint32_t> validity_months{};
  bool archived = false;
};

struct TrainingSessionInput {
  std::optional<std::string> id{};
  std::string course_id{};
  std::string starts_on{};
  std::string ends_on{};
  std::string place{};
  std::string trainer{};
  core::Amount cost = 0;
  std::string note{};
};

struct TrainingAttendanceInput {
  std::string session_id{};
  std::vector<std::string> employee_ids{};
  TrainingAttendanceStatus status = TrainingAttendanceStatus::Invited;
};

struct TrainingCompleteInput {
  std::string id{};
  bool issue_certificates = false;
};

struct TrainingCertificateInput {
  std::optional<std::string> id{};
  std::string employee_id{};
  std::optional<std::string> course_id{};
  std::string title{};
  std::string issued_on{};
  std::optional<std::string> expires_on{};
  std::optional<std::string> attachment_id{};
};

// The filters of the session and certificate lists and of the cost report.
struct TrainingQuery {
  std::optional<std::string> course_id{};
  std::optional<std::string> employee_id{};
  std::optional<std::string> start_date{};
  std::optional<std::string> end_date{};
  std::optional<std::string> expiring_by{};

  bool operator==(const TrainingQuery&) const = default;
};

// The object of the query's keys or its five values in order; else the fields
// error (the input check's date error first).
core::Result<TrainingQuery> read_training_query(const core::Json& argument);
// Null (no argument) is the query with no filter.
core::Result<TrainingQuery> read_optional_training_query(const core::Json& argument);

core::Result<TrainingCourseInput> read_training_course_input(const core::Json& argument);
core::Result<TrainingSessionInput> read_training_session_input(const core::Json& argument);
core::Result<TrainingAttendanceInput> read_training_attendance_input(const core::Json& argument);
core::Result<TrainingCompleteInput> read_training_complete_input(const core::Json& argument);
core::Result<TrainingCertificateInput> read_training_certificate_input(const core::Json& argument);

// ---- reads -------------------------------------------------------------------------

// Current courses before archived ones, each by title without regard to case.
core::Result<std::vector<TrainingCourse>> list_training_courses(BooksContext& books);
// NOT_FOUND "Course not found".
core::Result<TrainingCourse> load_training_course(BooksContext& books, std::string_view id);

// Sessions overlapping the query's period, of its course and its person (any
// place but removed), latest start first, at most 1,000.
inline constexpr std::size_t kMostTrainingSessionsListed = 1000;
core::Result<std::vector<TrainingSession>> list_training_sessions(BooksContext& books,
                                                                  const TrainingQuery& query);
// NOT_FOUND "Session not found".
core::Result<TrainingSession> load_training_session(BooksContext& books, std::string_view id);

// The certificates of `where` (a condition on the certificate `c`, with its own
// ORDER BY: this engine's own text, every value of it bound among `params`), each with its
// superseded flag reckoned among the rows of this read.
core::Result<std::vector<TrainingCertificate>> select_training_certificates(BooksContext& books,
                                                                            std::string_view where,
                                                                            SqlParams params);
// HR's list of the query's person and course, newest issue first; with
// `expiringBy` only the current, unsuperseded ones expiring by then, soonest
// first.
core::Result<std::vector<TrainingCertificate>> list_training_certificates(
    BooksContext& books, const TrainingQuery& query);
// NOT_FOUND "Certificate not found"; its superseded flag is always false.
core::Result<TrainingCertificate> load_training_certificate(BooksContext& books,
                                                            std::string_view id);

// The source of HR's reminders: the current certificates, of one person or of
// everyone, soonest expiry first.
core::Result<std::vector<ReminderCertificate>> training_certificates_to_remind(
    BooksContext& books, const std::optional<std::string>& employee_id);

core::Result<EmployeeTraining> employee_training(BooksContext& books, std::string_view employee_id);

// ---- the cost report ---------------------------------------------------------------

struct TrainingCostRow {
  std::string course_id{};
  std::string course_title{};
  std::uint32_t sessions = 0;
  std::uint32_t attended = 0;  // attended places, a person once per session
  core::Amount cost = 0;

  bool operator==(const TrainingCostRow&) const = default;
};

struct TrainingCostPerson {
  std::string employee_id{};
  std::string name{};
  std::uint32_t sessions = 0;
  core::Amount cost = 0;  // the sum of their shares

  bool operator==(const TrainingCostPerson&) const = default;
};

struct TrainingCostReport {
  std::vector<TrainingCostRow> courses{};
  std::vector<TrainingCostPerson> people{};
  core::Amount total = 0;

  bool operator==(const TrainingCostReport&) const = default;
};

// The sessions that start within the period (both ends included), of the
// query's course when it names one, cancelled ones left out. Each session's
// cost is shared among those who attended it, the first by name carrying the
// minor units left over. INVALID_INPUT "Choose the period" without both dates,
// "The period ends after it starts" when the end is before the start.
core::Result<TrainingCostReport> training_cost_report(BooksContext& books,
                                                      const TrainingQuery& query);

// ---- writes (each in its own write transaction, with its audit event) --------------

core::Result<TrainingCourse> save_training_course(BooksContext& books,
                                                  const TrainingCourseInput& input);
core::Result<TrainingSession> save_training_session(BooksContext& books,
                                                    const TrainingSessionInput& input);
core::Result<TrainingSession> set_training_attendance(BooksContext& books,
                                                      const TrainingAttendanceInput& input);
// Everyone still invited becomes absent; with certificates, each attended
// person gets one (its id the session's, a colon and the employee's), expiring
// the course's validity after the last day.
core::Result<TrainingSession> complete_training_session(BooksContext& books,
                                                        const TrainingCompleteInput& input);
core::Result<TrainingSession> cancel_training_session(BooksContext& books, std::string_view id,
                                                      std::string_view note);
core::Result<TrainingCertificate> save_training_certificate(BooksContext& books,
                                                            const TrainingCertificateInput& input);
core::Result<TrainingCertificate> archive_training_certificate(BooksContext& books,
                                                               std::string_view id,
                                                               std::string_view note);

// ---- replies -----------------------------------------------------------------------

core::Json serialize_training_course(const TrainingCourse& course);
core::Json serialize_training_courses(const std::vector<TrainingCourse>& courses);
core::Json serialize_training_session(const TrainingSession& session);
core::Json serialize_training_sessions(const std::vector<TrainingSession>& sessions);
core::Json serialize_training_certificate(const TrainingCertificate& certificate);
core::Json serialize_training_certificates(const std::vector<TrainingCertificate>& certificates);
core::Json serialize_employee_training(const EmployeeTraining& training);
core::Json serialize_training_cost_report(const TrainingCostReport& report);

}  // namespace tavoro::db
