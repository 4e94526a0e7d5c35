// What an undo would leave below zero: stock of an item at a location, or a
// money account. The undo runs whatever happened since its change (the stock
// it brought in sold, the money it recorded spent), so its preview says so
// before the person taps; one check after the trial run covers every kind of
// reversal, whatever steps took the stock or the money back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Where the journal and the stock ledger stood before the trial's steps.
struct LedgerMarks {
  std::int64_t entry_seq = 0;
  std::int64_t move_seq = 0;
};

core::Result<LedgerMarks> ledger_marks(BooksContext& books);

// The lines of the entries posted since the mark, as `e` and `l`, its one
// parameter the mark's entry_seq. The entries are found by their sequence and
// then their lines by entry, so the read costs what the trial posted however
// long the journal is: joined the other way round, a read grouped by account
// is planned as a walk of every line in account order.
inline constexpr std::string_view kLinesSinceMark =
    " FROM entries e CROSS JOIN entry_lines l ON l.entry_id=e.id WHERE e.seq>?";

// One warning for each place the steps since `marks` took below zero, in the
// order: stock by item and location, then money accounts by code.
core::Result<std::vector<std::string>> below_zero_warnings(BooksContext& books,
                                                           const LedgerMarks& marks);

}  // namespace tavoro::db
