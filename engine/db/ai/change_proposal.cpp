/*
 * Turns the raw argument of a save command into a stored proposal. The command checks the
 * operation count and the shape, then gives the limit check a callback that makes the proposal.
 * Inside it, contact aliases are resolved first, and a change already made by the same call is
 * answered if the requests match. Otherwise the operations are planned, checked for intent,
 * previewed and put to the apply policy before the insert, and the first error ends the proposal.
 */
#include "db/ai/change_proposal.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "changes/change_operation.hpp"
#include "core/json_lookup.hpp"
#include "core/result.hpp"
#include "db/ai/auto_apply_gate.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/intent_checks.hpp"
#include "db/ai/preview_run.hpp"
#include "db/ai/result_checks.hpp"

namespace tavoro::db {
namespace {

// The operations with the person's contact aliases replaced by the contacts'
// real ids, read back as operations.
core::Result<std::vector<changes::ChangeOperation>> resolved_operations(
    BooksContext& books, const std::vector<changes::ChangeOperation>& operations) {
  // Aliases are replaced in the JSON form, and reading the list back checks the shape of the
  // operations once more.
  core::Json list = changes::change_operations_to_value(operations);
  for (core::Json& operation : list) {
    operation = TAVORO_TRY(resolve_contact_aliases(books, std::move(operation)));
  }
  auto read = changes::read_change_operations(list);
  if (!read) return std::unexpected(core::fields_error());
  return std::move(*read);
}

bool same_request(const changes::AiChangeSave& a, const changes::AiChangeSave& b) {
  return run_values_equal(changes::serialize_ai_change_save(a),
                          changes::serialize_ai_change_save(b));
}

}  // namespace

core::Result<changes::AiChangeRecord> propose_ai_change(BooksContext& books,
                                                        const PlannerCalls& calls,
                                                        changes::AiChangeSave request) {
  // This has to come before the comparison below: the request is stored with its aliases resolved,
  // so an unresolved repeat could look like a different proposal.
  request.operations = TAVORO_TRY(resolved_operations(books, request.operations));
  const std::optional<std::string> earlier = TAVORO_TRY(change_of_call(books, request.call_id));
  if (earlier) {
    changes::AiChangeRecord made = TAVORO_TRY(ai_change_reply(books, *earlier));
    if (!same_request(made.request, request)) {
      return std::unexpected(core::change_conflict(kCallHasOtherProposal));
    }
    return made;
  }
  changes::Plan plan = TAVORO_TRY(plan_change_set(books, calls, request.operations));
  TAVORO_TRY(check_change_intent(books, calls.context_reads, plan, request, std::nullopt));
  TAVORO_TRY(complete_ai_preview(books, plan, request));
  // Asked now so that a policy that cannot decide refuses the proposal rather
  // than leaving a change nobody can apply; the answer is read again with the
  // record.
  TAVORO_TRY(change_applies_without_tap(books, plan));
  return insert_ai_change(books, request, plan, {});
}

core::Result<core::Json> ai_change_save_command(BooksContext& books, const PlannerCalls& calls,
                                                std::span<const core::Json> args) {
  // With no argument a null value takes its place, so front() is not called on an empty span.
  const core::Json& argument = args.empty() ? core::Json() : args.front();
  const core::Json* operations = core::json_member(argument, "operations");
  // Counted before the full read, so an empty or overlong list is refused for its size and not as
  // a bad field. A missing or non-array member is left to the reader.
  if (operations != nullptr && operations->is_array() &&
      (operations->empty() || operations->size() > kMaxPlanOperations)) {
    return std::unexpected(core::too_large(kPlanOperationCount));
  }
  auto read = changes::read_ai_change_save(argument);
  if (!read) return std::unexpected(core::fields_error());
  changes::AiChangeSave request = std::move(*read);
  const ProposalSize size{request.call_id,           request.title,
                          request.thread_id,         request.turn_id,
                          request.operations.size(), request.typed_messages};
  return check_propose_limits(books, size, [&](BooksContext& inner) -> core::Result<core::Json> {
    // The request is passed by value, so resolving aliases inside leaves the captured one
    // unchanged.
    const changes::AiChangeRecord record = TAVORO_TRY(propose_ai_change(inner, calls, request));
    return changes::serialize_ai_change_record(record);
  });
}

}  // namespace tavoro::db
