/*
 * Chooses one contact from an employee record and turns a notice into a row of hr_notices for it.
 * post_hr_notice takes the channel and recipient from notice_contact and hands them to
 * insert_hr_notice; when the record gives no contact it writes an audit event instead of a row. No
 * transaction is opened here, so the row or the event belongs to whatever write the caller has
 * open.
 */
#include "db/hr/notices/hr_notices.hpp"

#include <initializer_list>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrNoticeNoContact{"hr.notice.no_contact", kOfRecord | FieldClass::General};

// These words are stored in the row, and deliverable_by compares the stored channel with "members"
// to decide who may deliver it, so a changed spelling changes who sees the notice.
std::string_view channel_word(HrNoticeChannel channel) {
  switch (channel) {
    case HrNoticeChannel::Phone:
      return "phone";
    case HrNoticeChannel::Email:
      return "email";
    case HrNoticeChannel::Members:
      return "members";
  }
  return "members";
}

// A field of blanks counts as absent. The result points into the caller's record, which must
// outlive it, and the value is left untrimmed.
const std::optional<std::string>* first_present(
    std::initializer_list<const std::optional<std::string>*> fields) {
  for (const std::optional<std::string>* field : fields) {
    if (field->has_value() && !core::trim_ascii_blanks(**field).empty()) return field;
  }
  return nullptr;
}

}  // namespace

std::optional<NoticeContact> notice_contact(const EmployeeInput& record) {
  if (const auto* email =
          first_present({&record.personal_email, &record.email, &record.work_email})) {
    return NoticeContact{HrNoticeChannel::Email, **email};
  }
  if (const auto* phone = first_present({&record.personal_phone, &record.phone})) {
    return NoticeContact{HrNoticeChannel::Phone, **phone};
  }
  return std::nullopt;
}

core::Status insert_hr_notice(BooksContext& books, std::string_view kind,
                              const std::optional<std::string>& employee_id,
                              HrNoticeChannel channel, std::string_view recipient,
                              std::string_view text) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const SqlValue employee = employee_id ? SqlValue(*employee_id) : SqlValue(std::monostate{});
  TAVORO_TRY(
      sql_execute(books.connection,
                  "INSERT INTO hr_notices(id,kind,employee_id,channel,recipient,text,"
                  "created_at) VALUES(?,?,?,?,?,?,?)",
                  {SqlValue(id), SqlValue(std::string(kind)), employee,
                   SqlValue(std::string(channel_word(channel))), SqlValue(std::string(recipient)),
                   SqlValue(std::string(text)), SqlValue(now)}));
  return {};
}

core::Status post_hr_notice(BooksContext& books, const EmployeeInput& record,
                            std::string_view employee_id, std::string_view kind,
                            std::string_view text, FieldClasses about) {
  if (const std::optional<NoticeContact> contact = notice_contact(record)) {
    return insert_hr_notice(books, kind, std::string(employee_id), contact->channel,
                            contact->recipient, text);
  }
  // With no contact the audit write's status is the result, so a failed audit still fails the
  // post.
  const core::Json detail = {{"employeeId", std::string(employee_id)}, {"kind", std::string(kind)}};
  return write_audit_log(books, kAuditHrNoticeNoContact, detail, about);
}

}  // namespace tavoro::db
