#include "db/hr/training/training_bindings.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/books/company/module_switches.hpp"
#include "db/hr/data_export/linked_employee.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/training/training.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// The record id and the note, both required here.
core::Result<HrAction> read_training_action(const core::Json& argument) {
  HrAction action = TAVORO_TRY(read_hr_action(argument));
  if (!action.note) return std::unexpected(core::fields_error());
  return action;
}

core::Result<core::Json> training_courses_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  const std::vector<TrainingCourse> courses = TAVORO_TRY(list_training_courses(books));
  return serialize_training_courses(courses);
}

core::Result<core::Json> training_sessions_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const TrainingQuery query = TAVORO_TRY(read_optional_training_query(argument_at(args, 0)));
  const std::vector<TrainingSession> sessions = TAVORO_TRY(list_training_sessions(books, query));
  return serialize_training_sessions(sessions);
}

core::Result<core::Json> get_training_session_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const TrainingSession session = TAVORO_TRY(load_training_session(books, id));
  return serialize_training_session(session);
}

core::Result<core::Json> training_certificates_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const TrainingQuery query = TAVORO_TRY(read_optional_training_query(argument_at(args, 0)));
  const std::vector<TrainingCertificate> certificates =
      TAVORO_TRY(list_training_certificates(books, query));
  return serialize_training_certificates(certificates);
}

core::Result<core::Json> employee_training_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  TAVORO_TRY(load_employee(books, id));
  const EmployeeTraining training = TAVORO_TRY(employee_training(books, id));
  return serialize_employee_training(training);
}

core::Result<core::Json> training_cost_report_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const TrainingQuery query = TAVORO_TRY(read_training_query(argument_at(args, 0)));
  const TrainingCostReport report = TAVORO_TRY(training_cost_report(books, query));
  return serialize_training_cost_report(report);
}

core::Result<core::Json> save_training_course_body(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const TrainingCourseInput input = TAVORO_TRY(read_training_course_input(argument_at(args, 0)));
  const TrainingCourse course = TAVORO_TRY(save_training_course(books, input));
  return serialize_training_course(course);
}

core::Result<core::Json> save_training_session_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const TrainingSessionInput input = TAVORO_TRY(read_training_session_input(argument_at(args, 0)));
  const TrainingSession session = TAVORO_TRY(save_training_session(books, input));
  return serialize_training_session(session);
}

core::Result<core::Json> set_training_attendance_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const TrainingAttendanceInput input =
      TAVORO_TRY(read_training_attendance_input(argument_at(args, 0)));
  const TrainingSession session = TAVORO_TRY(set_training_attendance(books, input));
  return serialize_training_session(session);
}

core::Result<core::Json> complete_training_session_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const TrainingCompleteInput input =
      TAVORO_TRY(read_training_complete_input(argument_at(args, 0)));
  const TrainingSession session = TAVORO_TRY(complete_training_session(books, input));
  return serialize_training_session(session);
}

core::Result<core::Json> cancel_training_session_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_training_action(argument_at(args, 0)));
  const TrainingSession session =
      TAVORO_TRY(cancel_training_session(books, action.id, *action.note));
  return serialize_training_session(session);
}

core::Result<core::Json> save_training_certificate_body(BooksContext& books, std::string_view,
                                                        std::span<const core::Json> args) {
  const TrainingCertificateInput input =
      TAVORO_TRY(read_training_certificate_input(argument_at(args, 0)));
  const TrainingCertificate certificate = TAVORO_TRY(save_training_certificate(books, input));
  return serialize_training_certificate(certificate);
}

core::Result<core::Json> archive_training_certificate_body(BooksContext& books, std::string_view,
                                                           std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_training_action(argument_at(args, 0)));
  const TrainingCertificate certificate =
      TAVORO_TRY(archive_training_certificate(books, action.id, *action.note));
  return serialize_training_certificate(certificate);
}

// The dispatcher's self-service gate has let the caller in and refused any
// argument; only the linked employee's own training is read.
core::Result<core::Json> my_training_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const bool on = TAVORO_TRY(module_enabled(books, "training"));
  if (!on) return serialize_employee_training(EmployeeTraining{});
  const EmployeeTraining training = TAVORO_TRY(employee_training(books, employee_id));
  return serialize_employee_training(training);
}

}  // namespace

BindingTable hr_training_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"archiveTrainingCertificate", archive_training_certificate_body},
      {"cancelTrainingSession", cancel_training_session_body},
      {"completeTrainingSession", complete_training_session_body},
      {"employeeTraining", employee_training_body},
      {"getTrainingSession", get_training_session_body},
      {"myTraining", my_training_body},
      {"saveTrainingCertificate", save_training_certificate_body},
      {"saveTrainingCourse", save_training_course_body},
      {"saveTrainingSession", save_training_session_body},
      {"setTrainingAttendance", set_training_attendance_body},
      {"trainingCertificates", training_certificates_body},
      {"trainingCostReport", training_cost_report_body},
      {"trainingCourses", training_courses_body},
      {"trainingSessions", training_sessions_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
