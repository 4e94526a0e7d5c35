// Matching the selected lines once, then writing each line's new suggestion.
#include "db/books/rules/rule_application.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/bank_rules.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/store.hpp"
#include "db/books/rules/rule_account.hpp"
#include "db/books/rules/save_rule.hpp"

namespace tavoro::db {
namespace {

// Banks and M-PESA write descriptions in capitals while rule phrases are kept
// in lower case, so lines are matched folded to lower case.
std::vector<core::RuleLine> rule_lines_of(std::span<const StoredStatementLine> lines) {
  std::vector<core::RuleLine> rule_lines;
  rule_lines.reserve(lines.size());
  for (const StoredStatementLine& line : lines) {
    // A missing counterparty stays missing instead of becoming an empty text.
    std::optional<std::string> counterparty;
    if (line.counterparty) counterparty = core::to_unicode_lower(*line.counterparty);
    rule_lines.push_back({core::to_unicode_lower(line.description), std::move(counterparty),
                          line.importer, line.amount});
  }
  return rule_lines;
}

bool suggested_by_rule(const StoredStatementLine& line) {
  return line.suggestion_source == SuggestionSource::Rule;
}

// True when the line changed. The rule's VAT goes with its account.
core::Result<bool> suggest(BooksContext& books, const StoredStatementLine& line,
                           const std::optional<std::string>& account_id,
                           const std::optional<core::TaxClass>& tax_class) {
  if (account_id) {
    // The source, the account and the tax class must all agree for a line to count as unchanged.
    // An assistant's suggestion of the same account is therefore rewritten as the rule's, and so
    // is a rule's suggestion whose tax class alone differs.
    if (suggested_by_rule(line) && line.suggested_account_id == account_id &&
        line.suggested_tax_class == tax_class) {
      return false;
    }
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE statement_lines SET suggested_account_id=?,suggestion_source="
                           "'rule',suggested_tax_class=? WHERE id=?",
                           {*account_id, tax_class_value(tax_class), line.id}));
    return true;
  }
  // Without an account, a suggestion from another source is left alone; just the rule's own is
  // cleared.
  if (!suggested_by_rule(line)) return false;
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE statement_lines SET suggested_account_id=NULL,suggestion_source="
                         "NULL,suggested_tax_class=NULL WHERE id=?",
                         {line.id}));
  return true;
}

}  // namespace

core::Result<std::int64_t> apply_rules_to_lines(BooksContext& books,
                                                std::span<const StoredStatementLine> lines,
                                                std::span<const CategoryRule> rules) {
  if (lines.empty()) return 0;
  const std::vector<core::RuleLine> rule_lines = rule_lines_of(lines);
  const std::vector<core::BankRule> bank_rules = bank_rules_of(rules);
  // matches[i] belongs to lines[i] and holds an index into rules, so the lines and the rules must
  // keep their order through both conversions above.
  const std::vector<std::optional<std::size_t>> matches =
      TAVORO_TRY(core::match_bank_rules(rule_lines, bank_rules));

  // Declared outside the loop so that later tax payments reuse the amounts owed.
  KraTaxPick pick;
  std::int64_t changed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::string> account_id;
    std::optional<core::TaxClass> tax_class;
    // A line without a match keeps both values empty, which makes suggest clear an earlier rule
    // suggestion. A matched rule whose target is an account code ends the same way: account_id
    // stays empty and the tax class is then not looked at.
    if (const std::optional<std::size_t> rule = matches[i]) {
      account_id = TAVORO_TRY(journal_role_accounts_ke(books, rules[*rule], lines[i].amount, pick));
      tax_class = rules[*rule].tax_class;
    }
    // A failure here returns at once, after earlier lines may have been updated; undoing those is
    // left to the caller's transaction.
    const bool suggested = TAVORO_TRY(suggest(books, lines[i], account_id, tax_class));
    if (suggested) ++changed;
  }
  return changed;
}

}  // namespace tavoro::db
