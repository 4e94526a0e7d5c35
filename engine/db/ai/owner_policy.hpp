// The owner's assistant policy: for each team role the assistant modes its
// members may choose, and for each mode the classes of change that apply
// without a tap, below which amount and never in which modules. One policy per
// book, kept as compact JSON under the meta key ai.policy; a book that never
// saved one uses the built-in default, so the assistant works without setup.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/preview_record.hpp"
#include "changes/record_shape.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Ranked: "ask" makes every change wait for the person.
enum class AiMode : std::uint8_t { Ask, Auto, Autonomous };
inline constexpr std::array<std::string_view, 3> kAiModeWords{"ask", "auto", "autonomous"};

struct AiModePolicy {
  AiMode mode = AiMode::Ask;
  std::vector<changes::AiActionClass> auto_classes;
  std::int64_t amount_threshold = 0;  // minor units; an amount not below it needs a tap
  std::vector<std::string> never_automatic_blocks;

  bool operator==(const AiModePolicy&) const = default;
};

struct AiRolePolicy {
  std::string role;
  std::vector<AiMode> allowed_modes;
  std::vector<AiModePolicy> modes;

  bool operator==(const AiRolePolicy&) const = default;
};

struct AiOwnerPolicy {
  AiRolePolicy default_role;  // its `role` is a label, never matched
  std::vector<AiRolePolicy> roles;

  bool operator==(const AiOwnerPolicy&) const = default;
};

const changes::RecordShape& record_shape(changes::RecordTag<AiModePolicy>);
const changes::RecordShape& record_shape(changes::RecordTag<AiRolePolicy>);
const changes::RecordShape& record_shape(changes::RecordTag<AiOwnerPolicy>);

inline constexpr std::string_view kOwnerRoleName = "Owner";
inline constexpr std::string_view kAiPolicyMetaKey = "ai.policy";
inline constexpr std::string_view kAiSettingsByPerson =
    "Only a person can change assistant settings.";

// The policy a book has until one is saved.
const AiOwnerPolicy& default_ai_policy();

// The policy as a value tree, in its stored shape (modes and classes as names).
core::Json ai_policy_value(const AiOwnerPolicy& policy);

// The book's policy, or the default while ai.policy is absent; a stored text
// that does not read as a policy is STORAGE_ERROR. Read afresh on every use.
core::Result<AiOwnerPolicy> load_ai_policy(BooksContext& books);

// Nobody is signed in to the books: the device owner acts, by hand or through
// the assistant, which then carries the device owner's id.
bool ai_no_member_session(const BooksContext& books);

// The name a person's role entry is looked up by: "Owner" for the device owner,
// else the signed-in member's role. A member without a role is no owner: the
// empty name matches no entry (role names are never blank), so the default
// role's limits hold them.
std::string ai_role_name(const BooksContext& books);

// The first entry of `roles` with that name byte for byte, else defaultRole.
const AiRolePolicy& ai_role_entry(const AiOwnerPolicy& policy, std::string_view role_name);

// [allowedModes, modes] of the role's entry: two policies limit a role alike
// exactly when these are equal.
core::Json role_limits_value(const AiOwnerPolicy& policy, std::string_view role_name);

// AI_CEILING "Only a person can change assistant settings." for a request that
// came through the assistant; the device owner always passes.
core::Status require_person_for_ai_settings(const BooksContext& books);

// The body of aiPolicy.
core::Result<core::Json> ai_policy_method(BooksContext& books);
// The body of aiPolicySave: checks and stores the policy with its audit entry,
// answering the saved policy.
core::Result<core::Json> ai_policy_save_method(BooksContext& books,
                                               std::span<const core::Json> args);

}  // namespace tavoro::db
