// Reading the rule commands' arguments, their checks before the write, and the
// one write transaction each runs.
#include "db/books/rules/rule_commands.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/bank_rules.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/rules/category_rule.hpp"
#include "db/books/rules/rule_list.hpp"
#include "db/books/rules/rule_runs.hpp"
#include "db/books/rules/rule_writes.hpp"
#include "db/books/rules/save_rule.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {
namespace {

inline constexpr std::string_view kTooManyRules = "Too many rules";
inline constexpr std::string_view kInvalidPattern = "Invalid pattern";
inline constexpr std::string_view kSameAsMoneyAccount =
    "Choose a category different from the money account";
inline constexpr std::string_view kReceivablesRule =
    "Use invoice matching for receivables, rather than a rule";
inline constexpr std::string_view kNoWordsToLearn =
    "This transaction has no words to learn a rule from";
// Upper bounds on the words in a learnt phrase. A counterparty may give more, since its stop words
// are kept, while a description is cut to fewer words after its stop words are skipped.
inline constexpr std::size_t kCounterpartyKeyWords = 6;
inline constexpr std::size_t kDescriptionKeyWords = 3;

// What addRule reads from its argument. The id is absent because the command draws a new one
// itself.
struct AddRuleInput {
  std::int32_t priority = 0;
  core::RuleMatch match;
  std::string account_id;
  std::optional<std::string> label;
  std::optional<core::TaxClass> tax_class;
};

// The enumerators and kLearnScopeWords must stay in the same order, since as_word is given nothing
// else to pair them by.
enum class LearnScope { Counterparty, Description };
inline constexpr std::array<std::string_view, 2> kLearnScopeWords = {"counterparty", "description"};

struct LearnRuleInput {
  std::string line_id;
  std::string account_id;
  std::optional<LearnScope> scope;  // counterparty when absent
};

// Stands in the namespace of AddRuleInput so that an unqualified call with the tag, such as
// as_nested_record makes, finds it by argument-dependent lookup.
constexpr auto record_fields(core::RecordTag<AddRuleInput>) {
  using R = AddRuleInput;
  // Unknown members are ignored inside match but refused beside it. A priority outside 32 bits is
  // refused too: 4294967296 does not wrap round to 0.
  return core::fields(
      core::member<&R::priority, core::as_int<std::int32_t>>("priority"),
      core::member<&R::match, read_rule_match>("match"),
      core::member<&R::account_id, core::as_identifier>("accountId"),
      core::member<&R::label, core::as_text>("label"),
      core::member<&R::tax_class, core::as_word<core::TaxClass, core::kTaxClassWords>>("taxClass"));
}

constexpr auto record_fields(core::RecordTag<LearnRuleInput>) {
  using R = LearnRuleInput;
  return core::fields(
      core::member<&R::line_id, core::as_identifier>("lineId"),
      core::member<&R::account_id, core::as_identifier>("accountId"),
      core::member<&R::scope, core::as_word<LearnScope, kLearnScopeWords>>("scope"));
}

// A pattern the matcher would quietly never match is refused while the user
// is still there to change it.
core::Status check_pattern_usable(const core::RuleMatch& match) {
  // An absent or empty expression passes untested.
  if (!match.description_regex || match.description_regex->empty()) return {};
  if (core::rule_pattern_usable(*match.description_regex)) return {};
  return std::unexpected(core::invalid_input(kInvalidPattern));
}

// The phrase a learnt rule rests on: the counterparty's words where the scope
// allows and they give one, else the description's distinctive words.
core::Result<std::string> learnt_key(const StoredStatementLine& line, LearnScope scope) {
  // A counterparty that yields no phrase, such as one of blanks, falls through to the description
  // instead of failing.
  if (scope == LearnScope::Counterparty && line.counterparty) {
    const std::optional<std::string> key = TAVORO_TRY(
        core::derive_rule_phrase(*line.counterparty, kCounterpartyKeyWords, core::StopWords::Keep));
    if (key) return *key;
  }
  // Skipping stop words turns "payment to Tuskys Supermarket 12" into "Tuskys Supermarket". When
  // this gives nothing either, the rule is refused, as there is no phrase left to match on.
  const std::optional<std::string> key = TAVORO_TRY(
      core::derive_rule_phrase(line.description, kDescriptionKeyWords, core::StopWords::Skip));
  if (!key) return std::unexpected(core::invalid_input(kNoWordsToLearn));
  return *key;
}

// Builds the rule's content without storing it; learn_rule does the writing once the match has
// passed its check.
core::Result<LearntRule> learnt_rule_for(const StoredStatementLine& line, const Account& account,
                                         LearnScope scope) {
  LearntRule learnt;
  learnt.key = TAVORO_TRY(learnt_key(line, scope));
  learnt.match.description_includes = std::vector<std::string>{learnt.key};
  // An amount of 0 counts as money out, since the test is for more than zero.
  learnt.match.direction = line.amount > 0 ? core::RuleDirection::In : core::RuleDirection::Out;
  learnt.label = "\"" + learnt.key + "\" \u2192 " + account.name;
  return learnt;
}

core::Json learn_result_json(const LearnRuleResult& result) {
  return core::Json{{"ruleId", result.rule_id}, {"updated", result.updated}};
}

}  // namespace

static core::Result<core::Json> list_rules_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json>) {
  // One stored rule that cannot be read fails the whole reply; it is not left out of the list.
  const std::vector<CategoryRule> rules = TAVORO_TRY(list_rules(books));
  core::Json reply = core::Json::array();
  for (const CategoryRule& rule : rules) reply.push_back(category_rule_json(rule));
  return reply;
}

static core::Result<core::Json> add_rule_command(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  // The argument is read before the transaction starts, so malformed input opens none.
  const AddRuleInput input =
      TAVORO_TRY(core::read_checked_record<AddRuleInput>(argument_at(args, 0)));
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Looked up inside the transaction, so the account found active here is the one the rule is
    // saved with. An unknown or archived account ends the body before an id is drawn.
    const Account account = TAVORO_TRY(get_active_account(inner, input.account_id));
    const std::string id = TAVORO_TRY(new_id(inner));
    const CategoryRule rule{.id = id,
                            .priority = input.priority,
                            .match = input.match,
                            .target = AccountIdTarget{account.id},
                            .label = input.label,
                            .tax_class = input.tax_class};
    // Both checks come before save_rule, so a refused rule is not stored. The matcher's limits are
    // tested first, and then whether the expression can be used.
    TAVORO_TRY(check_rules_for_matching(std::span(&rule, 1)));
    TAVORO_TRY(check_pattern_usable(rule.match));
    return save_rule(inner, rule, account.id);
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

static core::Result<core::Json> delete_rule_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  // An argument that is not an id, such as the number 5, is refused here, before the write.
  const std::string rule_id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const WriteBody body = [&](BooksContext& inner) { return delete_rule(inner, rule_id); };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(nullptr);
}

static core::Result<core::Json> restore_rules_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  // The list is read as a whole: one malformed rule refuses them all.
  const std::vector<CategoryRule> rules =
      TAVORO_TRY(core::read_checked_value<core::as_list<read_category_rule>>(argument_at(args, 0)));
  // 10,000 rules pass and 10,001 are refused, before their matches are checked and before a
  // transaction is opened.
  if (rules.size() > core::kMaxBankRules) {
    return std::unexpected(core::invalid_input(kTooManyRules));
  }
  TAVORO_TRY(check_rules_for_matching(rules));
  // A write body returns just a status, so the count leaves it through this captured variable.
  std::int64_t restored = 0;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    restored = TAVORO_TRY(restore_rules(inner, rules));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return core::Json(restored);
}

static core::Result<core::Json> learn_rule_command(BooksContext& books, std::string_view,
                                                   std::span<const core::Json> args) {
  const LearnRuleInput input =
      TAVORO_TRY(core::read_checked_record<LearnRuleInput>(argument_at(args, 0)));
  // Filled inside the body through the capture and read after the transaction has succeeded; a
  // failure returns before the reply is built.
  LearnRuleResult result;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The line's status is not tested here, so a posted line can still teach a rule.
    const StoredStatementLine line = TAVORO_TRY(get_statement_line(inner, input.line_id));
    const Account account = TAVORO_TRY(get_active_account(inner, input.account_id));
    // A line already moves money in or out of its money account; suggesting that same account
    // would set the account against itself.
    if (account.id == line.money_account_id) {
      return std::unexpected(core::invalid_input(kSameAsMoneyAccount));
    }
    if (account.role == core::AccountRole::Receivables) {
      return std::unexpected(core::invalid_input(kReceivablesRule));
    }
    const LearntRule learnt =
        TAVORO_TRY(learnt_rule_for(line, account, input.scope.value_or(LearnScope::Counterparty)));
    // A phrase too long for the matcher would make every later run of the rules fail.
    const CategoryRule probe{{},           0,           learnt.match, AccountIdTarget{account.id},
                             std::nullopt, std::nullopt};
    // The probe is checked and then dropped; learn_rule receives learnt itself. The check has to
    // precede that call, since learn_rule is what stores the rule.
    TAVORO_TRY(check_rules_for_matching(std::span(&probe, 1)));
    result = TAVORO_TRY(learn_rule(inner, line, account, learnt));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return learn_result_json(result);
}

static core::Result<core::Json> apply_rules_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json>) {
  const std::int64_t changed = TAVORO_TRY(apply_bank_rules_all(books));
  return core::Json(changed);
}

// The array is static, so a table that refers to it stays valid after the return.
BindingTable rule_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"addRule", add_rule_command},           {"deleteRule", delete_rule_command},
      {"restoreRules", restore_rules_command}, {"learnRule", learn_rule_command},
      {"applyRules", apply_rules_command},     {"listRules", list_rules_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
