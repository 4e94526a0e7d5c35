// The rule row and its chained event, written together.
#include "db/books/rules/save_rule.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/device_events.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"

namespace tavoro::db {

SqlValue tax_class_value(const std::optional<core::TaxClass>& tax_class) {
  // An empty class is bound as monostate, the value the row readers take for a NULL column.
  if (!tax_class) return std::monostate{};
  return std::string(core::tax_class_word(*tax_class));
}

core::Status save_rule(BooksContext& books, const CategoryRule& rule, std::string_view account_id) {
  // The label and the match text are both settled before the insert, so a rule refused by either
  // has written nothing.
  if (rule.label) TAVORO_TRY(check_text_limit(*rule.label, kMaxRuleLabelBytes));
  const std::string match_text = TAVORO_TRY(rule_match_text(rule.match));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO rules(id,priority,match_json,account_id,label,tax_class) "
                         "VALUES(?,?,?,?,?,?)",
                         {rule.id, std::int64_t{rule.priority}, match_text, std::string(account_id),
                          sql_optional_text(rule.label), tax_class_value(rule.tax_class)}));
  // The rule may name its target by account code while the row holds only an id, so the event
  // carries both: the rule as given and the id it was stored under.
  const core::Json detail = {{"rule", category_rule_json(rule)},
                             {"accountId", std::string(account_id)}};
  // The event comes after the row. If appending it fails, the row is already inserted, and the
  // caller's transaction has to roll it back.
  return append_recon_event(books, "rule.save", detail);
}

}  // namespace tavoro::db
