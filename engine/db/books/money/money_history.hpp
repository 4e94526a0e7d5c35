// Money history: one row per journal line on a money account (cash, bank,
// mobile money), newest first, with what stood on the other side of its entry,
// the statement line it was matched to and whether it may still be undone.
// Entries that were reversed drop out together with their reversals.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/entry_source.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/query_records.hpp"
#include "db/base/store.hpp"
#include "db/books/money/dimension_report.hpp"

namespace tavoro::db {

inline constexpr std::uint32_t kMaxMoneyHistoryPage = 500;

struct MoneyHistoryRow {
  core::Dims dims;
  std::string entry_id;
  std::string date;
  std::string memo;         // the line's, else the entry's
  core::Amount amount = 0;  // money in positive
  std::string money_account_id;
  std::vector<std::string> other_account_ids;
  core::EntrySource source = core::EntrySource::Manual;
  std::optional<std::string> statement_line_id;
  bool reversible = false;

  bool operator==(const MoneyHistoryRow&) const = default;
};

struct MoneyHistory {
  std::vector<MoneyHistoryRow> rows;
  std::int64_t total = 0;  // lines matching the filters, every page
};

// One page of money lines under the query, the dimension filter and, for one
// column of a split, that column's value. A limit above 500 is INVALID_INPUT
// "limit must be a whole number from 0 to 500"; a search text of more than
// 4,096 bytes "This text is too long. Shorten it and try again.".
core::Result<MoneyHistory> search_entries(BooksContext& books, const MoneyHistoryQuery& query,
                                          const DimensionFilter& filter,
                                          const std::optional<SplitColumn>& split = std::nullopt);

// One result row of search_entries as a MoneyHistoryRow; reads the entry's
// other accounts. A row undoes only through its invoice when an invoice or an
// invoice payment posted it, and not at all on or before the lock date.
core::Result<MoneyHistoryRow> read_money_history_row(BooksContext& books, const RowMap& row,
                                                     const std::optional<std::string>& lock_date);

// {rows, total}.
core::Json serialize_money_history(const MoneyHistory& history);

// The methods of this file and their bodies.
BindingTable money_history_bindings();

}  // namespace tavoro::db
