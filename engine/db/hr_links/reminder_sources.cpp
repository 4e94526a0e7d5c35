#include "db/hr_links/reminder_sources.hpp"

namespace tavoro::db {

core::Result<std::vector<TrainingCertificate>> list_training_certificates(
    BooksContext&, const std::optional<std::string>&) {
  return std::vector<TrainingCertificate>{};
}

core::Result<std::vector<HrReminder>> hr_leave_reminders(BooksContext&,
                                                         const std::optional<std::string>&,
                                                         std::string_view) {
  return std::vector<HrReminder>{};
}

}  // namespace tavoro::db
