// Amounts as the assistant reads them (`ReadMoney`), written in the company's
// currency; the scope block beside them is the assistant's own read scope.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "db/ai/read_queries.hpp"
#include "db/ai/read_scope.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/read_period.hpp"

namespace tavoro::db {

// How amounts are written for the assistant: the company's currency code before
// the grouped amount ("No company" without a record).
core::Result<core::CurrencyStyle> ai_money_style(BooksContext& books);

// {value_minor, display}; an amount outside the safe range is INVALID_AMOUNT.
core::Result<core::Json> write_read_money(const core::CurrencyStyle& style, core::Amount amount);

}  // namespace tavoro::db
