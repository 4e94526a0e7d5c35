/*
 * Returns the file that one step of a change produces, taken from what is already stored and never
 * produced again. The request must name the current preview hash and a step whose method makes a
 * file, and the person must be allowed that method. The status then picks the source: the plan's
 * expected results while the change is open, the stored receipt once it is applied. Other statuses
 * are refused.
 */
#include "db/ai/change_file.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "changes/proposal_records.hpp"
#include "changes/receipt_records.hpp"
#include "core/registry.hpp"
#include "core/result.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/change_record.hpp"
#include "db/ai/change_store.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// A step counts as producing a file only if its method is listed here; a new method of that kind
// has to be added before its file can be opened.
constexpr std::array<std::string_view, 3> kFileStepMethods{"aiPayrollFile", "producePaymentRunFile",
                                                           "withholdingItaxCsv"};

bool produces_file(std::string_view method) {
  return std::ranges::find(kFileStepMethods, method) != kFileStepMethods.end();
}

// A position past the end gives null instead of an error: with two values, position 2 is null.
core::Json entry_at(const std::vector<core::Json>& values, std::size_t position) {
  return position < values.size() ? values[position] : core::Json();
}

// The step's result as the apply kept it on the row's receipt.
core::Result<core::Json> applied_file(BooksContext& books, std::string_view change_id,
                                      std::string_view user, std::size_t position) {
  const SqlValue receipt = TAVORO_TRY(
      query_scalar(books.connection, "SELECT receipt FROM ai_changesets WHERE id=? AND user_id=?",
                   {std::string(change_id), std::string(user)}));
  const auto* text = std::get_if<std::string>(&receipt);
  // A receipt that is not text, such as NULL, or that cannot be parsed is a storage error, because
  // an applied change must have one.
  if (text == nullptr) return std::unexpected(core::storage_error());
  auto applied = changes::read_applied(*text);
  if (!applied) return std::unexpected(core::storage_error());
  return entry_at(applied->results, position);
}

// The person must be allowed the step's method as the assistant would be, and
// its module must be on: a file is never shown to someone who could not have
// had it made.
core::Status check_file_method(BooksContext& books, const PlannerCalls& calls,
                               std::string_view method) {
  TAVORO_TRY(ai_check_method(books, method));
  const core::MethodEntry* entry = core::find_method(method);
  // A method that is not registered or belongs to no module needs no module check.
  if (entry != nullptr && !entry->module.empty()) {
    TAVORO_TRY(calls.require_module(books, entry->module));
  }
  return {};
}

}  // namespace

core::Result<core::Json> ai_change_file(BooksContext& books, const PlannerCalls& calls,
                                        std::span<const core::Json> args) {
  const std::string change_id = TAVORO_TRY(require_text_value(argument_at(args, 0)));
  const std::string hash = TAVORO_TRY(require_text_value(argument_at(args, 1)));
  const std::uint64_t position = TAVORO_TRY(read_checked_int_arg(argument_at(args, 2)));
  const changes::AiChangeRecord record = TAVORO_TRY(ai_change_reply(books, change_id));
  // Compared before the position is used, because planning again can change the steps and the same
  // position could then mean another file.
  if (hash != record.preview_hash) {
    return std::unexpected(
        core::EngineError{"STALE", "Open the current preview before reviewing this file."});
  }
  const std::string user = TAVORO_TRY(acting_change_user(books));
  // The record read above supplies the hash and status; the steps and their expected results come
  // from the stored plan.
  const changes::StoredChange stored = TAVORO_TRY(load_stored_change(books, change_id, user));
  const std::vector<changes::Step>& steps = stored.plan.steps;
  if (position >= steps.size()) return std::unexpected(core::not_found("File step not found."));
  // Checked against the step count first, so the index fits the platform's size.
  const auto step = static_cast<std::size_t>(position);
  if (!produces_file(steps[step].method)) {
    return std::unexpected(core::not_found("This step does not produce a file."));
  }
  // Comes before any content is returned, and for open and applied changes alike.
  TAVORO_TRY(check_file_method(books, calls, steps[step].method));
  switch (record.status) {
    case changes::ChangeStatus::Proposed:
    case changes::ChangeStatus::Stale:
      return entry_at(stored.plan.expected, step);
    case changes::ChangeStatus::Applied:
      return applied_file(books, change_id, user, step);
    case changes::ChangeStatus::Rejected:
    case changes::ChangeStatus::Undone:
    case changes::ChangeStatus::Failed:
      break;
  }
  return std::unexpected(
      core::change_conflict("This change is no longer available for file review."));
}

}  // namespace tavoro::db
