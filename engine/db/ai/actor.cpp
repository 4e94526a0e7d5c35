/*
 * Takes the id from the session's actor, passing null when there is none, and checks its length
 * before returning it.
 */
#include "db/ai/actor.hpp"

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/text_within.hpp"

namespace tavoro::db {

core::Result<std::string> ai_actor_id(const BooksContext& books) {
  std::string id = core::ai_actor_id(books.session_actor ? &*books.session_actor : nullptr);
  TAVORO_TRY(require_text_within(id, kAiIdLimit));
  return id;
}

}  // namespace tavoro::db
