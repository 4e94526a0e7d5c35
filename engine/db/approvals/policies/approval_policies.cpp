// Approval policies: their rows and JSON, the choice of the policy that holds a
// document, the checks and writes of saving and switching off, and the
// sentence that describes a policy.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/approval_internals.hpp"
#include "db/base/audit.hpp"
#include "db/base/named_rows.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditApprovalPolicySaved{"approval.policy_saved", kAuditOpen};
const AuditAction kAuditApprovalTemplateInstantiated{"approval.template_instantiated", kAuditOpen};
const AuditAction kAuditApprovalPolicyDisabled{"approval.policy_disabled", kAuditOpen};

// Position carries meaning: read_step casts the index to ApprovalStepKind and step_json casts it
// back, so the words must stay in the order of the enum.
constexpr std::array<std::string_view, 4> kStepWords{"role", "person", "manager", "hr_group"};
// Counted in bytes, so text with multi-byte UTF-8 characters reaches the limit in fewer than 128
// characters.
constexpr std::size_t kMaxPolicyTextBytes = 128;

// Reads strictly: role and person steps need a string id, and the other two kinds must not have
// one.
core::Result<ApprovalStep> read_step(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::storage_error());
  const auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) return std::unexpected(core::storage_error());
  const std::string word = kind->get<std::string>();
  const auto found = std::ranges::find(kStepWords, word);
  if (found == kStepWords.end()) return std::unexpected(core::storage_error());
  ApprovalStep step;
  // "person" is found at offset 1 and so becomes the kind with value 1.
  step.kind = static_cast<ApprovalStepKind>(found - kStepWords.begin());
  const bool has_id = step.kind == ApprovalStepKind::Role || step.kind == ApprovalStepKind::Person;
  const auto id = value.find("id");
  if (has_id) {
    if (id == value.end() || !id->is_string()) return std::unexpected(core::storage_error());
    step.id = id->get<std::string>();
  }
  // Refuses members it doesn't know instead of dropping them: {"kind":"manager","id":"x"} is an
  // error, because an id belongs only to a role or person.
  for (const auto& [key, member] : value.items()) {
    if (key != "kind" && !(key == "id" && has_id)) return std::unexpected(core::storage_error());
  }
  return step;
}

// Leaves out an absent id instead of writing null, since read_step refuses an id member on manager
// and hr_group steps.
core::Json step_json(const ApprovalStep& step) {
  core::Json out = core::Json::object();
  out["kind"] = std::string(kStepWords[static_cast<std::size_t>(step.kind)]);
  if (step.id) out["id"] = *step.id;
  return out;
}

// One bad step fails the whole list. An empty array is accepted here; the limit on the number of
// steps is kept by check_approval_policy_input.
core::Result<std::vector<ApprovalStep>> read_steps(const core::Json& value) {
  if (!value.is_array()) return std::unexpected(core::storage_error());
  std::vector<ApprovalStep> steps;
  for (const core::Json& item : value) {
    ApprovalStep step = TAVORO_TRY(read_step(item));
    steps.push_back(std::move(step));
  }
  return steps;
}

core::Result<ApprovalPolicy> policy_of_row(const RowMap& row) {
  ApprovalPolicy policy;
  policy.id = TAVORO_TRY(approval_row_string(row, "id"));
  policy.doc_kind = TAVORO_TRY(approval_row_string(row, "doc_kind"));
  policy.min_amount = TAVORO_TRY(row_int(row, "min_amount"));
  policy.branch_id = TAVORO_TRY(row_text(row, "branch_id"));
  const std::string steps_text = TAVORO_TRY(approval_row_string(row, "steps"));
  const core::Json steps = core::parse_json(steps_text);
  policy.steps = TAVORO_TRY(read_steps(steps));
  const std::int64_t allow_self = TAVORO_TRY(row_int(row, "allow_self"));
  const std::int64_t active = TAVORO_TRY(row_int(row, "active"));
  // Flags are stored as integers, and a value other than 0 or 1 counts as damaged data instead of
  // being taken as true.
  if ((allow_self != 0 && allow_self != 1) || (active != 0 && active != 1)) {
    return std::unexpected(core::storage_error());
  }
  policy.allow_self = allow_self == 1;
  policy.active = active == 1;
  return policy;
}

// The threshold itself is not held: with min_amount 100000, an amount of 100000 doesn't match and
// 100001 does. Documents of people and extension kinds may have no amount at all, so for them zero
// matches a policy that starts at zero.
bool amount_matches(const ApprovalPolicy& policy, std::string_view kind, core::Amount amount) {
  if (amount > policy.min_amount) return true;
  return amount == 0 && policy.min_amount == 0 && (is_people_kind(kind) || is_extension_kind(kind));
}

// Built in code and not read from the table, so neither saving nor disabling rows changes it.
ApprovalPolicy extension_activation_policy(const BooksContext& books) {
  ApprovalPolicy policy;
  policy.id = "extension-activation";
  policy.doc_kind = "extension_activation";
  policy.steps = {ApprovalStep{ApprovalStepKind::Role, std::string("Owner")}};
  // Self-approval is open only when the session has no actor.
  policy.allow_self = !books.session_actor.has_value();
  policy.active = true;
  return policy;
}

// Length is measured before trimming, so spaces around the text count towards the limit. The text
// is only checked, not changed.
core::Status check_policy_text(std::string_view text, std::string_view blank_message) {
  TAVORO_TRY(core::check_text_length(text.size(), kMaxPolicyTextBytes));
  if (trimmed_text(text).empty()) return std::unexpected(core::invalid_input(blank_message));
  return {};
}

// 150000 gives 1,500; 123456 gives 1,234.56.
std::string whole_units_text(core::Amount amount) {
  // Amounts are in hundredths. Expects zero or more, which check_approval_policy_input enforces
  // for thresholds.
  const std::string digits = std::to_string(amount / 100);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: for "1500" that is at i = 1,
    // with three left, giving 1,500.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  const core::Amount cents = amount % 100;
  if (cents != 0) {
    grouped += '.';
    // Always two digits, so 5 cents are written as .05; zero cents add nothing.
    grouped += static_cast<char>('0' + cents / 10);
    grouped += static_cast<char>('0' + cents % 10);
  }
  return grouped;
}

// The currency only decorates a sentence, so a missing company entry, an unexpected shape or an
// empty code gives nothing instead of an error. A failed read is still passed on.
core::Result<std::optional<std::string>> company_currency(BooksContext& books) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(books, "company"));
  if (!text) return std::nullopt;
  const core::Json company = core::parse_json(*text);
  if (!company.is_object()) return std::nullopt;
  const auto currency = company.find("currency");
  if (currency == company.end() || !currency->is_string()) return std::nullopt;
  const std::string code = currency->get<std::string>();
  if (code.empty()) return std::nullopt;
  return code;
}

bool is_vowel(char c) {
  switch (c) {
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
      return true;
    default:
      return false;
  }
}

std::string step_text(const BooksContext& books, const ApprovalStep& step) {
  const std::string id = step.id.value_or("");
  switch (step.kind) {
    case ApprovalStepKind::Manager:
      return "the manager";
    case ApprovalStepKind::HrGroup:
      return "HR";
    case ApprovalStepKind::Person:
      // A person is shown by name only when it is the session's own actor with a name set. No
      // lookup is made for others, so they appear by id.
      if (id == kDeviceOwner) return "the Owner";
      if (books.session_actor && books.session_actor->id == id) {
        return books.session_actor->name.empty() ? id : books.session_actor->name;
      }
      return id;
    case ApprovalStepKind::Role:
      if (equals_ignoring_ascii_case(id, "owner")) return "the Owner";
      // "Auditor" gives "an Auditor" and "Buyer" gives "a Buyer". The empty test must come first,
      // because front() needs at least one character.
      return std::string(!id.empty() && is_vowel(id.front()) ? "an " : "a ") + id;
  }
  // Reached only for a kind that none of the cases names.
  return id;
}

}  // namespace

// Folds only A to Z and doesn't depend on the locale; other bytes, such as accented letters in
// UTF-8, must be identical.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
           return lower(x) == lower(y);
         });
}

// Text of nothing but whitespace gives an empty string, which check_policy_text relies on to
// detect blanks. For " ab " the bounds are 1 and 2, so two characters are kept.
std::string trimmed_text(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

// The "steps" member built here is also what the save functions store in the steps column, so its
// shape must remain one that read_steps accepts.
core::Json serialize_approval_policy(const ApprovalPolicy& policy) {
  core::Json out = core::Json::object();
  out["id"] = policy.id;
  out["docKind"] = policy.doc_kind;
  out["minAmount"] = policy.min_amount;
  out["branchId"] = core::optional_json(policy.branch_id);
  core::Json steps = core::Json::array();
  for (const ApprovalStep& step : policy.steps) steps.push_back(step_json(step));
  out["steps"] = std::move(steps);
  out["allowSelf"] = policy.allow_self;
  out["active"] = policy.active;
  return out;
}

// The counterpart of serialize_approval_policy. Only branchId may be absent or null, and both mean
// a policy without a branch; another missing or mistyped member is a storage error.
core::Result<ApprovalPolicy> read_approval_policy(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::storage_error());
  const auto text = [&](std::string_view key) -> core::Result<std::string> {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return std::unexpected(core::storage_error());
    return found->get<std::string>();
  };
  const auto flag = [&](std::string_view key) -> core::Result<bool> {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_boolean()) return std::unexpected(core::storage_error());
    return found->get<bool>();
  };
  ApprovalPolicy policy;
  policy.id = TAVORO_TRY(text("id"));
  policy.doc_kind = TAVORO_TRY(text("docKind"));
  const auto min = value.find("minAmount");
  // A number with a fraction part, even 1500.0, is not an integer to the JSON library and is
  // refused.
  if (min == value.end() || !min->is_number_integer())
    return std::unexpected(core::storage_error());
  policy.min_amount = min->get<core::Amount>();
  const auto branch = value.find("branchId");
  if (branch != value.end() && !branch->is_null()) {
    if (!branch->is_string()) return std::unexpected(core::storage_error());
    policy.branch_id = branch->get<std::string>();
  }
  const auto steps = value.find("steps");
  if (steps == value.end()) return std::unexpected(core::storage_error());
  policy.steps = TAVORO_TRY(read_steps(*steps));
  policy.allow_self = TAVORO_TRY(flag("allowSelf"));
  policy.active = TAVORO_TRY(flag("active"));
  return policy;
}

// Returns inactive policies too, so callers filter for themselves. Without ids the whole table is
// read.
core::Result<std::vector<ApprovalPolicy>> load_approval_policies(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  std::vector<ApprovalPolicy> policies;
  std::string sql = "SELECT * FROM approval_policies";
  std::vector<SqlValue> params;
  if (ids) TAVORO_TRY(where_id_in(sql, params, "id", *ids));
  sql += " ORDER BY doc_kind,min_amount DESC,id";
  TAVORO_TRY(
      query_each_row(books.connection, sql, params, [&](RowMap&& row) -> core::Result<RowFlow> {
        ApprovalPolicy policy = TAVORO_TRY(policy_of_row(row));
        policies.push_back(std::move(policy));
        return RowFlow::Continue;
      }));
  return policies;
}

core::Result<std::optional<ApprovalPolicyRef>> find_approval_policy(
    BooksContext& books, std::string_view kind, core::Amount amount,
    const std::optional<std::string>& branch) {
  if (amount < 0) return std::unexpected(core::invalid_input("Amount cannot be negative"));
  // Answered before the module switch is read, so activating an extension needs approval even
  // while the approvals module is off.
  if (kind == "extension_activation") return extension_activation_policy(books);
  const bool on = TAVORO_TRY(approval_module_enabled(books, "approvals"));
  if (!on) return std::nullopt;
  std::vector<ApprovalPolicy> kept;
  std::vector<ApprovalPolicy> policies = TAVORO_TRY(load_approval_policies(books));
  for (ApprovalPolicy& policy : policies) {
    if (!policy.active || policy.doc_kind != kind) continue;
    if (!amount_matches(policy, kind, amount)) continue;
    // A policy without a branch fits documents of every branch. One with a branch needs that same
    // branch, so a document without a branch doesn't match it.
    if (policy.branch_id && policy.branch_id != branch) continue;
    kept.push_back(std::move(policy));
  }
  if (kept.empty()) return std::nullopt;
  // The highest threshold wins, then a policy bound to a branch, then the smaller id, which makes
  // the choice repeatable. With thresholds 0 and 100000 and an amount of 150000 both match, and
  // the second is taken even if only the first names the branch.
  std::ranges::stable_sort(kept, [](const ApprovalPolicy& a, const ApprovalPolicy& b) {
    if (a.min_amount != b.min_amount) return a.min_amount > b.min_amount;
    if (a.branch_id.has_value() != b.branch_id.has_value()) return a.branch_id.has_value();
    return a.id < b.id;
  });
  return std::move(kept.front());
}

core::Status check_approval_policy_input(core::Amount min_amount,
                                         std::span<const ApprovalStep> steps,
                                         const std::optional<std::string>& branch_id) {
  // One to three steps are allowed, and a threshold of zero is valid.
  if (steps.empty() || steps.size() > 3 || min_amount < 0) {
    return std::unexpected(core::invalid_input(kPolicyInputMessage));
  }
  for (const ApprovalStep& step : steps) {
    // Manager and HR steps name nobody, so there is no id to check. For the others a missing id
    // reads as empty and is refused as blank.
    if (step.kind != ApprovalStepKind::Role && step.kind != ApprovalStepKind::Person) continue;
    TAVORO_TRY(check_policy_text(step.id.value_or(""), "Choose a role or person for each step"));
  }
  if (branch_id) TAVORO_TRY(check_policy_text(*branch_id, "Choose a branch"));
  return {};
}

// Inserts, or overwrites the row with the same id. The input isn't validated here;
// check_approval_policy_input is a separate call. The audit entry is written after the row, so a
// refused write records nothing.
core::Result<ApprovalPolicy> save_approval_policy(BooksContext& books,
                                                  const ApprovalPolicy& policy) {
  core::Json steps = serialize_approval_policy(policy)["steps"];
  std::string steps_text = TAVORO_TRY(compact_json_text(steps));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,allow_self,active) "
      "VALUES(?,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET doc_kind=excluded.doc_kind,"
      "min_amount=excluded.min_amount,branch_id=excluded.branch_id,steps=excluded.steps,"
      "allow_self=excluded.allow_self,active=excluded.active",
      {policy.id, policy.doc_kind, policy.min_amount, sql_optional_text(policy.branch_id),
       std::move(steps_text), std::int64_t{policy.allow_self ? 1 : 0},
       std::int64_t{policy.active ? 1 : 0}}));
  core::Json detail = core::Json::object();
  detail["policy"] = serialize_approval_policy(policy);
  TAVORO_TRY(write_audit_log(books, kAuditApprovalPolicySaved, detail));
  return policy;
}

// Saves like save_approval_policy but always active, so applying a template again switches a
// disabled policy back on. The owner goes into the audit entry only, not into the row.
core::Result<ApprovalPolicy> save_template_policy(BooksContext& books, std::string_view owner,
                                                  const ApprovalPolicy& policy) {
  ApprovalPolicy stored = policy;
  // Set on the copy so that the audit entry and the returned policy agree with the literal 1 in
  // the statement.
  stored.active = true;
  core::Json steps = serialize_approval_policy(stored)["steps"];
  std::string steps_text = TAVORO_TRY(compact_json_text(steps));
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO approval_policies(id,doc_kind,min_amount,branch_id,steps,allow_self,active) "
      "VALUES(?,?,?,?,?,?,1) ON CONFLICT(id) DO UPDATE SET doc_kind=excluded.doc_kind,"
      "min_amount=excluded.min_amount,branch_id=excluded.branch_id,steps=excluded.steps,"
      "allow_self=excluded.allow_self,active=1",
      {stored.id, stored.doc_kind, stored.min_amount, sql_optional_text(stored.branch_id),
       std::move(steps_text), std::int64_t{stored.allow_self ? 1 : 0}}));
  core::Json detail = core::Json::object();
  detail["owner"] = owner;
  detail["policy"] = serialize_approval_policy(stored);
  TAVORO_TRY(write_audit_log(books, kAuditApprovalTemplateInstantiated, detail));
  return stored;
}

// Keeps the row and only clears its flag, so the policy can still be loaded. The statement matches
// on id alone and doesn't ask whether the policy was active.
core::Status disable_approval_policy(BooksContext& books, std::string_view policy_id) {
  const std::int64_t changed =
      TAVORO_TRY(sql_execute(books.connection, "UPDATE approval_policies SET active=0 WHERE id=?",
                             {std::string(policy_id)}));
  if (changed == 0) return std::unexpected(core::invalid_input("Policy not found"));
  core::Json detail = core::Json::object();
  detail["id"] = policy_id;
  return write_audit_log(books, kAuditApprovalPolicyDisabled, detail);
}

// For an extension kind with threshold 150000, no currency, and the role steps Buyer and Owner,
// this gives "Documents over 1,500 need approval from a Buyer, then the Owner."
core::Result<std::string> render_approval_policy(BooksContext& books,
                                                 const ApprovalPolicy& policy) {
  const auto kind = approval_kind(policy.doc_kind);
  std::string sentence =
      kind && !is_extension_kind(policy.doc_kind) ? std::string(kind->plural) : "Documents";
  // Only a leave request policy that starts at zero drops the amount; other kinds show even a
  // zero, as "over 0".
  if (!(policy.doc_kind == "leave_request" && policy.min_amount == 0)) {
    sentence += " over ";
    const std::optional<std::string> currency = TAVORO_TRY(company_currency(books));
    if (currency) sentence += *currency + " ";
    sentence += whole_units_text(policy.min_amount);
  }
  if (policy.branch_id) sentence += " in branch " + *policy.branch_id;
  sentence += " need approval from ";
  for (std::size_t i = 0; i < policy.steps.size(); ++i) {
    if (i > 0) sentence += ", then ";
    sentence += step_text(books, policy.steps[i]);
  }
  sentence += '.';
  return sentence;
}

}  // namespace tavoro::db
