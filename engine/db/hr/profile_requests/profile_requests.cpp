#include "db/hr/profile_requests/profile_requests.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/employees/employee_checks.hpp"
#include "db/hr/employees/employee_save.hpp"
#include "db/hr/employees/employee_store.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/hr/views/field_classes.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrProfileChangeRejected{"hr.profile_change.rejected", FieldClass::Identity};
const AuditAction kAuditHrProfileChangeApplied{"hr.profile_change.applied", FieldClass::Identity};
const AuditAction kAuditHrPayDetailsChangeRequested{"hr.pay_details.change_requested",
                                                    FieldClass::Bank};
const AuditAction kAuditHrProfileChangeRequested{"hr.profile_change.requested",
                                                 FieldClass::Identity};

}  // namespace

constexpr auto record_fields(core::RecordTag<ProfileChangeDecision>) {
  using R = ProfileChangeDecision;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::approve, core::as_bool>("approve"),
                      core::member<&R::note, core::as_text>("note"));
}

namespace {

constexpr std::size_t kMaxRequestNoteBytes = 1000;
constexpr std::size_t kMostChangedFields = 50;
constexpr std::string_view kPaymentMethodKey = "paymentMethod";
constexpr std::string_view kPayDetailsRequested =
    "A change to your salary payment details was requested in Tavoro. If this wasn't you, tell "
    "HR now.";

core::Status refuse_request(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

bool changes_payment_method(const core::Json& changes) {
  return changes.contains(std::string(kPaymentMethodKey));
}

// Only what the caller may see of each change; the keys always show.
void mask_changes(const BooksContext& books, core::Json& changes) {
  for (auto& [key, value] : changes.items()) {
    const std::optional<std::string_view> grant =
        field_class_view_permission(employee_field_class(key));
    if (grant && !hr_permission_held(books, *grant)) value = core::Json{{"hidden", true}};
  }
}

std::vector<std::string> sorted_keys(const core::Json& changes) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : changes.items()) keys.push_back(key);
  std::ranges::sort(keys);
  return keys;
}

core::Status record_decision(BooksContext& books, std::string_view id, std::string_view status,
                             std::string_view note) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE profile_change_requests SET status=?,decided_by=?,decided_at=?,"
                         "note=? WHERE id=?",
                         {SqlValue(std::string(status)), SqlValue(current_actor(books).id),
                          SqlValue(now), SqlValue(std::string(note)), SqlValue(std::string(id))}));
  return {};
}

core::Result<ProfileChangeRequest> write_profile_change_rejected(BooksContext& books,
                                                                 std::string_view id,
                                                                 std::string_view note) {
  TAVORO_TRY(record_decision(books, id, "rejected", note));
  TAVORO_TRY(write_audit_log(books, kAuditHrProfileChangeRejected, core::Json{{"id", id}}));
  return load_profile_change_request(books, id);
}

struct AppliedChange {
  const ProfileChangeRequest& request;
  const StoredEmployee& stored;
  EmployeeInput merged;
  std::vector<std::string> changed_keys;
  bool owner_self = false;
  std::string_view note;
};

core::Result<ProfileChangeRequest> write_profile_change_applied(BooksContext& books,
                                                                const AppliedChange& change) {
  // The employee asked for it: a new payment method counts as self-service's.
  TAVORO_TRY(write_employee_save(books, change.stored.id, change.stored, change.merged,
                                 change.changed_keys, change.owner_self, change.note,
                                 PayDetailSource::SelfService));
  TAVORO_TRY(record_decision(books, change.request.id, "applied", change.note));
  TAVORO_TRY(
      write_audit_log(books, kAuditHrProfileChangeApplied,
                      core::Json{{"id", change.request.id}, {"employeeId", change.stored.id}}));
  return load_profile_change_request(books, change.request.id);
}

core::Result<ProfileChangeRequest> apply_profile_change(BooksContext& books,
                                                        const ProfileChangeRequest& request,
                                                        const StoredEmployee& stored,
                                                        std::string_view note) {
  TAVORO_TRY(check_field_change_rights(books, sorted_keys(request.changes)));
  bool owner_self = false;
  if (changes_payment_method(request.changes)) {
    owner_self = TAVORO_TRY(check_own_pay_change(books, stored, note));
  }
  EmployeeInput merged = TAVORO_TRY(merge_profile_changes(stored.data, request.changes));
  TAVORO_TRY(check_hr_details(merged));
  TAVORO_TRY(check_payroll_details(books, merged));
  merged.active = stored.data.active;
  merged.end_date = stored.data.end_date;
  std::vector<std::string> changed = changed_employee_keys(stored.data, merged);
  // The request itself never holds these; a stored one that does is not applied.
  if (event_derived_key(changed))
    return std::unexpected(
        core::invalid_input("Job, pay, branch and manager changes come from HR"));
  return write_profile_change_applied(books, AppliedChange{.request = request,
                                                           .stored = stored,
                                                           .merged = std::move(merged),
                                                           .changed_keys = std::move(changed),
                                                           .owner_self = owner_self,
                                                           .note = note});
}

}  // namespace

core::Result<ProfileChangeRequest> read_profile_change_row(const RowMap& row) {
  ProfileChangeRequest request;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  request.id = std::string(id);
  const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
  request.employee_id = std::string(employee_id);
  const std::string_view user_id = TAVORO_TRY(row_str(row, "user_id"));
  request.user_id = std::string(user_id);
  const std::string_view changes = TAVORO_TRY(row_str(row, "changes_json"));
  request.changes = core::parse_json(changes);
  if (!request.changes.is_object()) return std::unexpected(core::storage_error());
  const std::string_view note = TAVORO_TRY(row_str(row, "note"));
  request.note = std::string(note);
  const std::string_view status = TAVORO_TRY(row_str(row, "status"));
  request.status = std::string(status);
  request.previous_contact_notified_at = TAVORO_TRY(row_text(row, "previous_contact_notified_at"));
  request.decided_by = TAVORO_TRY(row_text(row, "decided_by"));
  request.decided_at = TAVORO_TRY(row_text(row, "decided_at"));
  const std::string_view created_at = TAVORO_TRY(row_str(row, "created_at"));
  request.created_at = std::string(created_at);
  return request;
}

core::Json serialize_profile_change_request(const ProfileChangeRequest& request) {
  core::Json input = core::Json::object();
  input["changes"] = request.changes;
  input["note"] = request.note;
  core::Json out = core::Json::object();
  out["id"] = request.id;
  out["employeeId"] = request.employee_id;
  out["userId"] = request.user_id;
  out["input"] = std::move(input);
  out["status"] = request.status;
  out["previousContactNotifiedAt"] = optional_text_json(request.previous_contact_notified_at);
  out["decidedBy"] = optional_text_json(request.decided_by);
  out["decidedAt"] = optional_text_json(request.decided_at);
  out["createdAt"] = request.created_at;
  return out;
}

core::Result<ProfileChangeRequest> load_profile_change_request(BooksContext& books,
                                                               std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT * FROM profile_change_requests WHERE id=?",
                      {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Change request not found"));
  return read_profile_change_row(*row);
}

core::Result<std::vector<ProfileChangeRequest>> list_profile_change_requests(BooksContext& books,
                                                                             const HrQuery& query) {
  const SqlValue employee = query.employee_id ? SqlValue(*query.employee_id) : SqlValue();
  const SqlValue status = query.status ? SqlValue(*query.status) : SqlValue();
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT * FROM profile_change_requests WHERE (? IS NULL OR employee_id=?) AND "
                     "(? IS NULL OR status=?) ORDER BY created_at DESC,id",
                     {employee, employee, status, status}));
  std::vector<ProfileChangeRequest> requests;
  requests.reserve(rows.size());
  for (const RowMap& row : rows) {
    ProfileChangeRequest request = TAVORO_TRY(read_profile_change_row(row));
    mask_changes(books, request.changes);
    requests.push_back(std::move(request));
  }
  return requests;
}

core::Result<EmployeeInput> merge_profile_changes(const EmployeeInput& stored,
                                                  const core::Json& changes) {
  core::Json written = employee_input_to_json(stored);
  for (const auto& [key, value] : changes.items()) {
    if (value.is_null()) {
      written.erase(key);
    } else {
      written[key] = value;
    }
  }
  core::Result<EmployeeInput> merged = employee_from_json(written);
  if (!merged)
    return std::unexpected(core::invalid_input("Check the changed fields and their values"));
  return merged;
}

core::Status check_profile_change_input(const EmployeeInput& stored, const core::Json& changes,
                                        std::string_view note) {
  if (!changes.is_object()) return std::unexpected(core::fields_error());
  TAVORO_TRY(check_text_limit(note, kMaxRequestNoteBytes));
  if (changes.empty() || changes.size() > kMostChangedFields) {
    return refuse_request("Change between 1 and 50 fields");
  }
  for (const auto& [key, value] : changes.items()) {
    if (key == "id" || is_event_derived_key(key)) {
      return refuse_request("Job, pay, branch and manager changes come from HR");
    }
    if (employee_field_class(key) == FieldClass::Pay) {
      return refuse_request("Pay changes come from payroll");
    }
  }
  EmployeeInput merged = TAVORO_TRY(merge_profile_changes(stored, changes));
  return check_hr_details(merged);
}

core::Result<ProfileChangeRequest> write_profile_change_request(BooksContext& books,
                                                                const StoredEmployee& employee,
                                                                std::string_view user_id,
                                                                const core::Json& changes,
                                                                std::string_view note) {
  const std::string id = TAVORO_TRY(new_id(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  SqlValue notified;
  if (changes_payment_method(changes)) {
    // The contact on file hears of it before the new details can take its place.
    TAVORO_TRY(post_hr_notice(books, employee.data, employee.id, "hr.pay_details.change_requested",
                              kPayDetailsRequested, FieldClass::Bank));
    TAVORO_TRY(write_audit_log(books, kAuditHrPayDetailsChangeRequested,
                               core::Json{{"id", id}, {"employeeId", employee.id}}));
    notified = SqlValue(now);
  }
  // Stored in key order, whatever order the caller sent them in.
  core::Json ordered = core::Json::object();
  for (const std::string& key : sorted_keys(changes)) ordered[key] = changes.at(key);
  std::string changes_text = TAVORO_TRY(compact_json_text(ordered));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO profile_change_requests(id,employee_id,user_id,changes_json,status,"
      "previous_contact_notified_at,note,created_at) VALUES(?,?,?,?,'pending',?,?,?)",
      {SqlValue(id), SqlValue(employee.id), SqlValue(std::string(user_id)),
       SqlValue(std::move(changes_text)), notified, SqlValue(std::string(note)), SqlValue(now)}));
  TAVORO_TRY(write_audit_log(books, kAuditHrProfileChangeRequested,
                             core::Json{{"id", id}, {"employeeId", employee.id}}));
  return load_profile_change_request(books, id);
}

core::Result<ProfileChangeDecision> read_profile_change_decision(const core::Json& argument) {
  return core::read_checked_record<ProfileChangeDecision>(argument);
}

core::Result<ProfileChangeRequest> decide_profile_change(BooksContext& books,
                                                         const ProfileChangeDecision& decision) {
  ProfileChangeRequest decided;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const ProfileChangeRequest request =
        TAVORO_TRY(load_profile_change_request(inner, decision.id));
    if (request.status != "pending") return refuse_request("This request was already decided");
    const std::string note = decision.note.value_or("");
    TAVORO_TRY(check_text_limit(note, kMaxRequestNoteBytes));
    const StoredEmployee stored = TAVORO_TRY(load_employee(inner, request.employee_id));
    if (decision.approve) {
      decided = TAVORO_TRY(apply_profile_change(inner, request, stored, note));
      return {};
    }
    TAVORO_TRY(
        check_required_text(note, kMaxRequestNoteBytes, "Add a reason for rejecting this request"));
    decided = TAVORO_TRY(write_profile_change_rejected(inner, request.id, note));
    return {};
  }));
  return decided;
}

}  // namespace tavoro::db
