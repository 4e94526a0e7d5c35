/*
 * Stores the company's HR policies and moves them from editable draft to issued version. A save
 * checks the input, then inserts or updates the row, while issuing stamps a date that blocks later
 * saves of that row. Both run in a write transaction together with their audit entry, and hand
 * back the policy as read again from the table. Reads go through one row parser, which refuses
 * stored values out of range, so a damaged row surfaces as an error instead of a wrong policy.
 */
#include "db/hr/policies/hr_policies.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrPolicySaved{"hr.policy.saved", kAuditOpen};
const AuditAction kAuditHrPolicyIssued{"hr.policy.issued", FieldClass::General};

}  // namespace

// Stays outside the unnamed namespaces: argument-dependent lookup on RecordTag<HrPolicyInput>
// searches tavoro::db but not an unnamed namespace inside it. The keys match those
// policy_input_json writes, so a policy sent out can be sent back as input; change them together.
constexpr auto record_fields(core::RecordTag<HrPolicyInput>) {
  using R = HrPolicyInput;
  return core::fields(core::member<&R::id, core::as_text>("id"),
                      core::member<&R::kind, core::as_text>("kind"),
                      core::member<&R::title, core::as_text>("title"),
                      core::member<&R::version, core::as_int<std::uint32_t>>("version"),
                      core::member<&R::supersedes_id, core::as_text>("supersedesId"),
                      core::member<&R::body_md, core::as_text>("bodyMd"),
                      core::member<&R::attachment_id, core::as_text>("attachmentId"));
}

namespace {

constexpr std::array<std::string_view, 6> kPolicyKinds{"harassment", "disciplinary",   "handbook",
                                                       "safety",     "privacy_notice", "other"};
constexpr std::size_t kMaxPolicyTitleBytes = 200;
constexpr std::size_t kMaxBodyBytes = 200'000;
// Compared with the string's size, so the limit counts bytes: a two-byte UTF-8 letter uses two of
// the 128.
constexpr std::size_t kMaxIdBytes = 128;

// SQLite-style 64-bit integers are narrowed only after the range check. Without it, 4294967296
// would wrap round to version 0 and pass for a real number.
core::Result<std::uint32_t> stored_version(const RowMap& row) {
  const std::int64_t version = TAVORO_TRY(row_int(row, "version"));
  if (version < 0 || version > 4'294'967'295) return std::unexpected(core::storage_error());
  return static_cast<std::uint32_t>(version);
}

// Fills the policy from its own row only. Acknowledgement belongs to an employee, not to the row,
// so acknowledged_at is left unset here.
core::Result<HrPolicy> read_policy_row(const RowMap& row) {
  HrPolicy policy;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  policy.id = std::string(id);
  // The id is kept twice, so the input part can be passed back to a save and hit the same row.
  policy.input.id = policy.id;
  const std::string_view kind = TAVORO_TRY(row_str(row, "kind"));
  policy.input.kind = std::string(kind);
  const std::string_view title = TAVORO_TRY(row_str(row, "title"));
  policy.input.title = std::string(title);
  policy.input.version = TAVORO_TRY(stored_version(row));
  policy.input.supersedes_id = TAVORO_TRY(row_text(row, "supersedes_id"));
  policy.input.body_md = TAVORO_TRY(row_text(row, "body_md"));
  policy.input.attachment_id = TAVORO_TRY(row_text(row, "attachment_id"));
  policy.issued_on = TAVORO_TRY(row_text(row, "issued_on"));
  // The parsed date is dropped: the call is there to fail the read when the stored text is not an
  // ISO date.
  if (policy.issued_on) TAVORO_TRY(core::parse_iso_date(*policy.issued_on));
  const std::int64_t archived = TAVORO_TRY(row_int(row, "archived"));
  policy.archived = archived != 0;
  return policy;
}

core::Result<bool> attachment_exists(BooksContext& books, const std::string& id) {
  const std::optional<RowMap> row = TAVORO_TRY(
      query_first_row(books.connection, "SELECT 1 FROM attachments WHERE id=?", {SqlValue(id)}));
  return row.has_value();
}

// Keeps "no such row" (an empty optional) apart from a failed read (an error). checked_policy_id
// needs this, since a missing row is fine there.
core::Result<std::optional<HrPolicy>> find_hr_policy(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM hr_policies WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::nullopt;
  HrPolicy policy = TAVORO_TRY(read_policy_row(*row));
  return policy;
}

core::Json policy_input_json(const HrPolicy& policy) {
  core::Json input = core::Json::object();
  input["id"] = policy.id;
  input["kind"] = policy.input.kind;
  input["title"] = policy.input.title;
  input["version"] = policy.input.version;
  input["supersedesId"] = optional_text_json(policy.input.supersedes_id);
  input["bodyMd"] = optional_text_json(policy.input.body_md);
  input["attachmentId"] = optional_text_json(policy.input.attachment_id);
  return input;
}

// savePolicy's checks in their order; the row id the save writes.
core::Result<std::string> checked_policy_id(BooksContext& books, const HrPolicyInput& input) {
  // The order of the checks decides which message a user with several mistakes sees first. Checks
  // on the input alone come before those that query the database.
  if (std::ranges::find(kPolicyKinds, input.kind) == kPolicyKinds.end()) {
    return std::unexpected(core::invalid_input("Choose a policy kind"));
  }
  TAVORO_TRY(check_required_text(input.title, kMaxPolicyTitleBytes, "Enter the policy title"));
  if (input.version == 0)
    return std::unexpected(core::invalid_input("Number policy changes from 1"));
  if (input.body_md) TAVORO_TRY(check_text_limit(*input.body_md, kMaxBodyBytes));
  // A body of nothing but white space counts as missing, so it needs an attachment beside it. The
  // body itself is stored untrimmed.
  const bool has_body = input.body_md && !trim_white_space(*input.body_md).empty();
  if (!has_body && !input.attachment_id) {
    return std::unexpected(core::invalid_input("Write the policy or attach a file"));
  }
  if (input.attachment_id) {
    const bool uploaded = TAVORO_TRY(attachment_exists(books, *input.attachment_id));
    if (!uploaded) return std::unexpected(core::invalid_input("Upload the file first"));
  }
  // Only the existence of the earlier policy matters here; its contents are dropped, and an
  // unknown id ends the save with "Policy not found".
  if (input.supersedes_id) TAVORO_TRY(load_hr_policy(books, *input.supersedes_id));
  if (!input.id) return new_id(books);
  // An id given by the caller need not exist yet: an unknown one creates a row under that id, and
  // a draft's id overwrites the draft. Once issued_on is set the row is frozen, so the text
  // employees acknowledge can't change under the same version.
  const std::optional<HrPolicy> existing = TAVORO_TRY(find_hr_policy(books, *input.id));
  if (existing && existing->issued_on) {
    return std::unexpected(
        core::invalid_input("An issued policy can't change. Save a new version instead."));
  }
  if (trim_white_space(*input.id).empty() || input.id->size() > kMaxIdBytes) {
    return std::unexpected(core::invalid_input("Invalid policy id"));
  }
  return *input.id;
}

core::Status audit_policy(BooksContext& books, const AuditAction& action, std::string_view id) {
  core::Json detail = core::Json::object();
  // The entry names the policy by id alone; its title and body stay out of the audit detail.
  detail["policyId"] = id;
  return write_audit_log(books, action, detail);
}

}  // namespace

core::Json serialize_hr_policy(const HrPolicy& policy) {
  core::Json out = core::Json::object();
  out["id"] = policy.id;
  out["input"] = policy_input_json(policy);
  out["issuedOn"] = optional_text_json(policy.issued_on);
  out["archived"] = policy.archived;
  out["acknowledgedAt"] = optional_text_json(policy.acknowledged_at);
  return out;
}

// For callers to whom a missing policy is an error; hr_policy_kind instead reports it as an empty
// optional.
core::Result<HrPolicy> load_hr_policy(BooksContext& books, std::string_view policy_id) {
  std::optional<HrPolicy> policy = TAVORO_TRY(find_hr_policy(books, policy_id));
  if (!policy) return std::unexpected(core::not_found("Policy not found"));
  return std::move(*policy);
}

core::Result<std::optional<std::string>> hr_policy_kind(BooksContext& books,
                                                        std::string_view policy_id) {
  const std::optional<HrPolicy> policy = TAVORO_TRY(find_hr_policy(books, policy_id));
  if (!policy) return std::nullopt;
  return policy->input.kind;
}

// One unreadable row fails the whole list rather than being skipped. Within a kind and title,
// versions come in ascending order.
core::Result<std::vector<HrPolicy>> list_hr_policies(BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT * FROM hr_policies ORDER BY kind,title,version", {}));
  std::vector<HrPolicy> policies;
  policies.reserve(rows.size());
  for (const RowMap& row : rows) {
    HrPolicy policy = TAVORO_TRY(read_policy_row(row));
    policies.push_back(std::move(policy));
  }
  return policies;
}

core::Result<HrPolicyInput> read_hr_policy_input(const core::Json& argument) {
  return core::read_checked_record<HrPolicyInput>(argument);
}

// Does no checks of its own, so the id must come from checked_policy_id within the same
// transaction; otherwise an issued policy could be overwritten.
core::Result<HrPolicy> write_policy_save(BooksContext& books, std::string_view id,
                                         const HrPolicyInput& input) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // On a conflict only the listed columns change: created_at and archived keep their first values,
  // so editing a draft neither redates nor unarchives it. issued_on is never written here.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO hr_policies(id,kind,title,version,supersedes_id,body_md,attachment_id,"
      "archived,created_at) VALUES(?,?,?,?,?,?,?,0,?) ON CONFLICT(id) DO UPDATE SET "
      "kind=excluded.kind,title=excluded.title,version=excluded.version,"
      "supersedes_id=excluded.supersedes_id,body_md=excluded.body_md,"
      "attachment_id=excluded.attachment_id",
      {SqlValue(std::string(id)), SqlValue(input.kind),
       SqlValue(std::string(trim_white_space(input.title))),
       SqlValue(static_cast<std::int64_t>(input.version)), sql_optional_text(input.supersedes_id),
       sql_optional_text(input.body_md), sql_optional_text(input.attachment_id), SqlValue(now)}));
  TAVORO_TRY(audit_policy(books, kAuditHrPolicySaved, id));
  // Reading the row back returns what was stored, such as the trimmed title, rather than the
  // caller's input.
  return load_hr_policy(books, id);
}

core::Result<HrPolicy> save_policy(BooksContext& books, const HrPolicyInput& input) {
  HrPolicy saved;
  // Checking and writing share one transaction, so the policy can't be issued between the check
  // that it is still a draft and the update. A failed audit entry also fails the save.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::string id = TAVORO_TRY(checked_policy_id(inner, input));
    saved = TAVORO_TRY(write_policy_save(inner, id, input));
    return {};
  }));
  return saved;
}

// Sets the date unconditionally, so issue_policy must first establish that the policy exists and
// has not been issued.
core::Result<HrPolicy> write_policy_issue(BooksContext& books, std::string_view policy_id) {
  const std::string today = TAVORO_TRY(books_today(books));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE hr_policies SET issued_on=? WHERE id=?",
                         {SqlValue(today), SqlValue(std::string(policy_id))}));
  TAVORO_TRY(audit_policy(books, kAuditHrPolicyIssued, policy_id));
  return load_hr_policy(books, policy_id);
}

core::Result<HrPolicy> issue_policy(BooksContext& books, std::string_view policy_id) {
  HrPolicy issued;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // An unknown id fails here, before anything is written or audited. A policy issued on
    // 2024-03-01 and requested again on 2024-03-05 keeps the first date and gets no second audit
    // entry.
    issued = TAVORO_TRY(load_hr_policy(inner, policy_id));
    // Issuing is done once: a second request gets the policy as it stands.
    if (issued.issued_on) return {};
    issued = TAVORO_TRY(write_policy_issue(inner, policy_id));
    return {};
  }));
  return issued;
}

}  // namespace tavoro::db
