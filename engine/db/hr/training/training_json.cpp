// The replies of the training methods: every object's members written in
// ascending byte order of their keys, unset values as null.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "db/hr/training/training.hpp"
#include "db/hr/training/training_steps.hpp"

namespace tavoro::db {
namespace {

// Turns the training records into the JSON replies that callers read. One serializer writes one
// record as an object, and the list functions run such a serializer over a vector through a shared
// template, so an item looks the same wherever it appears. Larger replies nest smaller ones: a
// session holds its attendees, an employee's training holds certificates and sessions, and the
// cost report holds courses and people. States go out as the words from the status word functions,
// not as numbers. Nothing here reads the database or can refuse; the records arrive complete.
core::Json training_optional(const std::optional<std::string>& text) {
  return text ? core::Json(*text) : core::Json(nullptr);
}

// Works for any record type whose serializer takes one record and returns its JSON; the output
// keeps the order of the vector, so sorting belongs to whoever built it.
template <class Record, class Write>
core::Json training_list(const std::vector<Record>& records, Write write) {
  // Starting from an explicit array matters for an empty vector: a default Json is null, and
  // callers would get null where they expect [].
  core::Json out = core::Json::array();
  for (const Record& record : records) out.push_back(write(record));
  return out;
}

core::Json serialize_training_attendee(const TrainingAttendee& attendee) {
  core::Json out = core::Json::object();
  out["employeeId"] = attendee.employee_id;
  out["name"] = attendee.name;
  out["status"] = training_attendance_status_word(attendee.status);
  return out;
}

core::Json serialize_employee_training_session(const EmployeeTrainingSession& session) {
  core::Json out = core::Json::object();
  out["attendance"] = training_attendance_status_word(session.attendance);
  out["courseTitle"] = session.course_title;
  out["endsOn"] = session.ends_on;
  out["sessionId"] = session.session_id;
  out["sessionStatus"] = training_session_status_word(session.session_status);
  out["startsOn"] = session.starts_on;
  return out;
}

// The cost here belongs to the course as a whole, while a person's cost below is that person's
// share, so the two lists need not add up to the same figure: a session no one attended counts
// only for its course.
core::Json serialize_cost_row(const TrainingCostRow& row) {
  core::Json out = core::Json::object();
  out["attended"] = row.attended;
  out["cost"] = row.cost;
  out["courseId"] = row.course_id;
  out["courseTitle"] = row.course_title;
  out["sessions"] = row.sessions;
  return out;
}

core::Json serialize_cost_person(const TrainingCostPerson& person) {
  core::Json out = core::Json::object();
  out["cost"] = person.cost;
  out["employeeId"] = person.employee_id;
  out["name"] = person.name;
  out["sessions"] = person.sessions;
  return out;
}

}  // namespace

core::Json serialize_training_course(const TrainingCourse& course) {
  core::Json out = core::Json::object();
  out["archived"] = course.archived;
  out["detail"] = course.detail;
  out["id"] = course.id;
  out["provider"] = course.provider;
  out["sessions"] = course.sessions;
  out["title"] = course.title;
  // The months are a number, so the text helper above does not fit. Both branches are wrapped in
  // Json because the conditional operator needs one common type.
  out["validityMonths"] =
      course.validity_months ? core::Json(*course.validity_months) : core::Json(nullptr);
  return out;
}

core::Json serialize_training_session(const TrainingSession& session) {
  core::Json out = core::Json::object();
  out["attendees"] = training_list(session.attendees, serialize_training_attendee);
  out["cost"] = session.cost;
  out["courseId"] = session.course_id;
  out["courseTitle"] = session.course_title;
  out["endsOn"] = session.ends_on;
  out["id"] = session.id;
  out["note"] = session.note;
  out["place"] = session.place;
  out["startsOn"] = session.starts_on;
  out["status"] = training_session_status_word(session.status);
  out["trainer"] = session.trainer;
  return out;
}

core::Json serialize_training_certificate(const TrainingCertificate& certificate) {
  core::Json out = core::Json::object();
  out["archived"] = certificate.archived;
  // The five optional fields keep their keys when unset, so a reader finds null rather than a
  // missing member.
  out["attachmentId"] = training_optional(certificate.attachment_id);
  out["courseId"] = training_optional(certificate.course_id);
  out["documentId"] = training_optional(certificate.document_id);
  out["employeeId"] = certificate.employee_id;
  out["employeeName"] = certificate.employee_name;
  out["expiresOn"] = training_optional(certificate.expires_on);
  out["id"] = certificate.id;
  out["issuedOn"] = certificate.issued_on;
  out["sessionId"] = training_optional(certificate.session_id);
  out["superseded"] = certificate.superseded;
  out["title"] = certificate.title;
  return out;
}

core::Json serialize_training_certificates(const std::vector<TrainingCertificate>& certificates) {
  return training_list(certificates, serialize_training_certificate);
}

core::Json serialize_training_courses(const std::vector<TrainingCourse>& courses) {
  return training_list(courses, serialize_training_course);
}

core::Json serialize_training_sessions(const std::vector<TrainingSession>& sessions) {
  return training_list(sessions, serialize_training_session);
}

// The certificates take the same form as in the general list, but the sessions use the shorter
// employee form, which carries this person's attendance and leaves out the cost, the note and the
// other attendees.
core::Json serialize_employee_training(const EmployeeTraining& training) {
  core::Json out = core::Json::object();
  out["certificates"] = serialize_training_certificates(training.certificates);
  out["sessions"] = training_list(training.sessions, serialize_employee_training_session);
  return out;
}

core::Json serialize_training_cost_report(const TrainingCostReport& report) {
  core::Json out = core::Json::object();
  out["courses"] = training_list(report.courses, serialize_cost_row);
  out["people"] = training_list(report.people, serialize_cost_person);
  out["total"] = report.total;
  return out;
}

}  // namespace tavoro::db
