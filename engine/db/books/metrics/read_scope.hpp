// Amounts as the assistant reads them, in the book's currency; the scope block
// and the money record are the assistant's read scope.
#pragma once

#include "core/error.hpp"
#include "core/money_text.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

// How amounts are written for the assistant: the company's currency code before
// the grouped amount ("No company" without a record).
core::Result<core::CurrencyStyle> ai_money_style(BooksContext& books);

}  // namespace tavoro::db
