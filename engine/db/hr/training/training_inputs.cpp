// The arguments of the training methods, each an object of its keys or the
// array of its values in order, read strictly.
#include "core/arg_record.hpp"
#include "db/hr/training/training.hpp"

namespace tavoro::db {

// Turns the JSON arguments of the training methods into typed inputs. Each record_fields overload
// ties the members of one input type to their keys and converters, and the RecordTag parameter
// selects the overload for the type that a read function passes to core::read_checked_record.
// Since an argument may also be an array of values, the order of the fields is part of the
// interface: moving or inserting one changes what existing arrays mean. Ranges, text lengths and
// the existence of records are left to the methods that receive the inputs.
constexpr auto record_fields(core::RecordTag<TrainingQuery>) {
  using R = TrainingQuery;
  using core::member;
  return core::list_fields(member<&R::course_id, core::as_text>("courseId"),
                           member<&R::employee_id, core::as_text>("employeeId"),
                           member<&R::start_date, core::as_date>("startDate"),
                           member<&R::end_date, core::as_date>("endDate"),
                           member<&R::expiring_by, core::as_date>("expiringBy"));
}

// Only provider, detail and archived are marked optional. The months are read as any unsigned
// 32-bit number; the limit of 1 to 240 is applied in save_training_course.
constexpr auto record_fields(core::RecordTag<TrainingCourseInput>) {
  using R = TrainingCourseInput;
  using core::member;
  using core::Presence;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::title, core::as_text>("title"),
      member<&R::provider, core::as_text>("provider", Presence::Optional),
      member<&R::detail, core::as_text>("detail", Presence::Optional),
      member<&R::validity_months, core::as_int<std::uint32_t>>("validityMonths"),
      member<&R::archived, core::as_bool>("archived", Presence::Optional));
}

// The cost goes through the amount converter and not the plain integer one. Place, trainer and
// note are the fields marked optional.
constexpr auto record_fields(core::RecordTag<TrainingSessionInput>) {
  using R = TrainingSessionInput;
  using core::member;
  using core::Presence;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::course_id, core::as_text>("courseId"),
                           member<&R::starts_on, core::as_date>("startsOn"),
                           member<&R::ends_on, core::as_date>("endsOn"),
                           member<&R::place, core::as_text>("place", Presence::Optional),
                           member<&R::trainer, core::as_text>("trainer", Presence::Optional),
                           member<&R::cost, core::as_amount>("cost"),
                           member<&R::note, core::as_text>("note", Presence::Optional));
}

// The status is read against the same word table that employee_sessions uses for the stored
// column, so a change to the table affects both the arguments and the reading of existing rows.
constexpr auto record_fields(core::RecordTag<TrainingAttendanceInput>) {
  using R = TrainingAttendanceInput;
  using core::member;
  return core::list_fields(
      member<&R::session_id, core::as_text>("sessionId"),
      member<&R::employee_ids, core::as_text_list>("employeeIds"),
      member<&R::status, core::as_word<TrainingAttendanceStatus, kTrainingAttendanceStatusWords>>(
          "status"));
}

constexpr auto record_fields(core::RecordTag<TrainingCompleteInput>) {
  using R = TrainingCompleteInput;
  using core::member;
  return core::list_fields(member<&R::id, core::as_text>("id"),
                           member<&R::issue_certificates, core::as_bool>("issueCertificates"));
}

// There is no key for the session, the document or the archived flag, so a save by hand cannot set
// them. The attachment is the file itself; certificate_document turns it into the employee's
// document.
constexpr auto record_fields(core::RecordTag<TrainingCertificateInput>) {
  using R = TrainingCertificateInput;
  using core::member;
  return core::list_fields(
      member<&R::id, core::as_text>("id"), member<&R::employee_id, core::as_text>("employeeId"),
      member<&R::course_id, core::as_text>("courseId"), member<&R::title, core::as_text>("title"),
      member<&R::issued_on, core::as_date>("issuedOn"),
      member<&R::expires_on, core::as_date>("expiresOn"),
      member<&R::attachment_id, core::as_text>("attachmentId"));
}

// One query type serves several reads, each using the fields it needs. A missing period is
// therefore not refused here but in training_cost_report.
core::Result<TrainingQuery> read_training_query(const core::Json& argument) {
  return core::read_checked_record<TrainingQuery>(argument);
}

// A null argument stands for a query with its default values. Anything else, an empty object
// included, takes the strict path.
core::Result<TrainingQuery> read_optional_training_query(const core::Json& argument) {
  if (argument.is_null()) return TrainingQuery{};
  return read_training_query(argument);
}

// Checks the form of the argument only. The title, the text limits and the id are checked by
// save_training_course within its transaction.
core::Result<TrainingCourseInput> read_training_course_input(const core::Json& argument) {
  return core::read_checked_record<TrainingCourseInput>(argument);
}

core::Result<TrainingSessionInput> read_training_session_input(const core::Json& argument) {
  return core::read_checked_record<TrainingSessionInput>(argument);
}

core::Result<TrainingAttendanceInput> read_training_attendance_input(const core::Json& argument) {
  return core::read_checked_record<TrainingAttendanceInput>(argument);
}

core::Result<TrainingCompleteInput> read_training_complete_input(const core::Json& argument) {
  return core::read_checked_record<TrainingCompleteInput>(argument);
}

// Whether the dates are in order and the certificate belongs to the named employee is decided
// later, by check_certificate_input, which can read the stored row.
core::Result<TrainingCertificateInput> read_training_certificate_input(const core::Json& argument) {
  return core::read_checked_record<TrainingCertificateInput>(argument);
}

}  // namespace tavoro::db
