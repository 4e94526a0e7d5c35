// The assistant's change as every change method answers it: the stored row read
// back with its request, preview and status, whether it may apply without a
// tap, and its receipt as the reader may see it, with the fiscal follow-up of
// its documents as the books hold it now.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/plan_record.hpp"
#include "changes/proposal_records.hpp"
#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// Whether the acting reader may see the money a receipt shows: nobody signed
// in (the device owner), or a member holding "money.view".
bool ai_reader_sees_money(const BooksContext& books);

// The change `change_id` of user `user_id`; only the acting user's own change
// has its automatic apply decision taken. NOT_FOUND "Change not found." for no
// such row; STORAGE_ERROR for a row that no longer reads.
core::Result<changes::AiChangeRecord> load_ai_change_record(BooksContext& books,
                                                            std::string_view change_id,
                                                            std::string_view user_id);

// The acting user's change.
core::Result<changes::AiChangeRecord> ai_change_reply(BooksContext& books,
                                                      std::string_view change_id);

// The acting user's newest changes, newest first, at most `limit` of them.
core::Result<std::vector<changes::AiChangeRecord>> ai_change_list(BooksContext& books,
                                                                  std::uint16_t limit);

// Stores a new proposed change of the acting user and reads it back.
core::Result<changes::AiChangeRecord> insert_ai_change(BooksContext& books,
                                                       const changes::AiChangeSave& request,
                                                       const changes::Plan& plan,
                                                       std::span<const std::string> undo_of);

}  // namespace tavoro::db
