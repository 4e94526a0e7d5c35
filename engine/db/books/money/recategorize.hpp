// Moving a recorded money transaction to another category after the fact. The
// entry itself never changes: it is reversed and a replacement posted on the new
// category, and what hung on the old entry (statement lines, attachments) moves
// to the replacement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/money.hpp"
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

// A match group released before the rewrite, as it is matched again: the
// statement allocations as they were, the book allocations moved to the
// replacement's lines, the group's own difference left for the match to work
// out anew.
struct RematchAllocation {
  std::optional<std::string> statement_line_id;
  std::optional<std::string> entry_id;
  std::optional<std::uint32_t> line_no;
  core::Amount amount = 0;
};

struct RematchGroup {
  std::vector<RematchAllocation> items;
  std::optional<std::string> adjustment_account_id;
  std::optional<std::string> note;
};

// Matching statement lines with journal lines belongs to the bank, above the
// books; whoever serves the method hands it in. A refusal of the group
// (INVALID_INPUT) leaves it unmatched and is reported; any other error fails
// the whole rewrite.
class GroupRematcher {
 public:
  // The new group's id.
  virtual core::Result<std::string> match_again(BooksContext& books,
                                                const RematchGroup& group) const = 0;

 protected:
  GroupRematcher() = default;
  GroupRematcher(const GroupRematcher&) = default;
  GroupRematcher& operator=(const GroupRematcher&) = default;
  ~GroupRematcher() = default;
};

// The guards (ownership, shape, lock, money side, new category, VAT side), then
// the rewrite in one write: the entry's match groups released, the entry
// reversed and replaced, the groups matched again on the replacement; the
// replacing entry.
core::Result<core::SealedEntry> recategorize(BooksContext& books, const RecategorizeInput& input,
                                             const GroupRematcher& rematcher);

}  // namespace tavoro::db
