// The command bodies of the categorisation rules: listRules, addRule,
// deleteRule, restoreRules, learnRule and applyRules.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// No arguments. The rules in the order they are tried.
core::Result<core::Json> list_rules_command(BooksContext& books, std::string_view method,
                                            std::span<const core::Json> args);

// Argument 0: {priority, match, accountId, label?}. Stores the rule without
// running it over waiting lines; replies null.
core::Result<core::Json> add_rule_command(BooksContext& books, std::string_view method,
                                          std::span<const core::Json> args);

// Argument 0: the rule id. Replies null, also when no rule has the id.
core::Result<core::Json> delete_rule_command(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args);

// Argument 0: a list of at most 10,000 rules. Replies the number restored.
core::Result<core::Json> restore_rules_command(BooksContext& books, std::string_view method,
                                               std::span<const core::Json> args);

// Argument 0: {lineId, accountId, scope?}, scope counterparty (the default) or
// description. Replies {ruleId, updated}.
core::Result<core::Json> learn_rule_command(BooksContext& books, std::string_view method,
                                            std::span<const core::Json> args);

// No arguments. Replies the number of waiting lines whose suggestion changed.
core::Result<core::Json> apply_rules_command(BooksContext& books, std::string_view method,
                                             std::span<const core::Json> args);

}  // namespace tavoro::db
