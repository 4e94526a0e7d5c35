// Deleting, restoring and learning rules.
#include "db/books/rules/rule_writes.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/books/rules/rule_runs.hpp"
#include "db/books/rules/save_rule.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditRuleDelete{"rule.delete", kAuditOpen};
const AuditAction kAuditRuleRestore{"rule.restore", kAuditOpen};
const AuditAction kAuditRuleLearn{"rule.learn", kAuditOpen};

core::Result<bool> rule_exists(BooksContext& books, std::string_view rule_id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM rules WHERE id=?", {std::string(rule_id)}));
  // SELECT 1 cannot yield NULL, so an empty value means that no row was found.
  return !std::holds_alternative<std::monostate>(found);
}

// The id of the account the target names, or none.
core::Result<std::optional<std::string>> target_account(BooksContext& books,
                                                        const RuleTarget& target) {
  SqlValue found;
  if (const auto* by_id = std::get_if<AccountIdTarget>(&target)) {
    found = TAVORO_TRY(
        query_scalar(books.connection, "SELECT id FROM accounts WHERE id=?", {by_id->account_id}));
  } else {
    // Relies on the target being one of the two kinds: std::get throws if it holds anything else.
    found = TAVORO_TRY(query_scalar(books.connection, "SELECT id FROM accounts WHERE code=?",
                                    {std::get<AccountCodeTarget>(target).account_code}));
  }
  const auto* id = std::get_if<std::string>(&found);
  if (id == nullptr) return std::nullopt;
  return *id;
}

// The id of the newest learnt rule with exactly this condition, if any.
core::Result<std::optional<std::string>> learnt_rule_with(BooksContext& books,
                                                          const std::string& match_text) {
  // The priority, not the id prefix, marks a rule as learnt here, so a rule with the same
  // condition at another priority is left alone. Conditions are compared as text: match_json has
  // to equal the output of rule_match_text byte for byte.
  const SqlValue found = TAVORO_TRY(query_scalar(
      books.connection,
      "SELECT id FROM rules WHERE match_json=? AND priority=? ORDER BY rowid DESC LIMIT 1",
      {match_text, core::kLearnedRulePriority}));
  const auto* id = std::get_if<std::string>(&found);
  if (id == nullptr) return std::nullopt;
  return *id;
}

core::Result<LearnRuleResult> store_learnt_rule(BooksContext& books, const Account& account,
                                                const LearntRule& learnt) {
  // Checked ahead of both paths, because the UPDATE below writes the label without going through
  // save_rule.
  TAVORO_TRY(check_text_limit(learnt.label, kMaxRuleLabelBytes));
  const std::string match_text = TAVORO_TRY(rule_match_text(learnt.match));
  const std::optional<std::string> earlier = TAVORO_TRY(learnt_rule_with(books, match_text));
  if (earlier) {
    // Changing the row in place keeps its id and its rowid. As list_rules breaks ties by rowid, a
    // rule learnt again keeps its place among equal priorities and does not move to the front.
    TAVORO_TRY(sql_execute(books.connection, "UPDATE rules SET account_id=?,label=? WHERE id=?",
                           {account.id, learnt.label, *earlier}));
    return LearnRuleResult{*earlier, true};
  }
  const std::string fresh_id = TAVORO_TRY(new_id(books));
  // The prefix is what restore_rules looks at to skip learnt rules, so a new id "abc" is stored as
  // "user.abc".
  const std::string id = std::string(kLearntRulePrefix) + fresh_id;
  const CategoryRule rule{id,           static_cast<std::int32_t>(core::kLearnedRulePriority),
                          learnt.match, AccountIdTarget{account.id},
                          learnt.label, std::nullopt};
  TAVORO_TRY(save_rule(books, rule, account.id));
  return LearnRuleResult{id, false};
}

}  // namespace

// The rule has to be gone before the re-run, or it would still take part. An id that names no rule
// still leads to a re-run and an audit entry. On an error, the writes already made are left to the
// caller's transaction.
core::Status delete_rule(BooksContext& books, std::string_view rule_id) {
  TAVORO_TRY(sql_execute(books.connection, "DELETE FROM rules WHERE id=?", {std::string(rule_id)}));
  TAVORO_TRY(apply_bank_rules_all(books));
  return write_audit_log(books, kAuditRuleDelete, {{"ruleId", std::string(rule_id)}});
}

core::Result<std::int64_t> restore_rules(BooksContext& books, std::span<const CategoryRule> rules) {
  std::vector<std::string> restored;
  for (const CategoryRule& rule : rules) {
    if (rule.id.starts_with(kLearntRulePrefix)) continue;
    // Asked anew for each rule, so a second entry with the same id is skipped once the first is
    // stored.
    const bool exists = TAVORO_TRY(rule_exists(books, rule.id));
    if (exists) continue;
    // A target may name its account by id or by code; the id found here is what save_rule
    // receives.
    const std::optional<std::string> account_id = TAVORO_TRY(target_account(books, rule.target));
    if (!account_id) continue;
    TAVORO_TRY(save_rule(books, rule, *account_id));
    restored.push_back(rule.id);
  }
  if (restored.empty()) return 0;
  // One run after the loop, so the restored rules compete by priority together and the lines are
  // walked once.
  TAVORO_TRY(apply_bank_rules_all(books));
  TAVORO_TRY(write_audit_log(books, kAuditRuleRestore, {{"ruleIds", restored}}));
  return static_cast<std::int64_t>(restored.size());
}

core::Result<LearnRuleResult> learn_rule(BooksContext& books, const StoredStatementLine& line,
                                         const Account& account, const LearntRule& learnt) {
  const LearnRuleResult result = TAVORO_TRY(store_learnt_rule(books, account, learnt));
  // The line is marked 'user' before the re-run, whose selection then passes it over; otherwise a
  // rule of higher priority could suggest another account for it. A line that is no longer new
  // keeps its suggestion columns as they are.
  if (line.status == StatementLineStatus::New) {
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE statement_lines SET suggested_account_id=?,suggestion_source='user' WHERE id=?",
        {account.id, line.id}));
  }
  // The key only narrows which lines are looked at; the full rule list still decides each
  // suggestion. A key with a non-ASCII character, or a blank one, re-runs all waiting lines.
  TAVORO_TRY(apply_bank_rules(books, WaitingLinesWithWords{learnt.key}));
  TAVORO_TRY(write_audit_log(books, kAuditRuleLearn,
                             {{"ruleId", result.rule_id},
                              {"key", learnt.key},
                              {"accountId", account.id},
                              {"updated", result.updated}}));
  return result;
}

}  // namespace tavoro::db
