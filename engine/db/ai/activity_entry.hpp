// One row of what the assistant did: a change as its proposer's record reads
// it, who proposed it, the attribution its apply was recorded under, and its
// receipt's id once it has one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct AiActivityEntry {
  changes::AiChangeRecord change;
  std::string user_id;
  // The `attribution` of the user's latest ai.change.apply audit event for
  // the change, when it is a text.
  std::optional<std::string> attribution;
};

core::Result<AiActivityEntry> load_ai_activity_entry(BooksContext& books,
                                                     std::string_view change_id,
                                                     std::string_view user_id);

// {attribution, change, receiptId, userId}; receiptId is the change's id when
// it has a receipt, else null.
core::Json ai_activity_entry_json(const AiActivityEntry& entry);

}  // namespace tavoro::db
