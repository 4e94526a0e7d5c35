/*
 * Answers aiDailyDigest by passing the book, the arguments and the planner's dispatcher to
 * ai_daily_digest, whose reply or error is returned unchanged; the binding tables are static
 * because the returned span points into them.
 */
#include "db/entry/assistant_digest_bindings.hpp"

#include <nlohmann/json.hpp>

#include "db/ai/daily_digest.hpp"
#include "db/entry/assistant_bindings.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> daily_digest_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  return ai_daily_digest(books, assistant_planner_calls().call, args);
}

}  // namespace

std::span<const BindingTable> assistant_digest_bindings() {
  static constexpr MethodBinding kBindings[] = {{"aiDailyDigest", daily_digest_body}};
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
