/*
 * Saves an employee record, either as an edit of someone on file or as a new person, depending on
 * whether the record has an id. save_employee_as_seen takes raw JSON, puts back what the caller
 * could not see and passes the typed record to save_employee, which opens the write and picks the
 * path. An edit is compared with the record as it stands today, and the resulting list of changed
 * keys drives the refusals, the rights checks, the payment follow-up and the audit entry. Members
 * that derive from events can't be changed this way.
 */
#include "db/hr/employees/employee_save.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/employees/employee_checks.hpp"
#include "db/hr/employees/employee_hire.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_list.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/employees/reply_redaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrEmployeeSaved{"hr.employee.saved",
                                        FieldClass::Identity | FieldClass::Pay};

constexpr std::string_view kMask = "\u2022\u2022\u2022";
constexpr std::size_t kMaxNoteBytes = 1000;

// When nothing is on file, a masked value becomes empty, so the mask itself is not stored as a
// number.
void keep_if_masked(const std::optional<std::string>& current,
                    std::optional<std::string>& incoming) {
  if (incoming && is_masked_value(*incoming)) incoming = current;
}

// Collects all the offending keys before refusing, so the caller learns of them in one message. An
// edit that sends such a member back unchanged passes, because only changed keys are looked at.
core::Status refuse_event_derived(std::span<const std::string> changed_keys) {
  std::string keys;
  for (const std::string& key : changed_keys) {
    if (!is_event_derived_key(key)) continue;
    if (!keys.empty()) keys += ", ";
    keys += key;
  }
  if (keys.empty()) return {};
  return std::unexpected(core::invalid_input(
      keys +
      " change through events. Use Record change (recordEmployeeEvent) for job, branch, "
      "manager, status and contract, or Record pay change (recordPayChange) for pay."));
}

// The record as it stands today, its event-derived members included: what an
// edit is compared with.
core::Result<EmployeeInput> current_record(BooksContext& books, const StoredEmployee& stored) {
  // The state is worked out for today's date in the books and laid over a copy of the stored data;
  // the stored record itself is left as it was.
  const std::string today = TAVORO_TRY(books_today(books));
  const DerivedState state = TAVORO_TRY(employee_state_on(books, stored, today, true));
  EmployeeInput current = stored.data;
  copy_state_into_record(state, current);
  return current;
}

// The members of the classes the caller may not see, as they stand, where
// the caller left them out or sent them back as its redacted view showed
// them. A value of its own goes on to the rights check, which refuses it.
core::Status keep_unseen_members(BooksContext& books, core::Json& given) {
  // Without a string id there is no standing record to compare with, so the JSON goes on unchanged
  // and the reader or the save deals with it.
  if (!given.is_object()) return {};
  const auto id = given.find("id");
  if (id == given.end() || !id->is_string()) return {};
  auto stored = load_employee(books, id->get_ref<const std::string&>());
  if (!stored) return {};  // the save itself says what is wrong
  const EmployeeInput current = TAVORO_TRY(current_record(books, *stored));
  // Two versions are compared: the full record and the one this caller is shown. Suppose basic pay
  // stands at 50000 and is shown as 0: sending 0 or leaving it out restores 50000, while sending
  // 60000 is kept and goes to the rights check.
  EmployeeInput seen = current;
  redact_employee_fields(seen, caller_grants(books));
  const core::Json standing = employee_input_to_json(current);
  const core::Json shown = employee_input_to_json(seen);
  std::vector<std::string> keys;
  for (const auto& member : standing.items()) keys.push_back(member.key());
  for (const std::string& key : keys) {
    const FieldClass field_class = employee_field_class(key);
    const auto sent = given.find(key);
    // The profile shows identity numbers to nobody, so a form built from it
    // leaves them out; left out, they stand.
    if (field_class == FieldClass::Identity && sent == given.end()) {
      given[key] = standing[key];
      continue;
    }
    const auto grant = field_class_view_permission(field_class);
    // For a class the caller may see, the value stays as sent, and a key left out stays left out,
    // so there an omission can count as an edit.
    if (!grant || hr_permission_held(books, *grant)) continue;
    const auto echoed = shown.find(key);
    // Three cases count as untouched: the key was left out, it equals the redacted value, or it is
    // null where the redacted view has no such key.
    const bool as_shown = sent == given.end() || (echoed != shown.end() && *sent == *echoed) ||
                          (echoed == shown.end() && sent->is_null());
    if (as_shown) given[key] = standing[key];
  }
  return {};
}

// Needs a record with an id. The order matters: masks are replaced before the comparison, since a
// masked number would otherwise count as a change and be checked, stored and audited as one.
core::Result<StoredEmployee> save_existing(BooksContext& books, EmployeeInput incoming,
                                           std::string_view note) {
  const StoredEmployee stored = TAVORO_TRY(load_employee(books, *incoming.id));
  const EmployeeInput current = TAVORO_TRY(current_record(books, stored));
  keep_masked_values(current, incoming);
  const std::vector<std::string> changed = changed_employee_keys(current, incoming);
  TAVORO_TRY(refuse_event_derived(changed));
  TAVORO_TRY(check_field_change_rights(books, changed));
  bool owner_self = false;
  // A change of payment method has its own check, which takes the note and tells whether an owner
  // is changing their own details. The answer is carried into the write, where it decides on the
  // notification.
  if (std::ranges::find(changed, "paymentMethod") != changed.end()) {
    owner_self = TAVORO_TRY(check_own_pay_change(books, stored, note));
  }
  TAVORO_TRY(check_hr_details(incoming));
  TAVORO_TRY(check_payroll_details(books, incoming));
  // These three are not edited through a save: whatever the record sent is replaced by the current
  // state before it is stored.
  incoming.active = current.active;
  incoming.end_date = current.end_date;
  incoming.dims = current.dims;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) {
    return write_employee_save(ctx, stored.id, stored, incoming, changed, owner_self, note);
  }));
  return load_employee(books, stored.id);
}

core::Result<StoredEmployee> save_new(BooksContext& books, EmployeeInput record) {
  TAVORO_TRY(check_new_person_rights(books, record));
  // An inactive newcomer is accepted just when the last day is known, because that day becomes the
  // exit event in write_employee_create.
  if (!record.active && !record.end_date) {
    return std::unexpected(core::invalid_input(
        "A new person starts as active. Add their last day if they have already left."));
  }
  TAVORO_TRY(check_hr_details(record));
  TAVORO_TRY(check_payroll_details(books, record));
  record.dims = TAVORO_TRY(resolve_document_dimensions(books, record.dims));
  const std::string id = TAVORO_TRY(new_id(books));
  record.id = id;
  const std::string today = TAVORO_TRY(books_today(books));
  // The sent flag is recomputed from the last day. If today is 2025-06-15, a last day of
  // 2025-06-14 makes the person inactive, while 2025-06-15 still counts as active. The dates
  // compare correctly as text because they are written year first with fixed widths.
  record.active = !record.end_date || *record.end_date >= today;
  TAVORO_TRY(write_transaction(
      books, [&](BooksContext& ctx) { return write_employee_create(ctx, id, record); }));
  return load_employee(books, id);
}

}  // namespace

// Only the start is compared, so a mask followed by visible digits is recognised too.
bool is_masked_value(std::string_view text) {
  return text.starts_with(kMask);
}

void keep_masked_values(const EmployeeInput& current, EmployeeInput& incoming) {
  keep_if_masked(current.kra_pin, incoming.kra_pin);
  keep_if_masked(current.identity_number, incoming.identity_number);
  keep_if_masked(current.nssf_number, incoming.nssf_number);
  keep_if_masked(current.sha_number, incoming.sha_number);
  if (incoming.work_permit && current.work_permit &&
      is_masked_value(incoming.work_permit->number)) {
    incoming.work_permit->number = current.work_permit->number;
  }
  // A masked number is restored just from a stored payment of the same kind. After a switch from
  // bank to M-Pesa, for instance, there is no earlier number to put back, and the value stays as
  // sent for the payroll checks.
  if (auto* mpesa = std::get_if<MpesaPayment>(&incoming.payment_method)) {
    const auto* stored = std::get_if<MpesaPayment>(&current.payment_method);
    if (stored != nullptr && is_masked_value(mpesa->number)) mpesa->number = stored->number;
  } else if (auto* bank = std::get_if<BankPayment>(&incoming.payment_method)) {
    const auto* stored = std::get_if<BankPayment>(&current.payment_method);
    if (stored != nullptr && is_masked_value(bank->account)) bank->account = stored->account;
  }
}

core::Result<StoredEmployee> save_employee(BooksContext& books, EmployeeInput record,
                                           std::string_view note) {
  TAVORO_TRY(check_text_limit(note, kMaxNoteBytes));
  // Asked for on edits and new records alike whenever the two dates differ, even if the difference
  // was already on file. A note of nothing but spaces counts as missing.
  if (record.continuous_service_from && *record.continuous_service_from != record.start_date &&
      trim_white_space(note).empty()) {
    return std::unexpected(
        core::note_required("Add a note explaining the continuous service date."));
  }
  // The checks read the record and the rights inside the save's own write, so
  // what they passed is what is stored.
  return write_transaction_returning<StoredEmployee>(
      books, [&](BooksContext& ctx) -> core::Result<StoredEmployee> {
        if (record.id) return save_existing(ctx, std::move(record), note);
        return save_new(ctx, std::move(record));
      });
}

core::Result<StoredEmployee> save_employee_as_seen(BooksContext& books, const core::Json& given,
                                                   std::string_view note) {
  // save_employee opens a write of its own inside this one, and the save paths open another inside
  // that, so the transaction helpers have to allow nesting. The outer write keeps the restored
  // members and the save on the same state of the record.
  return write_transaction_returning<StoredEmployee>(
      books, [&](BooksContext& ctx) -> core::Result<StoredEmployee> {
        core::Json seen = given;
        // Has to work on the JSON, before it is read into a record: a key left out and a key sent
        // as null mean different things here, and the typed record no longer tells them apart.
        TAVORO_TRY(keep_unseen_members(ctx, seen));
        EmployeeInput record = TAVORO_TRY(core::read_checked_value<&employee_from_json>(seen));
        return save_employee(ctx, std::move(record), note);
      });
}

// Trusts the caller's list of changed keys and does not compare again, so the list must match the
// record and the stored data passed with it.
core::Status write_employee_save(BooksContext& books, std::string_view employee_id,
                                 const StoredEmployee& stored, const EmployeeInput& record,
                                 std::span<const std::string> changed_keys, bool owner_self,
                                 std::string_view note, PayDetailSource source) {
  TAVORO_TRY(store_employee(books, employee_id, &stored.data, record, true));
  if (std::ranges::find(changed_keys, "paymentMethod") != changed_keys.end()) {
    TAVORO_TRY(record_pay_detail_change(books, stored, record.payment_method, source));
    if (owner_self) {
      TAVORO_TRY(notify_owner_self_change(books, employee_id, kOwnerChangedOwnPaymentDetails));
    }
  }
  core::Json detail = core::Json::object();
  detail["employeeId"] = employee_id;
  // The audit detail names the changed fields without their old or new values.
  detail["fields"] = std::vector<std::string>(changed_keys.begin(), changed_keys.end());
  detail["note"] = note;
  return write_audit_log(books, kAuditHrEmployeeSaved, detail);
}

core::Status write_employee_create(BooksContext& books, std::string_view employee_id,
                                   const EmployeeInput& record) {
  TAVORO_TRY(store_employee(books, employee_id, nullptr, record, true));
  // There is no contract on this path, so the kind of the hire event is derived from the record's
  // employment type.
  TAVORO_TRY(
      insert_hire_event(books, employee_id, record, contract_kind_of(record.employment_type)));
  // Any last day gets its exit event, whether past or still to come, and it is inserted after the
  // hire event it closes. The refresh runs last, once both events are in place.
  if (record.end_date) {
    const EmployeeEventInput exit{.employee_id = std::string(employee_id),
                                  .kind = EventKind::Exit,
                                  .effective_date = *record.end_date,
                                  .data = core::Json::object(),
                                  .note = ""};
    TAVORO_TRY(insert_employee_event(books, exit));
  }
  core::Json detail = core::Json::object();
  detail["employeeId"] = employee_id;
  TAVORO_TRY(write_audit_log(books, kAuditHrEmployeeSaved, detail));
  return refresh_employee_record(books, employee_id);
}

}  // namespace tavoro::db
