/*
 * Turns the host clock's time into a date in the time zone of the assistant's book context.
 */
#include "db/ai/plan/planner_today.hpp"

#include <nlohmann/json.hpp>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/ai/book_context.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {

core::Result<std::string> plan_book_today(PlannerContext& context) {
  const core::Json book = TAVORO_TRY(ai_book_context(context.books, context.calls.call));
  const auto zone = book.find("timeZone");
  // Without a text zone the planning fails; no fallback zone is used that could shift the date.
  if (zone == book.end() || !zone->is_string()) return std::unexpected(core::storage_error());
  const std::string now = TAVORO_TRY(clock_now_text(context.books));
  return core::books_today(now, zone->get<std::string>());
}

}  // namespace tavoro::db
