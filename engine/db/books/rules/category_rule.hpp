// A bank categorisation rule as callers send it and as the rules list answers
// it: its id, priority, the condition a statement line must meet and the account
// to suggest, named by id or (in country packs) by account code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/bank_rules.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/vat_amount.hpp"

namespace tavoro::db {

struct AccountIdTarget {
  std::string account_id;
  bool operator==(const AccountIdTarget&) const = default;
};

struct AccountCodeTarget {
  std::string account_code;
  bool operator==(const AccountCodeTarget&) const = default;
};

using RuleTarget = std::variant<AccountIdTarget, AccountCodeTarget>;

struct CategoryRule {
  std::string id;
  std::int32_t priority = 0;  // higher is tried first
  core::RuleMatch match;
  RuleTarget target;
  std::optional<std::string> label;
  std::optional<core::TaxClass> tax_class;  // the VAT a line it matches includes

  bool operator==(const CategoryRule&) const = default;
};

// A rule's condition: an object whose unknown members are ignored, or an array
// of the six condition values in their order. Anything else is INVALID_INPUT
// core::kCheckFields.
core::Result<core::RuleMatch> read_rule_match(const core::Json& value);

// {accountId} when the object has that member, else {accountCode}; anything
// else is INVALID_INPUT core::kCheckFields.
core::Result<RuleTarget> read_rule_target(const core::Json& value);

// A rule nested in an argument: members it does not know are ignored.
core::Result<CategoryRule> read_category_rule(const core::Json& value);

// {id, priority, match, target, label}; label only when present, the match with
// only its present conditions.
core::Json category_rule_json(const CategoryRule& rule);

// The condition as it is stored in rules.match_json: compact, with the members
// in one fixed order, so equal conditions always give equal texts.
core::Result<std::string> rule_match_text(const core::RuleMatch& match);

// The rules as the matcher takes them, in the same order.
std::vector<core::BankRule> bank_rules_of(std::span<const CategoryRule> rules);

// The matcher's size limits over the rules alone (no lines): INVALID_INPUT
// "This input is too large. Split it into smaller parts." when one is broken.
core::Status check_rules_for_matching(std::span<const CategoryRule> rules);

}  // namespace tavoro::db
