// Reading and writing categorisation rules as JSON.
#include "db/books/rules/category_rule.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_record.hpp"
#include "db/base/store.hpp"
#include "db/books/rules/nested_record.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 6> kRuleMatchMembers = {
    "descriptionIncludes", "descriptionRegex", "direction",
    "minAbsAmount",        "maxAbsAmount",     "sources"};

// The condition's members that the reader knows, as an object.
std::optional<core::Json> known_match_members(const core::Json& value) {
  core::Json known = core::Json::object();
  if (value.is_array()) {
    if (value.size() > kRuleMatchMembers.size()) return std::nullopt;
    for (std::size_t i = 0; i < value.size(); ++i)
      known[std::string(kRuleMatchMembers[i])] = value[i];
    return known;
  }
  if (!value.is_object()) return std::nullopt;
  for (const std::string_view name : kRuleMatchMembers) {
    const std::string key(name);
    if (const auto member = value.find(key); member != value.end()) known[key] = *member;
  }
  return known;
}

// The target member's text, or none when the object lacks it; a member that is
// not text fails rather than falling back to the other kind of target.
core::Result<std::optional<std::string>> target_text(const core::Json& object,
                                                     std::string_view name) {
  const auto member = object.find(std::string(name));
  if (member == object.end()) return std::nullopt;
  if (!member->is_string()) return std::unexpected(core::fields_error());
  return member->get_ref<const std::string&>();
}

core::Json rule_target_json(const RuleTarget& target) {
  if (const auto* by_id = std::get_if<AccountIdTarget>(&target)) {
    return core::Json{{"accountId", by_id->account_id}};
  }
  return core::Json{{"accountCode", std::get<AccountCodeTarget>(target).account_code}};
}

}  // namespace

constexpr auto record_fields(RecordTag<CategoryRule>) {
  using R = CategoryRule;
  return fields(
      member<&R::id, as_identifier>("id"), member<&R::priority, as_int<std::int32_t>>("priority"),
      member<&R::match, read_rule_match>("match"), member<&R::target, read_rule_target>("target"),
      member<&R::label, as_text>("label"));
}

core::Result<core::RuleMatch> read_rule_match(const core::Json& value) {
  const std::optional<core::Json> known = known_match_members(value);
  if (!known) return std::unexpected(core::fields_error());
  core::Result<core::RuleMatch> match = core::rule_match_from_json(*known);
  if (!match) return std::unexpected(core::fields_error());
  return std::move(*match);
}

core::Result<RuleTarget> read_rule_target(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  std::optional<std::string> id = TAVORO_TRY(target_text(value, "accountId"));
  if (id) return AccountIdTarget{std::move(*id)};
  std::optional<std::string> code = TAVORO_TRY(target_text(value, "accountCode"));
  if (code) return AccountCodeTarget{std::move(*code)};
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
