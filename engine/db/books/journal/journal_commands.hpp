// The journal's methods: postEntry (a manual journal, transfer or opening
// balance), reverseEntry (the manual reversal), listEntries (the entries of a
// period, or with `limit` one page of them newest first and their number) and
// verifyChain (the hash chain's first break, if any).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/journal/entry_writer.hpp"

namespace tavoro::db {

// The methods of this file and their bodies.
BindingTable journal_bindings();

// postEntry's body inside a write the caller holds, for a run of postEntry
// calls in one write that share `facts` (see PostingFacts): each call is checked
// and refused exactly as postEntry would, and a refusal leaves the caller's
// write to undo.
core::Result<core::Json> post_entry_in_write(BooksContext& books, PostingFacts& facts,
                                             std::span<const core::Json> args);

}  // namespace tavoro::db
