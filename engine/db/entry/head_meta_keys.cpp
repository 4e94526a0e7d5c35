// The meta-key step of the dispatcher head: which settings an actor may read or
// write through getMeta and setMeta, and the grant each needs. Keys that hold
// secrets, device-local state or the assistant's own settings are never
// reachable this way.
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/local_meta_keys.hpp"
#include "core/result.hpp"
#include "db/ai/ai.hpp"
#include "db/entry/command_group.hpp"
#include "db/entry/dispatch_head.hpp"
#include "db/entry/head_steps.hpp"

namespace tavoro::db {
namespace {

using Rules = std::span<const std::string_view>;

// The limit counts bytes, not characters, and is inclusive: 200 bytes pass, 201 are refused.
constexpr std::size_t kMaxRemoteMetaKeyBytes = 200;

// Looked for anywhere in a key and in this exact case, so a key like "etims.cmcKey" is refused
// even though "etims." is otherwise readable.
constexpr std::string_view kSecretKeyParts[] = {"cmcKey", "signKey", "intrlKey"};

// A rule set and the grant its keys need.
struct MetaGrantRule {
  // A view of one of the constant lists below, which this struct does not own. An entry ending in
  // a dot covers a whole family of keys, one without a dot a single key.
  Rules keys;
  std::string_view grant;
};

constexpr std::string_view kMoneyWriteKeys[] = {"money.recent.", "money.lastAccount", "import."};
constexpr std::string_view kTaxKeys[] = {"etims.", "kra."};
constexpr std::string_view kSettingsWriteKeys[] = {
    "checklist.",     "setup.moneyRoles", "business.type",  "business.timezone",
    "terms.accepted", "backup.lastAt",    "backup.entries",
};
// The first matching row decides the grant. A key that no row covers cannot be written by an actor
// at all, so a new writable key has to be added to one of these lists.
constexpr std::array kWriteRules{
    MetaGrantRule{kMoneyWriteKeys, "money.edit"},
    MetaGrantRule{kTaxKeys, "tax.edit"},
    MetaGrantRule{kSettingsWriteKeys, "settings.edit"},
};

constexpr std::string_view kPayrollKeys[] = {"payroll."};
constexpr std::string_view kMoneyReadKeys[] = {"money.", "import.", "reconciliation."};
// These rows only choose the grant; they open nothing by themselves. "money.other" matches the
// "money." row but is still refused, because the readable lists below do not hold it.
constexpr std::array kReadRules{
    MetaGrantRule{kPayrollKeys, "payroll.view"},
    MetaGrantRule{kTaxKeys, "tax.view"},
    MetaGrantRule{kMoneyReadKeys, "money.view"},
};

constexpr std::string_view kReadableKeys[] = {
    "company",        "business.profile",  "business.timezone", "business.type",
    "ai.enabled",     "setup.moneyRoles",  "terms.accepted",    "backup.lastAt",
    "backup.entries", "money.lastAccount",
};
// Plain prefixes, dot included: "payroll.x" is readable while the bare "payroll" is not.
constexpr std::string_view kReadablePrefixes[] = {
    "checklist.", "money.recent.", "import.", "etims.", "kra.", "payroll.", "reconciliation.",
};

core::Status not_remote() {
  return std::unexpected(
      core::no_permission("This setting is not available through remote metadata."));
}

// Runs before the grant rules, so no entry in the lists can open one of these keys. The empty key
// is refused here too, which also covers a missing or non-string argument.
bool never_remote(std::string_view key) {
  return key.empty() || key.size() > kMaxRemoteMetaKeyBytes || core::local_only_meta_key(key) ||
         key.starts_with("cloud.") || key == "assistant" || key.starts_with("assistant.") ||
         std::ranges::any_of(kSecretKeyParts,
                             [key](std::string_view part) { return key.contains(part); });
}

// The pointer returned leads into a constant table, so it stays valid after the call; nullptr
// means that no rule covers the key.
const MetaGrantRule* first_matching(std::span<const MetaGrantRule> rules, std::string_view key) {
  const auto found = std::ranges::find_if(
      rules, [key](const MetaGrantRule& rule) { return meta_rule_matches(key, rule.keys); });
  return found == rules.end() ? nullptr : &*found;
}

bool readable(std::string_view key) {
  return std::ranges::find(kReadableKeys, key) != std::end(kReadableKeys) ||
         std::ranges::any_of(kReadablePrefixes,
                             [key](std::string_view prefix) { return key.starts_with(prefix); });
}

core::Status check_meta_write(const BooksContext& books, std::string_view key) {
  const MetaGrantRule* rule = first_matching(kWriteRules, key);
  if (rule == nullptr) return not_remote();
  return ai_require_permission(books, rule->grant);
}

core::Status check_meta_read(const BooksContext& books, std::string_view key) {
  const MetaGrantRule* rule = first_matching(kReadRules, key);
  if (key.starts_with("assistant") || !readable(key)) return not_remote();
  // Some readable keys, such as "company" and "ai.enabled", match no read rule; they go to the
  // permission check with an empty grant.
  return ai_require_permission(books, rule ? rule->grant : std::string_view());
}

}  // namespace

// An entry with a trailing dot matches its bare name and everything below it: "import." takes
// "import" and "import.rows" but not "imports". An entry without one, such as "business.type",
// takes that exact key alone.
bool meta_rule_matches(std::string_view key, std::span<const std::string_view> rules) {
  return std::ranges::any_of(rules, [key](std::string_view rule) {
    std::string_view bare = rule;
    while (bare.ends_with('.')) bare.remove_suffix(1);
    return key == bare || (rule.ends_with('.') && key.starts_with(rule));
  });
}

core::Status check_meta_key_access(const BooksContext& books, std::string_view method,
                                   std::span<const core::Json> args) {
  const bool reading = method == "getMeta";
  // Calls made without an actor and calls of other methods leave this step untouched.
  if (!books.session_actor || (!reading && method != "setMeta")) return {};
  const core::Json& first = argument_at(args, 0);
  // The view borrows the argument's own string. Anything but a string becomes the empty key, which
  // is then refused.
  const std::string_view key = first.is_string()
                                   ? std::string_view(first.get_ref<const std::string&>())
                                   : std::string_view();
  if (never_remote(key)) return not_remote();
  return reading ? check_meta_read(books, key) : check_meta_write(books, key);
}

}  // namespace tavoro::db
