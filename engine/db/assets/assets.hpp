// The fixed-asset register and the budgets as other parts of the engine see
// them: which journal entries the register posted, whether an entry carrying
// asset events may be reversed, and what the budgets say of a purchase. Until
// the register lands it has posted none; until budgets land no budget has a
// note on a purchase.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// A statement of one column that selects the id of every journal entry the
// asset register posted (acquisitions, depreciation, disposals), for a reader
// to use as a subquery; empty while the register has posted none.
std::string_view asset_entries_sql();

// Before a document reverses its entry, inside the caller's write: an asset
// with events on the entry that moved again later (a live event dated after
// it: "Undo later asset movements first"; one posted after it in the journal:
// "Undo later asset movements before replacing this bill") holds the reversal
// back; otherwise the asset register joins the write's claim. Nothing while the
// register has posted no entry.
core::Status check_entry_assets_reversible(BooksContext& books, std::string_view entry_id);

}  // namespace tavoro::db
