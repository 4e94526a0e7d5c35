// How much a money account's statements hold: their lines added up without
// their signs, and the largest balance stated for the account (a statement's
// opening or closing balance, a reconciliation's statement balance). Every
// write that adds to either keeps lines + 2 x balance inside the safe range,
// so that no roll-forward of a reconciliation (a balance, the lines after it,
// and the difference to another balance) can leave the range.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct StatementVolume {
  core::Wide lines = 0;
  core::Wide largest_balance = 0;

  void add_line(core::Amount amount);
  void add_balance(core::Amount balance);
};

// The account's volume as stored; run inside the write that adds to it.
core::Result<StatementVolume> read_statement_volume(BooksContext& books,
                                                    std::string_view account_id);

// INVALID_AMOUNT "Amount must be a safe integer of minor units" when the
// volume leaves no room for every sum a reconciliation takes of it.
core::Status check_statement_volume(const StatementVolume& volume);

// Both: for a write whose new amounts are already stored.
core::Status check_stored_statement_volume(BooksContext& books, std::string_view account_id);

}  // namespace tavoro::db
