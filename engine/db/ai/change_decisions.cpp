/*
 * Rejects a stored change or marks it reviewed, and answers with the change as it then stands. A
 * method body reads the change id, opens one write transaction and runs the decision inside it.
 * The decision looks the change up for the acting user, updates its row and reads it back, and the
 * record is turned into JSON once the write has succeeded. The decisions open no transaction
 * themselves, so they have to be called within one.
 */
#include "db/ai/change_decisions.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/actor.hpp"
#include "core/result.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/change_store.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using changes::AiChangeRecord;
using changes::ChangeStatus;

// The change id argument, then the decision in its write.
core::Result<core::Json> decide_on_argument(
    BooksContext& books, std::span<const core::Json> args,
    core::Result<AiChangeRecord> (*decide)(BooksContext&, std::string_view)) {
  // Read before the write begins, so a malformed id never opens a transaction.
  const std::string change_id = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  return change_record_in_write(books,
                                [&](BooksContext& inner) { return decide(inner, change_id); });
}

}  // namespace

core::Result<core::Json> change_record_in_write(BooksContext& books,
                                                const ChangeDecisionBody& decide) {
  const AiChangeRecord record =
      TAVORO_TRY(write_transaction_returning<AiChangeRecord>(books, decide));
  return changes::serialize_ai_change_record(record);
}

core::Result<AiChangeRecord> reject_ai_change(BooksContext& books, std::string_view change_id) {
  // A change that is missing or belongs to someone else ends here, before its status is
  // considered.
  const AiChangeRecord change = TAVORO_TRY(ai_change_reply(books, change_id));
  switch (change.status) {
    case ChangeStatus::Proposed:
    case ChangeStatus::Stale:
    case ChangeStatus::Failed:
      break;
    case ChangeStatus::Rejected:
      // Returned without an update, so rejecting twice does not replace the first time and person.
      return change;
    case ChangeStatus::Applied:
    case ChangeStatus::Undone:
      return std::unexpected(core::change_conflict(kOnlyOpenRejected));
  }
  const std::string user = TAVORO_TRY(acting_change_user(books));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The status guard repeats the check above in the statement itself.
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE ai_changesets SET status='rejected',decided_at=?,decided_by=? "
                         "WHERE id=? AND user_id=? AND status IN ('proposed','stale','failed')",
                         {now, user, std::string(change_id), user}));
  return ai_change_reply(books, change_id);
}

core::Result<AiChangeRecord> mark_change_reviewed(BooksContext& books, std::string_view change_id) {
  // Only the check matters here, so the record is dropped. An UPDATE that matches no row is not an
  // error in SQL, and an unknown id would otherwise get that far unnoticed.
  TAVORO_TRY(ai_change_reply(books, change_id));
  const std::string user = TAVORO_TRY(acting_change_user(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE ai_changesets SET reviewed=1 WHERE id=? AND user_id=?",
                         {std::string(change_id), user}));
  return ai_change_reply(books, change_id);
}

core::Result<core::Json> ai_change_reject_method(BooksContext& books,
                                                 std::span<const core::Json> args) {
  return decide_on_argument(books, args, reject_ai_change);
}

core::Result<core::Json> ai_change_reviewed_method(BooksContext& books,
                                                   std::span<const core::Json> args) {
  // Checked before the id is read, so the assistant gets this answer whatever it sends. A session
  // without an actor passes.
  if (books.session_actor && books.session_actor->via.kind == core::ActorViaKind::Assistant) {
    return std::unexpected(core::ai_ceiling(kReviewInPerson));
  }
  return decide_on_argument(books, args, mark_change_reviewed);
}

}  // namespace tavoro::db
