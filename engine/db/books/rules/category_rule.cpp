// Reading and writing categorisation rules as JSON.
#include "db/books/rules/category_rule.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/books/rules/nested_record.hpp"

namespace tavoro::db {
namespace {

// A target by id or by code: an untagged choice, so members of neither kind are
// ignored, and an id wins over a code.
struct RuleTargetMembers {
  std::optional<std::string> account_id;
  std::optional<std::string> account_code;
};

constexpr auto record_fields(core::RecordTag<RuleTargetMembers>) {
  using T = RuleTargetMembers;
  return core::fields(core::member<&T::account_id, core::as_text>("accountId"),
                      core::member<&T::account_code, core::as_text>("accountCode"));
}

core::Json rule_target_json(const RuleTarget& target) {
  if (const auto* by_id = std::get_if<AccountIdTarget>(&target)) {
    return core::Json{{"accountId", by_id->account_id}};
  }
  return core::Json{{"accountCode", std::get<AccountCodeTarget>(target).account_code}};
}

}  // namespace

constexpr auto record_fields(core::RecordTag<CategoryRule>) {
  using R = CategoryRule;
  return core::fields(
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::priority, core::as_int<std::int32_t>>("priority"),
      core::member<&R::match, read_rule_match>("match"),
      core::member<&R::target, read_rule_target>("target"),
      core::member<&R::label, core::as_text>("label"),
      core::member<&R::tax_class, core::as_word<core::TaxClass, core::kTaxClassWords>>("taxClass"));
}

core::Result<core::RuleMatch> read_rule_match(const core::Json& value) {
  // Unknown members of a condition are ignored, so a rule saved by a newer
  // version still reads.
  return core::read_rule_match(value, core::UnknownMembers::Ignored);
}

core::Result<RuleTarget> read_rule_target(const core::Json& value) {
  RuleTargetMembers target =
      TAVORO_TRY(core::read_record<RuleTargetMembers>(value, core::UnknownMembers::Ignored));
  if (target.account_id) return AccountIdTarget{std::move(*target.account_id)};
  if (target.account_code) return AccountCodeTarget{std::move(*target.account_code)};
  return std::unexpected(core::fields_error());
}

core::Result<CategoryRule> read_category_rule(const core::Json& value) {
  return as_nested_record<CategoryRule>(value);
}

core::Json category_rule_json(const CategoryRule& rule) {
  core::Json json = core::Json::object();
  json["id"] = rule.id;
  json["priority"] = rule.priority;
  json["match"] = core::rule_match_to_json(rule.match);
  json["target"] = rule_target_json(rule.target);
  if (rule.label) json["label"] = *rule.label;
  if (rule.tax_class) json["taxClass"] = core::tax_class_word(*rule.tax_class);
  return json;
}

core::Result<std::string> rule_match_text(const core::RuleMatch& match) {
  return compact_json_text(core::rule_match_to_json(match));
}

std::vector<core::BankRule> bank_rules_of(std::span<const CategoryRule> rules) {
  std::vector<core::BankRule> bank_rules;
  bank_rules.reserve(rules.size());
  for (const CategoryRule& rule : rules) {
    core::RuleMatch match = rule.match;
    // Statement lines are matched folded to lower case (see rule_application),
    // so a phrase typed in capitals still finds them.
    if (match.description_includes) {
      for (std::string& phrase : *match.description_includes) {
        phrase = core::to_unicode_lower(phrase);
      }
    }
    bank_rules.push_back({std::move(match), rule.priority});
  }
  return bank_rules;
}

core::Status check_rules_for_matching(std::span<const CategoryRule> rules) {
  const std::vector<core::BankRule> bank_rules = bank_rules_of(rules);
  TAVORO_TRY(core::match_bank_rules({}, bank_rules));
  return {};
}

}  // namespace tavoro::db
