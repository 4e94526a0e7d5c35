/*
 * Turns a drafted approval policy into checked rules, or into one question when the draft leaves
 * something open. draft_approval_rules leads the way: permission and size checks, check_tier on
 * each threshold, a sort by amount, build_rows, then warnings and a sentence for each row. From
 * check_tier on, amounts are integers in hundredths. The sort has to come before build_rows and
 * warn_incomplete_chains, since both compare neighbours. approval_rule_operations turns a finished
 * result into change operations, and the field tables and shapes at the top describe the same
 * records for reading and writing as JSON.
 */
#include "db/ai/approval_rule_drafting.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "changes/field_kinds.hpp"
#include "core/command_input.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/intent_checks.hpp"
#include "db/ai/owner_policy.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {
namespace rule_fields {

using changes::field;
using changes::ListKind;
using changes::RecordKind;
using changes::TextKind;
using TextsKind = ListKind<TextKind>;

// The threshold travels as text here and becomes an integer only in check_tier, where a missing or
// blank one leads to a question instead of a read error.
constexpr std::array kTier{
    field<&AiApprovalTierDraft::over, TextKind>("over"),
    field<&AiApprovalTierDraft::approvers, TextsKind>("approvers"),
};

constexpr std::array kDraft{
    field<&AiApprovalPolicyDraft::doc_kind, TextKind>("docKind"),
    field<&AiApprovalPolicyDraft::tiers, ListKind<RecordKind<AiApprovalTierDraft>>>("tiers"),
    field<&AiApprovalPolicyDraft::branch_id, TextKind>("branchId"),
    field<&AiApprovalPolicyDraft::allow_self, changes::BoolKind>("allowSelf"),
};

constexpr std::array kRole{
    field<&AiApprovalRole::name, TextKind>("name"),
    field<&AiApprovalRole::can_approve, changes::BoolKind>("canApprove"),
};

constexpr std::array kStep{
    field<&AiApprovalStep::role, TextKind>("role"),
};

constexpr std::array kRow{
    field<&AiApprovalPolicyRow::doc_kind, TextKind>("docKind"),
    field<&AiApprovalPolicyRow::min_amount, changes::IntegerKind<std::int64_t>>("minAmount"),
    field<&AiApprovalPolicyRow::branch_id, TextKind>("branchId"),
    field<&AiApprovalPolicyRow::steps, ListKind<RecordKind<AiApprovalStep>>>("steps"),
    field<&AiApprovalPolicyRow::allow_self, changes::BoolKind>("allowSelf"),
    field<&AiApprovalPolicyRow::active, changes::BoolKind>("active"),
};

// The nested kinds rely on the record_shape overloads below for the draft, its roles and its rows,
// so a new member of one of those belongs in its own table, not here.
constexpr std::array kRequest{
    field<&AiApprovalRuleRequest::draft, RecordKind<AiApprovalPolicyDraft>>("draft"),
    field<&AiApprovalRuleRequest::typed_messages, TextsKind>("typedMessages"),
    field<&AiApprovalRuleRequest::custom_roles, ListKind<RecordKind<AiApprovalRole>>>(
        "customRoles"),
    field<&AiApprovalRuleRequest::existing, ListKind<RecordKind<AiApprovalPolicyRow>>>("existing"),
};

constexpr std::array kWarning{
    field<&AiApprovalWarning::code, TextKind>("code"),
    field<&AiApprovalWarning::message, TextKind>("message"),
};

using RowsKind = ListKind<RecordKind<AiApprovalPolicyRow>>;
// Policies and replaced rules share one row layout, so a reader of the result can compare them
// member by member.
constexpr std::array kResult{
    field<&AiApprovalRuleResult::status, TextKind>("status"),
    field<&AiApprovalRuleResult::policies, RowsKind>("policies"),
    field<&AiApprovalRuleResult::sentences, TextsKind>("sentences"),
    field<&AiApprovalRuleResult::warnings, ListKind<RecordKind<AiApprovalWarning>>>("warnings"),
    field<&AiApprovalRuleResult::replaces, RowsKind>("replaces"),
    field<&AiApprovalRuleResult::question, TextKind>("question"),
};

constexpr std::array kSave{
    field<&AiApprovalRuleSave::call_id, TextKind>("callId"),
    field<&AiApprovalRuleSave::thread_id, TextKind>("threadId"),
    field<&AiApprovalRuleSave::request, RecordKind<AiApprovalRuleRequest>>("request"),
};

}  // namespace rule_fields

// The tag argument only selects the overload. In this and the overloads below, the shape is a
// static constant, so the returned reference stays valid for the whole run.
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalTierDraft>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalTierDraft", rule_fields::kTier};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalPolicyDraft>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalPolicyDraft", rule_fields::kDraft};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRole>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalRole", rule_fields::kRole};
  return kShape;
}

// A row or step as a caller copied it may carry members of its own.
const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalStep>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalStep", rule_fields::kStep,
                                               changes::UnknownFields::Skipped};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalPolicyRow>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalPolicyRow", rule_fields::kRow,
                                               changes::UnknownFields::Skipped};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRuleRequest>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalRuleRequest",
                                               rule_fields::kRequest};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalWarning>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalWarning", rule_fields::kWarning};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRuleResult>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalRuleResult", rule_fields::kResult};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiApprovalRuleSave>) {
  static constexpr changes::RecordShape kShape{"struct AiApprovalRuleSave", rule_fields::kSave};
  return kShape;
}

namespace {

// The first three limits bound a request as a whole and give a "too large" error when passed. The
// tier limits are repeated in words in the message of draft_approval_rules, so change both
// together. Passing kMaxApprovers is not an error but makes check_tier ask who should approve.
constexpr std::size_t kMaxRuleMessages = 20;
constexpr std::size_t kMaxExistingRules = 200;
constexpr std::size_t kMaxCustomRoles = 100;
constexpr std::size_t kMinTiers = 1;
constexpr std::size_t kMaxTiers = 6;
constexpr std::size_t kMaxApprovers = 3;
constexpr std::size_t kBranchIdLimit = 64;

// Id, singular label and plural label. The id is what drafts and stored rules carry and is matched
// exactly; the labels only go into sentences. A kind not listed here is refused by
// draft_approval_rules.
constexpr std::array<RuleDocumentKind, 8> kRuleKinds{{
    {"bill", "Bill", "Bills"},
    {"purchase_order", "Purchase order", "Purchase orders"},
    {"payment_run", "Payment run", "Payment runs"},
    {"request", "Request", "Requests"},
    {"payroll_run", "Payroll run", "Payroll runs"},
    {"journal", "Journal", "Journals"},
    {"credit_note", "Credit note", "Credit notes"},
    {"stock_adjustment", "Stock adjustment", "Stock adjustments"},
}};

struct BuiltinRole {
  std::string_view name;
  bool can_approve;
};

// Names are compared whole, so "HR" and "HR and payroll" do not get mixed up. The spelling here is
// the one written into rules, and step_words tests for some of these names exactly, so renaming
// one means changing it there too.
constexpr std::array<BuiltinRole, 12> kBuiltinApprovalRoles{{
    {"Owner", true},
    {"Admin", true},
    {"Accountant", true},
    {"Sales", false},
    {"Purchasing", false},
    {"Store", false},
    {"HR and payroll", false},
    {"Approver", true},
    {"Viewer", false},
    {"Setup helper", false},
    {"HR", false},
    {"Employee", false},
}};

// Works without the locale, so the result is the same on every machine. Bytes outside A to Z,
// including those of multi-byte characters, pass through unchanged.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  // Text of nothing but white space ends here; past this point the search from the end is sure to
  // find a character, so the length below cannot wrap.
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

// The plural label as a sentence's subject ("Bills") or inside one ("bills").
std::string plural_of(std::string_view kind, bool lower) {
  const RuleDocumentKind* found = find_rule_document_kind(kind);
  // An unknown kind reads as "Documents", so a sentence can still be built for a stored row whose
  // kind is not in the table.
  const std::string_view plural = found ? found->plural : std::string_view("Documents");
  return lower ? ascii_lowered(plural) : std::string(plural);
}

struct ResolvedRole {
  std::string name;
  bool can_approve = false;
};

// A built-in role wins over a custom role of the same name in any case.
std::optional<ResolvedRole> resolve_role(std::string_view approver,
                                         std::span<const AiApprovalRole> custom) {
  // Answers the listed spelling, not the one typed: "owner" becomes "Owner". build_rows depends on
  // this to notice "admin" and "Admin" as the same step with a plain comparison.
  for (const BuiltinRole& role : kBuiltinApprovalRoles) {
    if (same_ignoring_ascii_case(role.name, approver)) {
      return ResolvedRole{std::string(role.name), role.can_approve};
    }
  }
  for (const AiApprovalRole& role : custom) {
    if (same_ignoring_ascii_case(role.name, approver))
      return ResolvedRole{role.name, role.can_approve};
  }
  return std::nullopt;
}

// Compares exactly, case included, so both sides should hold names that resolve_role has already
// settled.
bool has_step(const AiApprovalPolicyRow& row, std::string_view role) {
  return std::ranges::find(row.steps, role, &AiApprovalStep::role) != row.steps.end();
}

std::string step_words(std::string_view role) {
  if (role == "Owner") return "the Owner";
  if (role == "Admin" || role == "Accountant" || role == "Approver") {
    return "an " + std::string(role);
  }
  return "someone with the " + std::string(role) + " role";
}

// The result for an open point: status "ask", a question, and no policies or sentences. Warnings
// gathered so far go along, so the person sees them with the question.
AiApprovalRuleResult asking(std::string question, std::vector<AiApprovalWarning> warnings = {}) {
  AiApprovalRuleResult result;
  result.status = "ask";
  result.warnings = std::move(warnings);
  result.question = std::move(question);
  return result;
}

// Whether the typed words speak of every document, which a zero threshold
// needs; a plain substring test over the joined, lowered words.
bool speaks_of_every_document(std::span<const std::string> typed_messages) {
  std::string joined;
  for (const std::string& message : typed_messages) {
    if (!joined.empty()) joined += ' ';
    joined += message;
  }
  // The added space lets a word at the very end count: "approve them all" becomes "approve them
  // all " and then contains "all ".
  joined = ascii_lowered(joined) + " ";
  return std::ranges::any_of(std::array<std::string_view, 4>{"all ", "every ", "any ", "each "},
                             [&](std::string_view word) { return joined.contains(word); });
}

// Points into the request's draft and does not own the tier, so the request must outlive it. This
// also lets the tiers be sorted by amount without copying their approver lists.
struct AcceptedTier {
  std::int64_t amount = 0;
  const AiApprovalTierDraft* tier = nullptr;
};

// Holds views of the currency, the kind and the amounts found in the typed messages;
// draft_approval_rules keeps all of these alive while it checks tiers.
struct TierContext {
  std::string_view kind;
  std::string_view currency;
  std::span<const std::int64_t> typed_amounts;
  bool every_document = false;
};

std::string which_amount_question(const TierContext& context, std::int64_t amount) {
  return "Which amount did you mean for " + plural_of(context.kind, true) + "? I could not find " +
         format_rule_amount(amount) + " in your message.";
}

// A tier's threshold and approver count: an accepted tier, a question, or an
// error that ends the call.
core::Result<std::variant<AcceptedTier, std::string>> check_tier(const TierContext& context,
                                                                 const AiApprovalTierDraft& tier) {
  const std::string over = trimmed(tier.over.value_or(""));
  // A missing amount is something the person can supply, so it becomes a question. An amount that
  // is present but unreadable, negative or beyond the safe range ends the call with an error
  // instead.
  if (over.empty()) {
    return "Above what amount should " + plural_of(context.kind, true) + " need approval?";
  }
  const std::int64_t amount = TAVORO_TRY(core::parse_money_decimal(over));
  if (amount < 0) return std::unexpected(core::invalid_input("Thresholds cannot be negative."));
  if (amount > core::kMaxSafeAmount) return std::unexpected(core::unsafe_amount());
  const bool typed =
      std::ranges::find(context.typed_amounts, amount) != context.typed_amounts.end();
  // A threshold counts only if the person's own words back it. A draft of 50,000 needs that amount
  // among the typed ones; a draft of 0 needs a word such as "every", and typing a zero does not
  // replace it.
  if ((amount != 0 && !typed) || (amount == 0 && !context.every_document)) {
    return which_amount_question(context, amount);
  }
  // Counted before repeats are dropped, so four names lead to the question even if two of them are
  // the same role.
  if (tier.approvers.empty() || tier.approvers.size() > kMaxApprovers) {
    return "Who should approve " + plural_of(context.kind, true) + " over " +
           std::string(context.currency) + " " + format_rule_amount(amount) + "?";
  }
  return AcceptedTier{amount, &tier};
}

// When question is set, rows holds only what was built up to that point, so callers must look at
// the question first.
struct DraftedRows {
  std::vector<AiApprovalPolicyRow> rows;
  std::vector<AiApprovalWarning> warnings;
  std::optional<std::string> question;
};

// Needs tiers sorted by amount, and makes one row for each distinct amount.
DraftedRows build_rows(const AiApprovalRuleRequest& request, std::span<const AcceptedTier> tiers,
                       std::string_view currency, bool allow_self) {
  const AiApprovalPolicyDraft& draft = request.draft;
  const std::span<const AiApprovalRole> custom =
      request.custom_roles ? std::span<const AiApprovalRole>(*request.custom_roles)
                           : std::span<const AiApprovalRole>();
  DraftedRows out;
  for (std::size_t i = 0; i < tiers.size(); ++i) {
    const AcceptedTier& tier = tiers[i];
    // Equal amounts sit side by side after the sort, and each earlier tier has left a row, so
    // there is one to remove. With 100, 100 and 500 the second tier replaces the first and two
    // rows remain. Warnings already raised for the removed row stay.
    if (i > 0 && tiers[i - 1].amount == tier.amount) {
      out.warnings.push_back({"OVERLAP", "Two rules cover " + plural_of(draft.doc_kind, true) +
                                             " over " + std::string(currency) + " " +
                                             format_rule_amount(tier.amount) +
                                             "; only the last one is kept."});
      out.rows.pop_back();
    }
    AiApprovalPolicyRow row{draft.doc_kind, tier.amount, draft.branch_id, {}, allow_self, true};
    for (const std::string& approver : tier.tier->approvers) {
      const std::string name = trimmed(approver);
      const std::optional<ResolvedRole> role = resolve_role(name, custom);
      if (!role) {
        // An unknown role stops the drafting: a rule without one of its approvers would be weaker
        // than the one asked for.
        out.question = "There is no role called \"" + name + "\". Which role should approve?";
        return out;
      }
      // This only warns. The role still becomes a step below, so the person can give it the
      // permission and keep the rule.
      if (!role->can_approve) {
        out.warnings.push_back(
            {"ROLE_CANNOT_APPROVE", "The " + role->name +
                                        " role cannot approve. Give it the approve permission or "
                                        "choose another role."});
      }
      if (has_step(row, role->name)) {
        out.warnings.push_back(
            {"REPEATED_STEP", role->name + " appears twice in one rule; once is kept."});
      } else {
        // Steps keep the order in which approvers were named, which is the order
        // approval_chain_sentence reads them out in.
        row.steps.push_back({role->name});
      }
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

// A higher rule that leaves out someone a lower one needs.
void warn_incomplete_chains(std::span<const AiApprovalPolicyRow> rows, std::string_view currency,
                            std::vector<AiApprovalWarning>& warnings) {
  // Each row is compared with the one just below it, not with all lower ones. With Accountant at
  // 10,000 and Owner alone at 50,000, the second row is reported as skipping Accountant; naming
  // both there avoids the warning.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    std::string missing;
    for (const AiApprovalStep& step : rows[i - 1].steps) {
      if (has_step(rows[i], step.role)) continue;
      if (!missing.empty()) missing += " and ";
      missing += step.role;
    }
    if (missing.empty()) continue;
    warnings.push_back(
        {"INCOMPLETE", plural_of(rows[i].doc_kind, false) + " over " + std::string(currency) + " " +
                           format_rule_amount(rows[i].min_amount) + " skip " + missing +
                           " that smaller ones need. Check this is intended."});
  }
}

void compare_stored_rules(std::span<const AiApprovalPolicyRow> stored,
                          const AiApprovalRuleRequest& request, std::string_view currency,
                          AiApprovalRuleResult& result) {
  for (const AiApprovalPolicyRow& rule : stored) {
    // Only active rules of the same kind and the same branch matter. A draft without a branch
    // matches only stored rules without one, so a rule for a single branch is not reported against
    // it.
    if (!rule.active || rule.doc_kind != request.draft.doc_kind ||
        rule.branch_id != request.draft.branch_id) {
      continue;
    }
    const bool same_threshold =
        std::ranges::find(result.policies, rule.min_amount, &AiApprovalPolicyRow::min_amount) !=
        result.policies.end();
    // The same amount means the new rule takes the stored one's place, so it is listed under
    // replaces. A different amount means both would stand, which earns an OVERLAP warning that
    // spells out the stored chain.
    if (same_threshold) {
      result.replaces.push_back(rule);
    } else {
      result.warnings.push_back({"OVERLAP", "An existing rule already covers " +
                                                plural_of(rule.doc_kind, true) + " over " +
                                                std::string(currency) + " " +
                                                format_rule_amount(rule.min_amount) + ": " +
                                                approval_chain_sentence(rule, currency)});
    }
  }
}

// Builds the row as a policy in JSON and leaves the wording to the caller's sentence function. The
// id "preview" is a filler, as the row has not been saved. A row without a branch sends null, not
// an empty string.
core::Result<std::string> row_sentence(BooksContext& books, const ApprovalRuleBooks& reads,
                                       const AiApprovalPolicyRow& row) {
  if (row.min_amount < -core::kMaxSafeAmount || row.min_amount > core::kMaxSafeAmount) {
    return std::unexpected(core::unsafe_amount());
  }
  core::Json steps = core::Json::array();
  for (const AiApprovalStep& step : row.steps) {
    steps.push_back(core::Json{{"kind", "role"}, {"id", step.role}});
  }
  const core::Json policy{{"id", "preview"},
                          {"docKind", row.doc_kind},
                          {"minAmount", row.min_amount},
                          {"branchId", row.branch_id ? core::Json(*row.branch_id) : core::Json()},
                          {"steps", std::move(steps)},
                          {"allowSelf", row.allow_self},
                          {"active", row.active}};
  return reads.sentence(books, policy);
}

// Plain decimal text for a change operation, with no thousands separators and always two decimals:
// 1234505 gives "12345.05" and 50000 gives "500.00". Meant for amounts of zero or more, which is
// what check_tier lets through.
std::string minor_units_text(std::int64_t minor) {
  const std::int64_t cents = minor % 100;
  return std::to_string(minor / 100) + "." + (cents < 10 ? "0" : "") + std::to_string(cents);
}

}  // namespace

// The pointer leads into a constant table, so it stays valid and must not be freed. Null means an
// unknown kind, and callers have to test for it.
const RuleDocumentKind* find_rule_document_kind(std::string_view kind) {
  const auto found = std::ranges::find(kRuleKinds, kind, &RuleDocumentKind::id);
  return found == kRuleKinds.end() ? nullptr : &*found;
}

std::string format_rule_amount(std::int64_t minor) {
  // Negating in unsigned arithmetic gives the right magnitude even for the lowest 64-bit value,
  // whose positive counterpart does not fit a signed integer.
  const std::uint64_t magnitude =
      minor < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(minor)
                : static_cast<std::uint64_t>(minor);
  const std::string whole = std::to_string(magnitude / 100);
  std::string text;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: for 1234505 the
    // whole part is "12345", the comma falls before the 3, and with the cents the text is
    // "12,345.05". Cents of zero are left out.
    if (i > 0 && (whole.size() - i) % 3 == 0) text += ',';
    text += whole[i];
  }
  if (const std::uint64_t cents = magnitude % 100; cents != 0) {
    text += (cents < 10 ? ".0" : ".") + std::to_string(cents);
  }
  return text;
}

// Reads like "Bills over USD 50,000 in branch b-1 need approval from an Accountant, then the
// Owner." A threshold of 0 starts with "All bills" instead. compare_stored_rules uses it to
// describe a rule that is already stored.
std::string approval_chain_sentence(const AiApprovalPolicyRow& row, std::string_view currency) {
  std::string head = row.min_amount != 0
                         ? plural_of(row.doc_kind, false) + " over " + std::string(currency) + " " +
                               format_rule_amount(row.min_amount)
                         : "All " + plural_of(row.doc_kind, true);
  const std::string branch = row.branch_id ? " in branch " + *row.branch_id : std::string();
  std::string chain;
  for (const AiApprovalStep& step : row.steps) {
    if (!chain.empty()) chain += ", then ";
    chain += step_words(step.role);
  }
  std::string self;
  if (row.allow_self) {
    const RuleDocumentKind* kind = find_rule_document_kind(row.doc_kind);
    self = " People may approve their own " +
           (kind ? ascii_lowered(kind->label) : std::string("document")) + "s.";
  }
  return head + branch + " need approval from " + chain + "." + self;
}

core::Result<AiApprovalRuleResult> draft_approval_rules(BooksContext& books,
                                                        const ApprovalRuleBooks& reads,
                                                        const AiApprovalRuleRequest& request) {
  // Comes first, so a person without this permission gets no further: neither the currency nor the
  // stored rules are read for them.
  TAVORO_TRY(ai_require_permission(books, "approvals.manage"));
  const std::size_t existing = request.existing ? request.existing->size() : 0;
  const std::size_t custom = request.custom_roles ? request.custom_roles->size() : 0;
  if (request.typed_messages.size() > kMaxRuleMessages || existing > kMaxExistingRules ||
      custom > kMaxCustomRoles) {
    return std::unexpected(core::too_large("Send fewer messages, rules or roles."));
  }
  const std::string currency = TAVORO_TRY(reads.currency(books));
  // The device owner keeping the books alone approves their own documents.
  const bool allow_self = request.draft.allow_self.value_or(ai_no_member_session(books));
  const std::vector<AiApprovalPolicyRow> stored = TAVORO_TRY(reads.stored_rules(books));
  const AiApprovalPolicyDraft& draft = request.draft;
  if (find_rule_document_kind(draft.doc_kind) == nullptr) {
    return std::unexpected(core::invalid_input(
        "Approval rules cover bills, purchase orders, payment runs, requests, payroll runs or "
        "journals."));
  }
  if (draft.tiers.size() < kMinTiers || draft.tiers.size() > kMaxTiers) {
    return std::unexpected(core::invalid_input("Give between 1 and 6 thresholds."));
  }
  if (draft.branch_id) TAVORO_TRY(require_text_within(*draft.branch_id, kBranchIdLimit));
  // The evidence owns the amounts that the context below only views, so it must stay in scope
  // until the last tier is checked.
  const AiEvidence evidence = TAVORO_TRY(typed_message_evidence(request.typed_messages));
  const TierContext context{draft.doc_kind, currency, evidence.amounts,
                            speaks_of_every_document(request.typed_messages)};
  std::vector<AcceptedTier> tiers;
  for (const AiApprovalTierDraft& tier : draft.tiers) {
    auto checked = TAVORO_TRY(check_tier(context, tier));
    // Tiers are checked in the order drafted and the first open point is returned at once, so the
    // person gets one question at a time.
    if (auto* question = std::get_if<std::string>(&checked)) return asking(std::move(*question));
    tiers.push_back(std::get<AcceptedTier>(checked));
  }
  // The sort must be stable: tiers with equal amounts keep their drafted order, and build_rows
  // then keeps the one written last, as its warning says.
  std::ranges::stable_sort(tiers, {}, &AcceptedTier::amount);
  DraftedRows drafted = build_rows(request, tiers, currency, allow_self);
  if (drafted.question) return asking(std::move(*drafted.question), std::move(drafted.warnings));
  AiApprovalRuleResult result;
  result.status = "ready";
  result.policies = std::move(drafted.rows);
  result.warnings = std::move(drafted.warnings);
  warn_incomplete_chains(result.policies, currency, result.warnings);
  compare_stored_rules(stored, request, currency, result);
  // Sentences line up with policies by position, the first with the first. If one cannot be made,
  // the whole call fails and no shorter list is returned.
  for (const AiApprovalPolicyRow& row : result.policies) {
    std::string sentence = TAVORO_TRY(row_sentence(books, reads, row));
    result.sentences.push_back(std::move(sentence));
  }
  return result;
}

core::Json ai_approval_rule_result_value(const AiApprovalRuleResult& result) {
  return changes::record_tree(result);
}

// The entry point for a call that arrives as JSON. Input that fails the general check and input
// that does not fit the request's shape give the same fields error. An open question is not an
// error: it comes back as a normal result with status "ask".
core::Result<core::Json> ai_approval_rule_method(BooksContext& books,
                                                 const ApprovalRuleBooks& reads,
                                                 std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  if (!core::check_command_input(argument)) return std::unexpected(core::fields_error());
  auto request = changes::read_record<AiApprovalRuleRequest>(argument);
  if (!request) return std::unexpected(core::fields_error());
  const AiApprovalRuleResult result = TAVORO_TRY(draft_approval_rules(books, reads, *request));
  return ai_approval_rule_result_value(result);
}

// Makes one save operation for each policy, in the same order. A result that asks a question has
// no policies and so yields an empty list. Warnings and replaced rules are not carried over, so a
// caller who wants them shown must do that from the result.
std::vector<changes::ChangeOperation> approval_rule_operations(const AiApprovalRuleResult& result) {
  std::vector<changes::ChangeOperation> operations;
  for (const AiApprovalPolicyRow& row : result.policies) {
    changes::AiPolicyDraft policy;
    policy.doc_kind = row.doc_kind;
    // The amount goes back from an integer to decimal text, since the operation takes it as text:
    // 5000000 becomes "50000.00".
    policy.over = changes::AmountText{minor_units_text(row.min_amount)};
    for (const AiApprovalStep& step : row.steps) policy.approvers.push_back(step.role);
    policy.branch_id = row.branch_id;
    policy.allow_self = row.allow_self;
    operations.push_back({changes::ApprovalPolicySave{std::move(policy)}});
  }
  return operations;
}

}  // namespace tavoro::db
