// Reading the rules table back into rules.
#include "db/books/rules/rule_list.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// Stops at the first column that does not read, so a partly filled rule is never returned.
core::Result<CategoryRule> read_rule_row(const RowMap& row) {
  CategoryRule rule;
  rule.id = TAVORO_TRY(row_str(row, "id"));
  const std::int64_t priority = TAVORO_TRY(row_int(row, "priority"));
  // SQLite integers hold 64 bits, so the range is checked before the cast: without it a stored
  // 4294967297 would wrap to 1 and the rule would be tried in the wrong place.
  if (priority < std::numeric_limits<std::int32_t>::min() ||
      priority > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  rule.priority = static_cast<std::int32_t>(priority);
  const std::string_view match_json = TAVORO_TRY(row_str(row, "match_json"));
  const core::Json match = core::parse_json(match_json);
  core::Result<core::RuleMatch> read = read_rule_match(match);  // discarded reads as no object
  // Whatever read_rule_match reports is replaced by the storage error, since the bad condition
  // comes from the table and not from the caller.
  if (!read) return std::unexpected(core::storage_error());
  rule.match = std::move(*read);
  const std::string_view account_id = TAVORO_TRY(row_str(row, "account_id"));
  // Copied into the rule, which outlives the row the view points into.
  rule.target = AccountIdTarget{std::string(account_id)};
  rule.label = TAVORO_TRY(row_text(row, "label"));
  rule.tax_class =
      TAVORO_TRY(row_optional_word<core::TaxClass>(row, "tax_class", core::kTaxClassWords));
  return rule;
}

}  // namespace

core::Result<std::vector<CategoryRule>> list_rules(BooksContext& books) {
  std::vector<CategoryRule> rules;
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    CategoryRule rule = TAVORO_TRY(read_rule_row(row));
    rules.push_back(std::move(rule));
    return RowFlow::Continue;
  };
  // Rows are appended as they arrive, so the vector's order is the ORDER BY and callers need not
  // sort.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM rules ORDER BY priority DESC, rowid DESC", {}, add));
  return rules;
}

}  // namespace tavoro::db
