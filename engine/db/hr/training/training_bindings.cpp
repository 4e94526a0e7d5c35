/*
 * Connects the training method names to the operations that do the work. Most rows are instances
 * of two templates that read the argument, act on it and serialize the result, with an error at
 * one stage ending the call before the next. Methods that take no argument, or need a module
 * check, have handlers of their own. No state is held here between calls.
 */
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
  // training_action_body dereferences the note without a test of its own and relies on this
  // refusal.
  if (!action.note) return std::unexpected(core::fields_error());
  return action;
}

// Most methods read their one argument, hand it to one operation and reply
// with what it returns.
template <auto Read, auto Act, auto Reply>
core::Result<core::Json> training_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  // The types are deduced, so a row compiles only if Act accepts what Read yields and Reply
  // accepts what Act yields. A wrongly matched trio usually shows up at build time.
  const auto input = TAVORO_TRY(Read(argument_at(args, 0)));
  const auto record = TAVORO_TRY(Act(books, input));
  return Reply(record);
}

// The two moves that take a record id and a note.
template <auto Act, auto Reply>
core::Result<core::Json> training_action_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const HrAction action = TAVORO_TRY(read_training_action(argument_at(args, 0)));
  // Act receives the id and note as separate arguments, which is why these moves cannot use
  // training_body.
  const auto record = TAVORO_TRY(Act(books, action.id, *action.note));
  return Reply(record);
}

// There is no argument to read, so this does not fit training_body; whatever is passed is ignored.
core::Result<core::Json> training_courses_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json>) {
  const std::vector<TrainingCourse> courses = TAVORO_TRY(list_training_courses(books));
  return serialize_training_courses(courses);
}

// Adds no check or filter of its own. Called without an argument, the method gets an empty query
// and so lists without a person or course filter.
core::Result<std::vector<TrainingCertificate>> certificates_of_query(BooksContext& books,
                                                                     const TrainingQuery& query) {
  return list_training_certificates(books, query);
}

core::Result<EmployeeTraining> training_of_employee(BooksContext& books, const std::string& id) {
  // The loaded employee is discarded. The call is made for its error, so that a failed lookup ends
  // the request before any training is read.
  TAVORO_TRY(load_employee(books, id));
  return employee_training(books, id);
}

// The dispatcher's self-service gate has let the caller in and refused any
// argument; only the linked employee's own training is read.
core::Result<core::Json> my_training_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json>) {
  // The link is resolved before the module switch is looked at, so a failure to find it is
  // reported even when training is switched off.
  const std::string employee_id = TAVORO_TRY(linked_employee_id(books));
  const bool on = TAVORO_TRY(module_enabled(books, "training"));
  // With the module off, the reply keeps its usual shape with empty sessions and certificates, so
  // callers need no special case for it.
  if (!on) return serialize_employee_training(EmployeeTraining{});
  const EmployeeTraining training = TAVORO_TRY(employee_training(books, employee_id));
  return serialize_employee_training(training);
}

}  // namespace

BindingTable hr_training_bindings() {
  // The rows are kept in name order. The two lists use the optional query reader, since they can
  // run unfiltered, while trainingCostReport uses the strict one because its report needs both
  // dates of a period.
  static constexpr MethodBinding kBindings[] = {
      {"archiveTrainingCertificate",
       training_action_body<archive_training_certificate, serialize_training_certificate>},
      {"cancelTrainingSession",
       training_action_body<cancel_training_session, serialize_training_session>},
      {"completeTrainingSession",
       training_body<read_training_complete_input, complete_training_session,
                     serialize_training_session>},
      {"employeeTraining",
       training_body<require_text_value, training_of_employee, serialize_employee_training>},
      {"getTrainingSession",
       training_body<require_text_value, load_training_session, serialize_training_session>},
      {"myTraining", my_training_body},
      {"saveTrainingCertificate",
       training_body<read_training_certificate_input, save_training_certificate,
                     serialize_training_certificate>},
      {"saveTrainingCourse",
       training_body<read_training_course_input, save_training_course, serialize_training_course>},
      {"saveTrainingSession", training_body<read_training_session_input, save_training_session,
                                            serialize_training_session>},
      {"setTrainingAttendance", training_body<read_training_attendance_input,
                                              set_training_attendance, serialize_training_session>},
      {"trainingCertificates", training_body<read_optional_training_query, certificates_of_query,
                                             serialize_training_certificates>},
      {"trainingCostReport",
       training_body<read_training_query, training_cost_report, serialize_training_cost_report>},
      {"trainingCourses", training_courses_body},
      {"trainingSessions", training_body<read_optional_training_query, list_training_sessions,
                                         serialize_training_sessions>},
  };
  return kBindings;
}

}  // namespace tavoro::db
