// What the budget files share beside the public header: the status words, one
// line read from JSON, and the store of a version with its audit event.
#pragma once

#include <array>
#include <string_view>

#include "core/account_type.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/budgets/budgets.hpp"

namespace tavoro::db {

inline constexpr std::array<std::string_view, 2> kBudgetStatusWords{"draft", "approved"};

std::string_view budget_status_word(BudgetStatus status);

// accountId, month, branch (absent or null: none) and amount; unknown keys
// refused (INVALID_INPUT with the standard fields sentence).
core::Result<BudgetLine> read_budget_line(const core::Json& value);
core::Json budget_line_json(const BudgetLine& line);

// Upserts the row, then the audit event budgets.save {id, version, status,
// note}; inside the caller's write.
core::Status store_budget(BooksContext& books, const Budget& budget);

}  // namespace tavoro::db
