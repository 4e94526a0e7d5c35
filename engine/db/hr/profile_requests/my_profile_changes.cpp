#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/profile_requests/profile_requests.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrProfileChangeWithdrawn{"hr.profile_change.withdrawn",
                                                 FieldClass::Identity};

}  // namespace

constexpr auto record_fields(core::RecordTag<ProfileChangeInput>) {
  using R = ProfileChangeInput;
  return core::list_fields(core::member<&R::changes, core::as_raw>("changes"),
                           core::member<&R::note, core::as_text>("note"));
}

core::Result<ProfileChangeInput> read_profile_change_input(const core::Json& argument) {
  ProfileChangeInput input = TAVORO_TRY(core::read_checked_record<ProfileChangeInput>(argument));
  if (!input.changes.value().is_object()) return std::unexpected(core::fields_error());
  return input;
}

core::Result<ProfileChangeRequest> request_profile_change(BooksContext& books,
                                                          std::string_view employee_id,
                                                          const ProfileChangeInput& input) {
  ProfileChangeRequest made;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const StoredEmployee stored = TAVORO_TRY(load_employee(inner, employee_id));
    TAVORO_TRY(check_profile_change_input(stored.data, input.changes.value(), input.note));
    made = TAVORO_TRY(write_profile_change_request(inner, stored, current_actor(inner).id,
                                                   input.changes.value(), input.note));
    return {};
  }));
  return made;
}

core::Result<ProfileChangeRequest> withdraw_profile_change(BooksContext& books,
                                                           std::string_view employee_id,
                                                           std::string_view request_id) {
  ProfileChangeRequest withdrawn;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const ProfileChangeRequest request = TAVORO_TRY(load_profile_change_request(inner, request_id));
    if (request.employee_id != employee_id) {
      return std::unexpected(core::not_found("Change request not found"));
    }
    if (request.status != "pending") {
      return std::unexpected(core::invalid_input("Only a pending request can be withdrawn"));
    }
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE profile_change_requests SET status='withdrawn' WHERE id=?",
                           {SqlValue(request.id)}));
    TAVORO_TRY(
        write_audit_log(inner, kAuditHrProfileChangeWithdrawn, core::Json{{"id", request.id}}));
    withdrawn = TAVORO_TRY(load_profile_change_request(inner, request.id));
    return {};
  }));
  return withdrawn;
}

core::Result<std::vector<ProfileChangeRequest>> employee_profile_changes(
    BooksContext& books, std::string_view employee_id) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM profile_change_requests WHERE employee_id=? ORDER BY created_at DESC,rowid "
      "DESC LIMIT 200",
      {SqlValue(std::string(employee_id))}));
  std::vector<ProfileChangeRequest> requests;
  requests.reserve(rows.size());
  for (const RowMap& row : rows) {
    ProfileChangeRequest request = TAVORO_TRY(read_profile_change_row(row));
    requests.push_back(std::move(request));
  }
  return requests;
}

}  // namespace tavoro::db
