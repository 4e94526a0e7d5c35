// Storing one categorisation rule: the row and its "rule.save" event in this
// device's event chain. Company set-up and every rule write store rules here.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/rules/category_rule.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMaxRuleLabelBytes = 4'096;

// Runs inside the caller's write transaction. A label over 4,096 bytes is
// INVALID_INPUT "This text is too long. Shorten it and try again."; an id
// already used by a rule, or an account id that names no account, fails in the
// store (the account when the write's foreign keys are checked).
core::Status save_rule(BooksContext& books, const CategoryRule& rule, std::string_view account_id);

// A rule's VAT as its column holds it: the class's word, or null.
SqlValue tax_class_value(const std::optional<core::TaxClass>& tax_class);

}  // namespace tavoro::db
