#include "db/hr/pay_controls/pay_controls.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/hr_links/employee_claim.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kOwnerSelfKind = "hr.pay.owner_self_change";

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

bool note_is_blank(std::string_view text) {
  return core::trim_ascii_blanks(text).empty();
}

struct NoticeContact {
  HrNoticeChannel channel = HrNoticeChannel::Email;
  std::string recipient;
};

const std::optional<std::string>* first_present(
    std::initializer_list<const std::optional<std::string>*> fields) {
  for (const std::optional<std::string>* field : fields) {
    if (field->has_value() && !note_is_blank(**field)) return field;
  }
  return nullptr;
}

// Where a notice to the employee goes: an e-mail address first, else a phone.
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

bool holds_new_account(const PayrollPaymentMethod& method) {
  return !std::holds_alternative<CashPayment>(method);
}

}  // namespace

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
                            std::string_view text) {
  if (const std::optional<NoticeContact> contact = notice_contact(record)) {
    return insert_hr_notice(books, kind, std::string(employee_id), contact->channel,
                            contact->recipient, text);
  }
  const core::Json detail = {{"employeeId", std::string(employee_id)}, {"kind", std::string(kind)}};
  return write_audit_log(books, "hr.notice.no_contact", detail);
}

core::Status notify_owner_self_change(BooksContext& books, std::string_view employee_id,
                                      std::string_view text) {
  return insert_hr_notice(books, kOwnerSelfKind, std::string(employee_id), HrNoticeChannel::Members,
                          "payroll.edit", text);
}

bool acting_as_owner(const BooksContext& books) {
  if (!books.session_actor) return true;
  const std::optional<std::string>& role = books.session_actor->role;
  return role && core::to_ascii_upper(*role) == "OWNER";
}

core::Result<bool> check_own_pay_change(BooksContext& books, const StoredEmployee& employee,
                                        std::string_view note) {
  const std::string* claimed = session_employee_claim(books);
  const bool by_claim = claimed != nullptr && *claimed == employee.id;
  const bool by_login = employee.user_id && *employee.user_id == current_actor(books).id;
  if (!by_claim && !by_login) return false;
  if (!acting_as_owner(books)) {
    return std::unexpected(core::hr_forbidden(
        "You can't change your own pay or bank details. Ask another person with payroll "
        "access."));
  }
  if (note_is_blank(note)) {
    return std::unexpected(
        core::note_required("You're changing your own pay or bank details. Add a note; the "
                            "other people with payroll access are told."));
  }
  return true;
}

bool same_payment_method(const PayrollPaymentMethod& a, const PayrollPaymentMethod& b) {
  return a == b;
}

core::Status record_pay_detail_change(BooksContext& books, const StoredEmployee& stored,
                                      const PayrollPaymentMethod& changed, PayDetailSource source) {
  if (same_payment_method(stored.data.payment_method, changed)) return {};
  if (const std::optional<NoticeContact> contact = notice_contact(stored.data)) {
    TAVORO_TRY(insert_hr_notice(books, "hr.pay_details.changed", stored.id, contact->channel,
                                contact->recipient,
                                "Your salary payment details were changed in Tavoro. If you "
                                "didn't ask for this, tell HR now."));
  }
  // The held change writes the audit row with it; a change to cash holds nothing.
  if (holds_new_account(changed)) return record_pay_detail_change(books, stored.id, source);
  core::Json detail = core::Json::object();
  detail["employeeId"] = stored.id;
  detail["source"] = pay_detail_source_word(source);
  return write_audit_log(books, "hr.pay_details.changed", detail);
}

}  // namespace tavoro::db
