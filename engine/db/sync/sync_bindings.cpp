// The device sync methods: the switch, the key and the status, reading and
// acknowledging change sets, claim plans, and the conflicts and rejects lists.
// The device's own methods are served to its owner alone (sync_owner_body).
// The ruling undoes lost claims through the domains above, so it is bound there
// (db/sync_ops).
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

// This is 32 * 1024 * 1024 bytes, the 32 MB that the refusal text in sync_read_command names, so
// the two have to change together. The bound is inclusive: 33'554'432 passes and 33'554'433 is
// refused.
constexpr std::int64_t kMaxSyncBudget = 33'554'432;

core::Result<core::Json> sync_turn_on_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const SyncInfo info = TAVORO_TRY(sync_turn_on_command(books, argument_at(args, 0)));
  return sync_info_value(info);
}

core::Result<core::Json> sync_turn_off_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json>) {
  const SyncInfo info = TAVORO_TRY(sync_turn_off_command(books));
  return sync_info_value(info);
}

core::Result<core::Json> sync_key_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json>) {
  // Having no key is an ordinary answer and is replied as null; only a failed command becomes an
  // error.
  const std::optional<std::string> key = TAVORO_TRY(sync_key_command(books));
  return key ? core::Json(*key) : core::Json(nullptr);
}

core::Result<core::Json> sync_info_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json>) {
  const SyncInfo info = TAVORO_TRY(sync_info(books));
  return sync_info_value(info);
}

core::Result<core::Json> sync_read_body(BooksContext& books, std::string_view,
                                        std::span<const core::Json> args) {
  // Not const, so that the batch can be moved into the reply instead of copied. A command that
  // succeeds without a batch replies null.
  std::optional<core::Json> batch = TAVORO_TRY(sync_read_command(books, argument_at(args, 0)));
  return batch ? std::move(*batch) : core::Json(nullptr);
}

core::Result<core::Json> sync_ack_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  TAVORO_TRY(sync_ack_command(books, argument_at(args, 0)));
  return core::Json(nullptr);
}

core::Result<core::Json> sync_claim_plan_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const ClaimPlan plan =
      TAVORO_TRY(sync_claim_plan_command(books, argument_at(args, 0), argument_at(args, 1)));
  return claim_plan_json(plan);
}

core::Result<core::Json> sync_conflicts_body(BooksContext& books, std::string_view,
                                             std::span<const core::Json> args) {
  // The limit is read first, so a bad one returns its own error before the list is queried.
  const std::int64_t limit = TAVORO_TRY(read_sync_list_limit(argument_at(args, 0)));
  const std::vector<SyncConflict> conflicts = TAVORO_TRY(list_sync_conflicts(books, limit));
  // Started as an array so that an empty list is replied as [] and not as null, which a default
  // Json would give.
  core::Json reply = core::Json::array();
  for (const SyncConflict& conflict : conflicts) reply.push_back(sync_conflict_json(conflict));
  return reply;
}

core::Result<core::Json> sync_conflict_dismiss_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  TAVORO_TRY(sync_conflict_dismiss_command(books, argument_at(args, 0)));
  return core::Json(nullptr);
}

core::Result<core::Json> sync_rejects_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const std::int64_t limit = TAVORO_TRY(read_sync_list_limit(argument_at(args, 0)));
  const std::vector<SyncReject> rejects = TAVORO_TRY(list_sync_rejects(books, limit));
  core::Json reply = core::Json::array();
  for (const SyncReject& reject : rejects) reply.push_back(sync_reject_json(reject));
  return reply;
}

}  // namespace

core::Result<ClaimPlan> sync_claim_plan_command(BooksContext& books, const core::Json& keys,
                                                const core::Json& action) {
  // Both arguments are turned into plain text here, keys first, so when both are bad the caller
  // sees the error about the keys.
  TAVORO_TRY(core::check_command_input(keys));
  if (!keys.is_array()) return std::unexpected(core::fields_error());
  std::vector<std::string> texts;
  texts.reserve(keys.size());
  // One key that is not a string fails the whole call, so a plan is never made for part of the
  // list. An empty array passes and reaches plan_claim with no keys.
  for (const core::Json& key : keys) {
    if (!key.is_string()) return std::unexpected(core::fields_error());
    texts.push_back(key.get<std::string>());
  }
  const std::string claimed = TAVORO_TRY(require_text_value(action));
  return plan_claim(books, std::move(texts), claimed);
}

core::Status sync_conflict_dismiss_command(BooksContext& books, const core::Json& argument) {
  // Read before the transaction opens, so a bad id is refused without starting a write.
  const std::string id = TAVORO_TRY(require_text_value(argument));
  // The dismissal is a write of its own, so it also lifts a fresh book's
  // query-only start.
  return write_transaction(
      books, [&](BooksContext& ctx) -> Status { return dismiss_sync_conflict(ctx, id); });
}

core::Result<std::optional<core::Json>> sync_read_command(BooksContext& books,
                                                          const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  // A null argument keeps this default, which still passes through the range check below.
  std::int64_t budget = kDefaultSyncBudget;
  if (!argument.is_null()) {
    const auto read = core::as_int<std::int64_t>(argument);
    // Two refusals divide the bad values: -5 or a value that does not read as an integer gets the
    // fields error here, while 0 gets past this line and is refused below with the text on batch
    // sizes.
    if (!read || *read < 0) return std::unexpected(core::fields_error());
    budget = *read;
  }
  if (budget < 1 || budget > kMaxSyncBudget) {
    return std::unexpected(
        core::invalid_input("Choose a sync batch size between 1 byte and 32 MB"));
  }
  return sync_read(books, budget);
}

core::Status sync_ack_command(BooksContext& books, const core::Json& argument) {
  const std::int64_t through =
      TAVORO_TRY(core::read_checked_value<core::as_int<std::int64_t>>(argument));
  // Zero is accepted; -1 is the first value refused.
  if (through < 0) return std::unexpected(core::invalid_input("Invalid sync acknowledgement"));
  return sync_ack(books, through);
}

std::span<const BindingTable> sync_bindings() {
  // The tables are static because the returned span only points at them and has to stay valid
  // after the call. A new method needs its choice made here: wrapped in sync_owner_body it is
  // served to the owner alone, while the status, claim plan, conflicts and rejects methods are
  // bound without it.
  static constexpr MethodBinding kBindings[] = {
      {"syncTurnOn", sync_owner_body<sync_turn_on_body>},
      {"syncTurnOff", sync_owner_body<sync_turn_off_body>},
      {"syncKey", sync_owner_body<sync_key_body>},
      {"syncInfo", sync_info_body},
      {"syncRead", sync_owner_body<sync_read_body>},
      {"syncAck", sync_owner_body<sync_ack_body>},
      {"syncClaimPlan", sync_claim_plan_body},
      {"syncConflicts", sync_conflicts_body},
      {"syncConflictDismiss", sync_conflict_dismiss_body},
      {"syncRejects", sync_rejects_body},
  };
  static const BindingTable kTables[] = {kBindings};
  return kTables;
}

}  // namespace tavoro::db
