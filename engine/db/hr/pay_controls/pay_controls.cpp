/*
 * Decides whether someone may change their own pay details, and records what happens when payment
 * details change. A change is first checked against the acting person, which yields a refusal, a
 * demand for a note, or a flag telling the caller to notify the others. A changed payment method
 * then sends a notice to the employee and leaves either a held change or an audit row.
 */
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

const AuditAction kAuditHrPayDetailsChanged{"hr.pay_details.changed", FieldClass::Bank};

constexpr std::string_view kOwnerSelfKind = "hr.pay.owner_self_change";

bool note_is_blank(std::string_view text) {
  return core::trim_ascii_blanks(text).empty();
}

// Every method except cash counts as an account to be held, so a kind added to the variant is held
// by default.
bool holds_new_account(const PayrollPaymentMethod& method) {
  return !std::holds_alternative<CashPayment>(method);
}

}  // namespace

core::Status notify_owner_self_change(BooksContext& books, std::string_view employee_id,
                                      std::string_view text) {
  return insert_hr_notice(books, kOwnerSelfKind, std::string(employee_id), HrNoticeChannel::Members,
                          "payroll.edit", text);
}

bool acting_as_owner(const BooksContext& books) {
  // With no member session the device owner is acting. A session without a role is not an owner;
  // the comparison ignores ASCII case.
  if (!books.session_actor) return true;
  const std::optional<std::string>& role = books.session_actor->role;
  return role && core::to_ascii_upper(*role) == "OWNER";
}

core::Result<bool> check_own_pay_change(BooksContext& books, const StoredEmployee& employee,
                                        std::string_view note) {
  const std::string* claimed = session_employee_claim(books);
  // Either match is enough: a record may be tied to the person by the session's claim, by its
  // linked login, or by both.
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
  // The caller has to act on true by sending the owner-self notice; nothing is sent from here.
  return true;
}

bool same_payment_method(const PayrollPaymentMethod& a, const PayrollPaymentMethod& b) {
  return a == b;
}

core::Status record_pay_detail_change(BooksContext& books, const StoredEmployee& stored,
                                      const PayrollPaymentMethod& changed, PayDetailSource source) {
  // `stored` must be the record as it was before the change. With the new method already in it,
  // this test would see no difference, and no notice, hold or audit row would follow.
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
  return write_audit_log(books, kAuditHrPayDetailsChanged, detail);
}

}  // namespace tavoro::db
