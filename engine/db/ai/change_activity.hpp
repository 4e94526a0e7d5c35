// What the assistant has proposed and done in the books, newest first, a page
// at a time: the person's own changes, or everyone's for a member who manages
// the team. Each row carries the whole change, whose it is, the attribution its
// apply was recorded under, and whether it has a receipt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "changes/proposal_records.hpp"
#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::uint16_t kActivityPageDefault = 50;
inline constexpr std::uint16_t kActivityPageMax = 200;
inline constexpr std::string_view kActivityPageSize = "Choose a page size from 1 to 200.";

// Where the previous page ended: its last change's creation time and id. Also
// given as [createdAt, id].
struct AiActivityCursor {
  std::string created_at;
  std::string id;

  bool operator==(const AiActivityCursor&) const = default;
};

struct AiActivityQuery {
  std::optional<AiActivityCursor> before;
  std::optional<std::uint16_t> limit;
};

struct AiTeamActivityQuery {
  std::optional<AiActivityCursor> before;
  std::optional<std::uint16_t> limit;
  std::optional<std::string> user_id;
};

constexpr auto record_fields(core::RecordTag<AiActivityCursor>) {
  using R = AiActivityCursor;
  return core::list_fields(core::member<&R::created_at, core::as_text>("createdAt"),
                           core::member<&R::id, core::as_text>("id"));
}

constexpr auto record_fields(core::RecordTag<AiActivityQuery>) {
  using R = AiActivityQuery;
  return core::fields(core::member<&R::before, core::as_record<AiActivityCursor>>("before"),
                      core::member<&R::limit, core::as_int<std::uint16_t>>("limit"));
}

constexpr auto record_fields(core::RecordTag<AiTeamActivityQuery>) {
  using R = AiTeamActivityQuery;
  return core::fields(core::member<&R::before, core::as_record<AiActivityCursor>>("before"),
                      core::member<&R::limit, core::as_int<std::uint16_t>>("limit"),
                      core::member<&R::user_id, core::as_text>("userId"));
}

struct AiActivityEntry {
  changes::AiChangeRecord change;  // as its own user reads it
  std::string user_id;
  std::optional<std::string> attribution;  // recorded with the change's apply
  std::optional<std::string> receipt_id;   // the change's id once it has a receipt
};

struct AiActivityPage {
  std::vector<AiActivityEntry> rows;
  std::optional<AiActivityCursor> next;  // none on the last page
};

// One row for change `change_id` of user `user_id`. Another user's change
// reads with autoAllowed false; the first error of the reads is returned.
core::Result<AiActivityEntry> ai_activity_entry(BooksContext& books, std::string_view change_id,
                                                std::string_view user_id);

// Up to `limit` (50 when absent; 1 to 200, else INVALID_INPUT "Choose a page
// size from 1 to 200.") changes older than the cursor, of `user` or of every
// user, newest first and by id descending within one instant. A cursor's time
// over 64 bytes or its id over 256, either blank, is INVALID_INPUT.
core::Result<AiActivityPage> ai_activity_page(BooksContext& books,
                                              const std::optional<std::string>& user,
                                              const std::optional<AiActivityCursor>& before,
                                              std::optional<std::uint16_t> limit);

// {change, userId, attribution, receiptId}.
core::Json activity_entry_value(const AiActivityEntry& entry);
// {rows, next}.
core::Json activity_page_value(const AiActivityPage& page);

// The body of aiActivity: the acting person's own changes.
core::Result<core::Json> ai_activity_method(BooksContext& books, std::span<const core::Json> args);

// The body of aiTeamActivity: "team.manage" first, then everyone's changes (or
// one user's) with the users who have changes and their names.
core::Result<core::Json> ai_team_activity_method(BooksContext& books,
                                                 std::span<const core::Json> args);

}  // namespace tavoro::db
