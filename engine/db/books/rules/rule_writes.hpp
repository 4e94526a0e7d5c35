// The writes of the rules table besides adding one rule: deleting a rule,
// bringing back a country pack's default rules, and learning a rule from a line
// the user categorised. Each re-runs the rules in the same write, so waiting
// lines always show what the remaining rules suggest.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/bank_rules.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/rules/category_rule.hpp"
#include "db/books/rules/statement_line.hpp"

namespace tavoro::db {

inline constexpr std::string_view kLearntRulePrefix = "user.";

// Runs inside the caller's write transaction. An id that names no rule deletes
// nothing and is no error. Audit event "rule.delete".
core::Status delete_rule(BooksContext& books, std::string_view rule_id);

// Runs inside the caller's write transaction. Skips learnt rules, rules already
// present and rules whose target finds no account; stores the others. With any
// stored: the rules re-run and the audit event "rule.restore". The number stored.
core::Result<std::int64_t> restore_rules(BooksContext& books, std::span<const CategoryRule> rules);

// A rule learnt from one line: the condition, the phrase it rests on and the
// label shown for it.
struct LearntRule {
  core::RuleMatch match;
  std::string key;
  std::string label;
};

struct LearnRuleResult {
  std::string rule_id;
  bool updated = false;  // an earlier learnt rule with the same condition was changed
};

// Runs inside the caller's write transaction: changes the newest learnt rule
// with the same condition or stores a new one; a line still waiting takes the
// account as the user's own suggestion; the rules re-run over the waiting lines
// holding every word of the key; audit event "rule.learn".
core::Result<LearnRuleResult> learn_rule(BooksContext& books, const StoredStatementLine& line,
                                         const Account& account, const LearntRule& learnt);

}  // namespace tavoro::db
