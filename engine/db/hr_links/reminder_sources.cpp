/*
 * Gives HR reminders access to two installed callbacks, held in process-wide pointers. Each list
 * function forwards its arguments and returns the callback's result, errors included. The two
 * pointers are independent, so one source can be installed without the other.
 */
#include "db/hr_links/reminder_sources.hpp"

namespace tavoro::db {
namespace {

LeaveReminderSource g_leave_reminders = nullptr;
TrainingCertificateSource g_training_certificates = nullptr;

}  // namespace

core::Result<std::vector<ReminderCertificate>> list_training_certificates(
    BooksContext& books, const std::optional<std::string>& employee_id) {
  // No source means an empty list, not an error.
  if (g_training_certificates == nullptr) return std::vector<ReminderCertificate>{};
  return g_training_certificates(books, employee_id);
}

void install_training_certificate_source(TrainingCertificateSource source) {
  g_training_certificates = source;
}

core::Result<std::vector<HrReminder>> hr_leave_reminders(
    BooksContext& books, const std::optional<std::string>& employee_id, std::string_view as_of) {
  if (g_leave_reminders == nullptr) return std::vector<HrReminder>{};
  return g_leave_reminders(books, employee_id, as_of);
}

void install_leave_reminder_source(LeaveReminderSource source) {
  g_leave_reminders = source;
}

}  // namespace tavoro::db
