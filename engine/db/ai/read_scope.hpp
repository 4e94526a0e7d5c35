// What every assistant read tells beside its data: the scope block (what
// period and filters it covered, how much of it came back, from which revision
// of the book and when) and amounts as the assistant reads them (`ReadMoney`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/money_text.hpp"
#include "db/ai/read_period.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The filter sentences of a list query, in their fixed order.
std::vector<std::string> read_filter_sentences(const ListQuery& filter);

// The scope of a read: the filter sentences, truncation against the counts, the
// book's revision (highest sync clock stamp, else "0") and the host clock.
core::Result<ReadScope> describe_read_filters(BooksContext& books, const ResolvedReadPeriod& period,
                                              const ListQuery& filter, std::uint64_t returned,
                                              std::uint64_t total, std::string_view visibility,
                                              std::string_view definition);

// {value_minor, display}; an amount outside the safe range is INVALID_AMOUNT.
core::Result<core::Json> write_read_money(const core::CurrencyStyle& style, core::Amount amount);

}  // namespace tavoro::db
