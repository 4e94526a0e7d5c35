// The written policies staff must be made aware of, one row per version, and
// the acknowledgements that show each person was: drafted, issued once on the
// books' date and then permanent, acknowledged per row, version and employee
// either by the employee or by HR holding a signed paper copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/acknowledgements/ack_method.hpp"

namespace tavoro::db {

struct HrPolicyInput {
  std::optional<std::string> id;
  std::string kind;
  std::string title;
  std::uint32_t version = 0;
  std::optional<std::string> supersedes_id;
  std::optional<std::string> body_md;
  std::optional<std::string> attachment_id;
};

struct HrPolicy {
  std::string id;
  HrPolicyInput input;  // input.id is the row's id again
  std::optional<std::string> issued_on;
  bool archived = false;
  // Never read from the table: the employee's own list fills it.
  std::optional<std::string> acknowledged_at;
};

struct PolicyAckInput {
  std::string policy_id;
  std::uint32_t version = 0;
  std::string employee_id;
  AckMethod method = AckMethod::Self;
  std::optional<std::string> evidence_attachment_id;
};

struct PolicyAck {
  PolicyAckInput input;
  std::string acknowledged_at;
  std::optional<std::string> user_id;
  std::optional<std::string> recorded_by;
};

core::Json serialize_hr_policy(const HrPolicy& policy);
core::Json serialize_policy_ack(const PolicyAck& ack);

// NOT_FOUND "Policy not found" for no row; a row out of range fails to read.
core::Result<HrPolicy> load_hr_policy(BooksContext& books, std::string_view policy_id);
// The policy's kind, none for no such policy: what the HR settings check the
// privacy notice with.
core::Result<std::optional<std::string>> hr_policy_kind(BooksContext& books,
                                                        std::string_view policy_id);
// Every row, drafts, archived and superseded versions included, by kind, title
// and version.
core::Result<std::vector<HrPolicy>> list_hr_policies(BooksContext& books);

// The argument readers: the input check, then the record; anything malformed
// is the fields error.
core::Result<HrPolicyInput> read_hr_policy_input(const core::Json& argument);
core::Result<PolicyAckInput> read_policy_ack_input(const core::Json& argument);

// savePolicy, issuePolicy and recordPolicyAck: their checks, then the write
// step, all in one write transaction.
core::Result<HrPolicy> save_policy(BooksContext& books, const HrPolicyInput& input);
core::Result<HrPolicy> issue_policy(BooksContext& books, std::string_view policy_id);
core::Result<PolicyAck> record_hr_policy_ack(BooksContext& books, const PolicyAckInput& input);

// The write steps, inside the caller's write.
core::Result<HrPolicy> write_policy_save(BooksContext& books, std::string_view id,
                                         const HrPolicyInput& input);
core::Result<HrPolicy> write_policy_issue(BooksContext& books, std::string_view policy_id);
core::Result<PolicyAck> write_policy_ack(BooksContext& books, const HrPolicy& policy,
                                         std::uint32_t version, std::string_view employee_id,
                                         AckMethod method,
                                         const std::optional<std::string>& evidence_attachment_id,
                                         std::string_view actor_id);

// The acknowledgement of an issued policy's current version, in its own write;
// a repeat returns the first one. Self-service acknowledgements come here too.
core::Result<PolicyAck> record_policy_ack(BooksContext& books, const HrPolicy& policy,
                                          std::uint32_t version, std::string_view employee_id,
                                          AckMethod method,
                                          const std::optional<std::string>& evidence_attachment_id,
                                          std::string_view actor_id);

// The policy's acknowledgements by instant, then employee.
core::Result<std::vector<PolicyAck>> policy_acks(BooksContext& books, std::string_view policy_id);

}  // namespace tavoro::db
