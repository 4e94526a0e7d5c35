// What an undo would leave below zero: stock of an item at a location, or a
// money account. The undo runs whatever happened since its change (the stock
// it brought in sold, the money it recorded spent), so its preview says so
// before the person taps; one check after the trial run covers every kind of
// reversal, whatever steps took the stock or the money back.
#pragma once

#include <cstdint>
#include <string>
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

// One warning for each place the steps since `marks` took below zero, in the
// order: stock by item and location, then money accounts by code.
core::Result<std::vector<std::string>> below_zero_warnings(BooksContext& books,
                                                           const LedgerMarks& marks);

}  // namespace tavoro::db
