// Two sources of HR reminders kept by subsystems above this one, each installed
// by HR: leave (days about to expire) and training (the certificates that
// expire).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/hr_links/hr_reminder.hpp"

namespace tavoro::db {

// A training certificate as the reminders read it.
struct ReminderCertificate {
  std::string employee_id{};
  std::string employee_name{};
  std::string title{};
  std::optional<std::string> expires_on{};
  bool superseded = false;

  bool operator==(const ReminderCertificate&) const = default;
};

// The certificates not archived, of one employee or of everyone, by expiry then
// id: what the installed source gives, none before one is installed.
core::Result<std::vector<ReminderCertificate>> list_training_certificates(
    BooksContext& books, const std::optional<std::string>& employee_id);

using TrainingCertificateSource = core::Result<std::vector<ReminderCertificate>> (*)(
    BooksContext& books, const std::optional<std::string>& employee_id);
// Kept for the life of the process; null gives back none.
void install_training_certificate_source(TrainingCertificateSource source);

// The leave subsystem's own reminders for the day, of one employee or of
// everyone: what the installed source gives, none before one is installed.
core::Result<std::vector<HrReminder>> hr_leave_reminders(
    BooksContext& books, const std::optional<std::string>& employee_id, std::string_view as_of);

using LeaveReminderSource = core::Result<std::vector<HrReminder>> (*)(
    BooksContext& books, const std::optional<std::string>& employee_id, std::string_view as_of);
// Kept for the life of the process; null gives back none.
void install_leave_reminder_source(LeaveReminderSource source);

}  // namespace tavoro::db
