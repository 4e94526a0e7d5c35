#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/policies/hr_policies.hpp"
#include "db/payroll/employees/employee_lookups.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrPolicyAcknowledged{"hr.policy.acknowledged", FieldClass::General};

core::Result<PolicyAck> read_ack_row(const RowMap& row) {
  PolicyAck ack;
  const std::string_view policy_id = TAVORO_TRY(row_str(row, "policy_id"));
  ack.input.policy_id = std::string(policy_id);
  const std::int64_t version = TAVORO_TRY(row_int(row, "version"));
  if (version < 0 || version > 4'294'967'295) return std::unexpected(core::storage_error());
  ack.input.version = static_cast<std::uint32_t>(version);
  const std::string_view employee_id = TAVORO_TRY(row_str(row, "employee_id"));
  ack.input.employee_id = std::string(employee_id);
  ack.input.method = TAVORO_TRY(row_word<AckMethod>(row, "method", kAckMethodWords));
  ack.input.evidence_attachment_id = TAVORO_TRY(row_text(row, "evidence_attachment_id"));
  const std::string_view at = TAVORO_TRY(row_str(row, "acknowledged_at"));
  ack.acknowledged_at = std::string(at);
  ack.user_id = TAVORO_TRY(row_text(row, "user_id"));
  ack.recorded_by = TAVORO_TRY(row_text(row, "recorded_by"));
  return ack;
}

core::Status refuse_ack(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// recordPolicyAck's own checks, before the acknowledgement's: HR records only
// what a signed paper copy in the book shows.
core::Status check_recorded_evidence(BooksContext& books, const PolicyAckInput& input) {
  if (input.method == AckMethod::Self) {
    return refuse_ack("Staff acknowledge for themselves in self-service");
  }
  if (!input.evidence_attachment_id) return refuse_ack("Attach the signed paper copy");
  const std::optional<RowMap> found =
      TAVORO_TRY(query_first_row(books.connection, "SELECT 1 FROM attachments WHERE id=?",
                                 {SqlValue(*input.evidence_attachment_id)}));
  if (!found) return refuse_ack("Upload the signed copy first");
  return {};
}

}  // namespace

constexpr auto record_fields(core::RecordTag<PolicyAckInput>) {
  using R = PolicyAckInput;
  return core::fields(
      core::member<&R::policy_id, core::as_text>("policyId"),
      core::member<&R::version, core::as_int<std::uint32_t>>("version"),
      core::member<&R::employee_id, core::as_text>("employeeId"),
      core::member<&R::method, core::as_word<AckMethod, kAckMethodWords>>("method"),
      core::member<&R::evidence_attachment_id, core::as_text>("evidenceAttachmentId"));
}

core::Json serialize_policy_ack(const PolicyAck& ack) {
  core::Json input = core::Json::object();
  input["policyId"] = ack.input.policy_id;
  input["version"] = ack.input.version;
  input["employeeId"] = ack.input.employee_id;
  input["method"] = ack_method_text(ack.input.method);
  input["evidenceAttachmentId"] = optional_text_json(ack.input.evidence_attachment_id);
  core::Json out = core::Json::object();
  out["input"] = std::move(input);
  out["acknowledgedAt"] = ack.acknowledged_at;
  out["userId"] = optional_text_json(ack.user_id);
  out["recordedBy"] = optional_text_json(ack.recorded_by);
  return out;
}

core::Result<PolicyAckInput> read_policy_ack_input(const core::Json& argument) {
  return core::read_checked_record<PolicyAckInput>(argument);
}

core::Result<PolicyAck> write_policy_ack(BooksContext& books, const HrPolicy& policy,
                                         std::uint32_t version, std::string_view employee_id,
                                         AckMethod method,
                                         const std::optional<std::string>& evidence_attachment_id,
                                         std::string_view actor_id) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const bool self = method == AckMethod::Self;
  const SqlValue actor{std::string(actor_id)};
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO hr_policy_acks(policy_id,version,employee_id,acknowledged_at,user_id,method,"
      "evidence_attachment_id,recorded_by) VALUES(?,?,?,?,?,?,?,?) "
      "ON CONFLICT(policy_id,version,employee_id) DO NOTHING",
      {SqlValue(policy.id), SqlValue(static_cast<std::int64_t>(version)),
       SqlValue(std::string(employee_id)), SqlValue(now), self ? actor : SqlValue(),
       SqlValue(std::string(ack_method_text(method))), sql_optional_text(evidence_attachment_id),
       self ? SqlValue() : actor}));
  core::Json detail = core::Json::object();
  detail["policyId"] = policy.id;
  detail["employeeId"] = employee_id;
  detail["method"] = ack_method_text(method);
  // Written for a repeat too: the book shows every time someone acknowledged.
  TAVORO_TRY(write_audit_log(books, kAuditHrPolicyAcknowledged, detail));
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT * FROM hr_policy_acks WHERE policy_id=? AND version=? AND employee_id=?",
      {SqlValue(policy.id), SqlValue(static_cast<std::int64_t>(version)),
       SqlValue(std::string(employee_id))}));
  if (!row) return std::unexpected(core::storage_error());
  return read_ack_row(*row);
}

core::Result<PolicyAck> record_policy_ack(BooksContext& books, const HrPolicy& policy,
                                          std::uint32_t version, std::string_view employee_id,
                                          AckMethod method,
                                          const std::optional<std::string>& evidence_attachment_id,
                                          std::string_view actor_id) {
  if (!policy.issued_on || version != policy.input.version) {
    return std::unexpected(
        core::invalid_input("This policy has changed. Read the latest one and acknowledge it"));
  }
  PolicyAck ack;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    ack = TAVORO_TRY(write_policy_ack(inner, policy, version, employee_id, method,
                                      evidence_attachment_id, actor_id));
    return {};
  }));
  return ack;
}

core::Result<PolicyAck> record_hr_policy_ack(BooksContext& books, const PolicyAckInput& input) {
  PolicyAck ack;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(load_employee(inner, input.employee_id));
    const HrPolicy policy = TAVORO_TRY(load_hr_policy(inner, input.policy_id));
    TAVORO_TRY(check_recorded_evidence(inner, input));
    ack =
        TAVORO_TRY(record_policy_ack(inner, policy, input.version, input.employee_id, input.method,
                                     input.evidence_attachment_id, current_actor(inner).id));
    return {};
  }));
  return ack;
}

core::Result<std::vector<PolicyAck>> policy_acks(BooksContext& books, std::string_view policy_id) {
  const HrPolicy policy = TAVORO_TRY(load_hr_policy(books, policy_id));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT * FROM hr_policy_acks WHERE policy_id=? ORDER BY acknowledged_at,employee_id",
      {SqlValue(policy.id)}));
  std::vector<PolicyAck> acks;
  acks.reserve(rows.size());
  for (const RowMap& row : rows) {
    PolicyAck ack = TAVORO_TRY(read_ack_row(row));
    acks.push_back(std::move(ack));
  }
  return acks;
}

}  // namespace tavoro::db
