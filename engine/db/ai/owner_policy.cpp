/*
 * Keeps one assistant policy per book: reads it from a meta value, works out which limits hold for
 * a role, and stores a replacement. The field tables tie the three policy structs to their JSON
 * keys, and loading, saving, comparing and answering all go through them. A save runs from
 * argument to typed record, then through the caller checks and the policy rules, and last into a
 * write transaction that compares old and new limits, stores the text and writes the audit entry.
 * A book with nothing stored takes the built-in default, which is built once and shared.
 */
#include "db/ai/owner_policy.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "changes/field_kinds.hpp"
#include "changes/json_text.hpp"
#include "core/actor.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/text_within.hpp"
#include "db/base/audit.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditAiPolicySave{"ai.policy.save", kAuditOpen};

}  // namespace

namespace policy_fields {

using changes::field;
using ModeKind = changes::WordKind<AiMode, kAiModeWords>;
using ClassKind = changes::WordKind<changes::AiActionClass, changes::kAiActionClassWords>;

constexpr std::array kModePolicy{
    field<&AiModePolicy::mode, ModeKind>("mode"),
    field<&AiModePolicy::auto_classes, changes::ListKind<ClassKind>>("autoClasses"),
    field<&AiModePolicy::amount_threshold, changes::IntegerKind<std::int64_t>>("amountThreshold"),
    field<&AiModePolicy::never_automatic_blocks, changes::ListKind<changes::TextKind>>(
        "neverAutomaticBlocks"),
};

// role_limits_value looks up "allowedModes" and "modes" in the written tree by these exact
// spellings, so a key renamed here must be renamed there too.
constexpr std::array kRolePolicy{
    field<&AiRolePolicy::role, changes::TextKind>("role"),
    field<&AiRolePolicy::allowed_modes, changes::ListKind<ModeKind>>("allowedModes"),
    field<&AiRolePolicy::modes, changes::ListKind<changes::RecordKind<AiModePolicy>>>("modes"),
};

constexpr std::array kOwnerPolicy{
    field<&AiOwnerPolicy::default_role, changes::RecordKind<AiRolePolicy>>("defaultRole"),
    field<&AiOwnerPolicy::roles, changes::ListKind<changes::RecordKind<AiRolePolicy>>>("roles"),
};

}  // namespace policy_fields

// The tag parameter only selects the overload for a struct. The shape is static because callers
// receive a reference to it.
const changes::RecordShape& record_shape(changes::RecordTag<AiModePolicy>) {
  static constexpr changes::RecordShape kShape{"struct AiModePolicy", policy_fields::kModePolicy};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiRolePolicy>) {
  static constexpr changes::RecordShape kShape{"struct AiRolePolicy", policy_fields::kRolePolicy};
  return kShape;
}

const changes::RecordShape& record_shape(changes::RecordTag<AiOwnerPolicy>) {
  static constexpr changes::RecordShape kShape{"struct AiOwnerPolicy", policy_fields::kOwnerPolicy};
  return kShape;
}

namespace {

using changes::AiActionClass;

constexpr std::size_t kMaxPolicyRoles = 200;
constexpr std::size_t kMaxAllowedModes = 3;
// The default Autonomous mode already lists seven classes, so a lower limit than that would refuse
// the default policy when it is saved back.
constexpr std::size_t kMaxAutoClasses = 8;
constexpr std::size_t kMaxNeverAutomaticBlocks = 100;
constexpr std::size_t kRoleNameLimit = 256;
constexpr std::size_t kBlockNameLimit = 64;
// In minor units: 50,000.00 in a currency with two decimals.
constexpr std::int64_t kDefaultThreshold = 5'000'000;

constexpr std::string_view kUniqueRolesAllowAsk =
    "Use unique roles, allow Ask, and configure each of the three modes once.";
constexpr std::string_view kEachModeOnce = "Configure each mode once.";
constexpr std::string_view kThresholdAndAsk =
    "Use a non-negative amount threshold. Ask mode always requires confirmation.";
constexpr std::string_view kOwnLimitsOnlyOwner =
    "Only the owner can change the AI limits for your role or the Owner.";

// The default modes differ only in their classes; the threshold and the blocked modules are the
// same in each.
AiModePolicy default_mode_policy(AiMode mode, std::vector<AiActionClass> classes) {
  return AiModePolicy{
      mode, std::move(classes), kDefaultThreshold, {"payroll", "payment_runs", "etims"}};
}

// The list of roles stays empty, so ai_role_entry answers the "*" entry for every role name until
// a policy is saved.
AiOwnerPolicy build_default_policy() {
  using enum AiActionClass;
  AiRolePolicy role{
      "*",
      {AiMode::Ask, AiMode::Auto, AiMode::Autonomous},
      {default_mode_policy(AiMode::Ask, {}), default_mode_policy(AiMode::Auto, {Draft, Post}),
       default_mode_policy(AiMode::Autonomous,
                           {Draft, Post, Setup, MoneyOut, Send, Critical, Irreversible})}};
  return AiOwnerPolicy{std::move(role), {}};
}

std::string policy_text(const AiOwnerPolicy& policy) {
  std::string text;
  changes::write_record_text(text, policy);
  return text;
}

// The checks of one role entry, after the names of the entries before it.
core::Status check_role_entry(const AiRolePolicy& entry,
                              std::span<const std::string_view> earlier) {
  TAVORO_TRY(require_text_within(entry.role, kRoleNameLimit));
  const bool repeated = std::ranges::find(earlier, entry.role) != earlier.end();
  const bool allows_ask =
      std::ranges::find(entry.allowed_modes, AiMode::Ask) != entry.allowed_modes.end();
  // Exactly three mode entries are required here, which the count in the next loop relies on to
  // rule out extras.
  if (repeated || !allows_ask || entry.allowed_modes.size() > kMaxAllowedModes ||
      entry.modes.size() != kAiModeWords.size()) {
    return std::unexpected(core::invalid_input(kUniqueRolesAllowAsk));
  }
  // Three entries with each mode counted once leave no gap and no duplicate. Ask, Auto, Auto has
  // the right size, but Auto counts 2 and is refused.
  for (const AiMode mode : {AiMode::Ask, AiMode::Auto, AiMode::Autonomous}) {
    if (std::ranges::count(entry.modes, mode, &AiModePolicy::mode) != 1) {
      return std::unexpected(core::invalid_input(kEachModeOnce));
    }
  }
  // A threshold of 0 is accepted; only negative ones are refused. Ask must list no automatic
  // classes, since every change waits for the person in that mode.
  for (const AiModePolicy& mode : entry.modes) {
    if (mode.amount_threshold < 0 || mode.auto_classes.size() > kMaxAutoClasses ||
        mode.never_automatic_blocks.size() > kMaxNeverAutomaticBlocks ||
        (mode.mode == AiMode::Ask && !mode.auto_classes.empty())) {
      return std::unexpected(core::invalid_input(kThresholdAndAsk));
    }
    for (const std::string& block : mode.never_automatic_blocks) {
      TAVORO_TRY(require_text_within(block, kBlockNameLimit));
    }
  }
  return {};
}

core::Status check_policy_rules(const AiOwnerPolicy& policy) {
  if (policy.roles.size() > kMaxPolicyRoles) {
    return std::unexpected(core::too_large("Configure at most 200 roles."));
  }
  // These views point into the policy's own strings, so the policy must stay unchanged while the
  // names are in use.
  std::vector<std::string_view> names;
  names.reserve(policy.roles.size() + 1);
  // The default entry goes first, so its label counts as taken: with the default labelled "*", a
  // listed role also named "*" is refused as repeated.
  TAVORO_TRY(check_role_entry(policy.default_role, names));
  names.push_back(policy.default_role.role);
  for (const AiRolePolicy& entry : policy.roles) {
    TAVORO_TRY(check_role_entry(entry, names));
    names.push_back(entry.role);
  }
  return {};
}

// A member may not change what limits their own role or the Owner; the owner
// may change everything.
core::Status check_own_limits(BooksContext& books, const AiOwnerPolicy& proposed) {
  // For a member without a role this is empty, so the comparison below falls on the default entry
  // of both policies.
  const std::string own_role = ai_role_name(books);
  if (own_role == kOwnerRoleName) return {};
  const AiOwnerPolicy stored = TAVORO_TRY(load_ai_policy(books));
  // Compares the limits in effect, not the raw entries. If "Clerk" has no entry, a clerk who
  // changes the default role's limits is refused, and so is one who adds a "Clerk" entry with
  // other limits; an added entry equal to the default's limits passes. List order counts, because
  // JSON arrays compare element by element.
  for (const std::string_view name : {std::string_view(own_role), kOwnerRoleName}) {
    if (role_limits_value(stored, name) != role_limits_value(proposed, name)) {
      return std::unexpected(core::no_permission(kOwnLimitsOnlyOwner));
    }
  }
  return {};
}

}  // namespace

const AiOwnerPolicy& default_ai_policy() {
  static const AiOwnerPolicy kDefault = build_default_policy();
  return kDefault;
}

core::Json ai_policy_value(const AiOwnerPolicy& policy) {
  return changes::record_tree(policy);
}

core::Result<AiOwnerPolicy> load_ai_policy(BooksContext& books) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kAiPolicyMetaKey));
  if (!stored) return default_ai_policy();
  // Text that does not parse and a document that does not fit the record both end as a storage
  // error, so a damaged policy is never quietly replaced by the default.
  const auto document = changes::read_document(*stored);
  if (!document) return std::unexpected(core::storage_error());
  auto policy = changes::read_record<AiOwnerPolicy>(*document);
  if (!policy) return std::unexpected(core::storage_error());
  return std::move(*policy);
}

bool ai_no_member_session(const BooksContext& books) {
  // The null test must come first, as the id is read through the same session actor.
  return !books.session_actor || books.session_actor->id == core::kDeviceOwnerId;
}

std::string ai_role_name(const BooksContext& books) {
  if (ai_no_member_session(books)) return std::string(kOwnerRoleName);
  return books.session_actor->role.value_or(std::string());
}

// The result refers into the given policy, which must outlive it; a temporary policy would leave
// it dangling.
const AiRolePolicy& ai_role_entry(const AiOwnerPolicy& policy, std::string_view role_name) {
  const auto found = std::ranges::find(policy.roles, role_name, &AiRolePolicy::role);
  return found == policy.roles.end() ? policy.default_role : *found;
}

core::Json role_limits_value(const AiOwnerPolicy& policy, std::string_view role_name) {
  const AiRolePolicy& entry = ai_role_entry(policy, role_name);
  const core::Json value = changes::record_tree(entry);
  // The role's name is left out, so an entry and the default compare equal when only their names
  // differ.
  return core::Json::array({value["allowedModes"], value["modes"]});
}

core::Status require_person_for_ai_settings(const BooksContext& books) {
  if (books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Assistant) {
    return std::unexpected(core::ai_ceiling(kAiSettingsByPerson));
  }
  return {};
}

core::Result<core::Json> ai_policy_method(BooksContext& books) {
  const AiOwnerPolicy policy = TAVORO_TRY(load_ai_policy(books));
  return ai_policy_value(policy);
}

core::Result<core::Json> ai_policy_save_method(BooksContext& books,
                                               std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  // Input is checked and read into a record before any question of who is asking, so malformed
  // input gets a fields error whoever sends it.
  if (!core::check_command_input(argument)) return std::unexpected(core::fields_error());
  auto read = changes::read_record<AiOwnerPolicy>(argument);
  if (!read) return std::unexpected(core::fields_error());
  const AiOwnerPolicy policy = std::move(*read);
  TAVORO_TRY(require_person_for_ai_settings(books));
  TAVORO_TRY(ai_require_permission(books, "team.manage"));
  TAVORO_TRY(check_policy_rules(policy));
  // Built once, before the transaction, so the audit entry and the answer carry the same value.
  core::Json saved = ai_policy_value(policy);
  // The stored policy the member's own limits are held to is read in the
  // write that replaces it.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    // Must run before the new text is stored: it loads the stored policy, and after the write it
    // would compare the new policy with itself and let every change through.
    TAVORO_TRY(check_own_limits(inner, policy));
    TAVORO_TRY(set_meta_value(inner, kAiPolicyMetaKey, policy_text(policy)));
    return write_audit_log(inner, kAuditAiPolicySave, core::Json{{"policy", saved}});
  }));
  return saved;
}

}  // namespace tavoro::db
