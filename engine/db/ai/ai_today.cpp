/*
 * Gets the date in three steps that each can fail: the zone from the assistant's book context, the
 * instant from the books' clock, then the calendar date of that instant in that zone.
 */
#include "db/ai/ai_today.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/ai/book_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::string> ai_today(BooksContext& books, const AiEngineCall& call) {
  const core::Json context = TAVORO_TRY(ai_book_context(books, call));
  // A missing zone and one that is not text are refused alike, which also makes the get_ref below
  // valid.
  const auto zone = context.find("timeZone");
  if (zone == context.end() || !zone->is_string()) {
    return std::unexpected(core::missing_value("Provide timeZone."));
  }
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return core::books_today(now, zone->get_ref<const std::string&>());
}

}  // namespace tavoro::db
