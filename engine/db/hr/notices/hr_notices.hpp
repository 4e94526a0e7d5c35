// Notices to people: rows of hr_notices naming the channel and the address,
// which the host delivers and stamps; the engine only ever inserts them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/audit_action.hpp"
#include "db/base/books_context.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

enum class HrNoticeChannel : std::uint8_t { Phone, Email, Members };

struct NoticeContact {
  HrNoticeChannel channel = HrNoticeChannel::Email;
  std::string recipient;
};

// Where a notice to the employee goes: the personal, then the main, then the
// work e-mail address; else the personal, then the main phone. A work phone is
// never used.
std::optional<NoticeContact> notice_contact(const EmployeeInput& record);

// Inserts one unsent notice with a new id, inside the caller's write. A kind,
// recipient or text outside the table's lengths fails the insert.
core::Status insert_hr_notice(BooksContext& books, std::string_view kind,
                              const std::optional<std::string>& employee_id,
                              HrNoticeChannel channel, std::string_view recipient,
                              std::string_view text);

// Tells the employee at the contact their record gives; with none, the audit
// says no contact was found and the caller's change goes ahead. `about` are
// the field classes of what the notice tells (a settled exit's final pay), which
// that audit event keeps beside whose record it is.
core::Status post_hr_notice(BooksContext& books, const EmployeeInput& record,
                            std::string_view employee_id, std::string_view kind,
                            std::string_view text, FieldClasses about);

}  // namespace tavoro::db
