// Moving a recorded money transaction to another category after the fact. The
// entry itself never changes: it is reversed and a replacement posted on the new
// category, and what hung on the old entry (statement lines, attachments) moves
// to the replacement.
#pragma once

#include <string>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct RecategorizeInput {
  std::string entry_id;
  std::string new_account_id;

  bool operator==(const RecategorizeInput&) const = default;
};

constexpr auto record_fields(core::RecordTag<RecategorizeInput>) {
  using R = RecategorizeInput;
  return core::list_fields(core::member<&R::entry_id, core::as_identifier>("entryId"),
                           core::member<&R::new_account_id, core::as_identifier>("newAccountId"));
}

// The guards (ownership, shape, lock, money side, new category, VAT side), then
// the rewrite in one write; the replacing entry.
core::Result<core::SealedEntry> recategorize(BooksContext& books, const RecategorizeInput& input);

}  // namespace tavoro::db
