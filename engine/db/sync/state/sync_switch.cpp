// Turning device sync on and off, and the status the interface shows. Both
// switches run as one write: a failure at any step leaves the book, and the
// connection's capture switch, as they were.
#include <nlohmann/json.hpp>

#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_clock.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

// Counted in bytes and inclusive: a key of 256 bytes passes, one of 257 is refused.
constexpr std::size_t kMaxSyncKeyBytes = 256;
constexpr std::size_t kMaxDeviceLabelBytes = 100;

// A result that is not an integer becomes a storage error, so a failed count is never shown as
// zero.
Result<std::int64_t> count_of(Connection& connection, std::string_view sql) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

}  // namespace

// Checks the argument's shape and the label's bounds. The state's settings and the key's length
// are left to sync_turn_on_command. The array form has no place for a label.
core::Result<SyncTurnOn> read_sync_turn_on(const core::Json& value) {
  TAVORO_TRY(core::check_command_input(value));
  const core::Json* state = nullptr;
  const core::Json* key = nullptr;
  const core::Json* seed = nullptr;
  const core::Json* label = nullptr;
  if (value.is_array()) {
    if (value.size() != 3) return std::unexpected(core::fields_error());
    state = &value[0];
    key = &value[1];
    seed = &value[2];
  } else if (value.is_object()) {
    const bool labelled = value.contains("label");
    // The exact size together with the three required names shuts out unknown members: state, key,
    // seed and "name" make four where three are expected, so the argument is refused.
    if (value.size() != (labelled ? 4U : 3U) || !value.contains("state") ||
        !value.contains("key") || !value.contains("seed")) {
      return std::unexpected(core::fields_error());
    }
    state = &value["state"];
    key = &value["key"];
    seed = &value["seed"];
    if (labelled) label = &value["label"];
  } else {
    return std::unexpected(core::fields_error());
  }
  if (!key->is_string() || !seed->is_boolean()) return std::unexpected(core::fields_error());
  SyncTurnOn turn_on;
  // A null label counts as none given, while an empty one is refused.
  if (label != nullptr && !label->is_null()) {
    if (!label->is_string() || label->get_ref<const std::string&>().empty() ||
        label->get_ref<const std::string&>().size() > kMaxDeviceLabelBytes)
      return std::unexpected(core::invalid_input("Name the device in 100 characters or fewer"));
    turn_on.label = label->get<std::string>();
  }
  turn_on.state = TAVORO_TRY(sync_state_from_json(*state));
  turn_on.key = key->get<std::string>();
  turn_on.seed = seed->get<bool>();
  return turn_on;
}

// Members are written out in the order they are set here, so moving a line changes the text stored
// under sync.state.
core::Json sync_state_value(const SyncState& state) {
  core::Json value = core::Json::object();
  value["v"] = state.v;
  value["spaceId"] = state.space_id;
  value["businessId"] = state.business_id;
  value["node"] = state.node;
  value["series"] = state.series;
  value["cursor"] = state.cursor;
  return value;
}

std::string sync_state_json(const SyncState& state) {
  return sync_state_value(state).dump();
}

// Must run inside the caller's write transaction: the first failing step returns at once, and only
// a rollback restores what the earlier steps removed.
core::Status reset_sync_outbox(BooksContext& ctx) {
  constexpr std::string_view kSteps[] = {
      "DELETE FROM sync_outbox",
      "UPDATE doc_claims SET standing='won' WHERE standing='pending'",
      "UPDATE doc_claims SET txn=NULL WHERE txn IS NOT NULL",
      "DELETE FROM sync_heads",
      "DELETE FROM meta WHERE key='sync.locked'",
  };
  for (std::string_view step : kSteps) TAVORO_TRY(sql_execute(ctx.connection, step));
  return {};
}

core::Status turn_on_sync(BooksContext& ctx, bool seed, const SyncState& state,
                          std::string_view key, std::int64_t now_ms,
                          const std::optional<std::string>& label) {
  // Seeding always resets and skips reading the stored state, so a damaged state does not stop a
  // device from seeding.
  bool reset = seed;
  if (!seed) {
    const std::optional<SyncState> current = TAVORO_TRY(read_sync_state(ctx));
    // Unsent changes and claims belong to one space. Going from space-1 to space-1 keeps two
    // waiting changes; going to space-2 drops them. With no stored state there is nothing to
    // match, so that resets too.
    reset = !current || current->space_id != state.space_id;
  }
  if (reset) TAVORO_TRY(reset_sync_outbox(ctx));
  TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM sync_rejects"));
  TAVORO_TRY(set_meta_value(ctx, kSyncStateKey, sync_state_json(state)));
  TAVORO_TRY(store_sync_key(ctx, key));
  TAVORO_TRY(enable_sync_clock(ctx.connection, state, now_ms));
  // Runs after the reset, so the seeded rows never join changes left over from before.
  if (seed) TAVORO_TRY(seed_sync_outbox(ctx, now_ms));
  // Written once sharing is on, so it travels like any other change.
  if (label) TAVORO_TRY(set_meta_value(ctx, std::string(kDeviceNamePrefix) + state.node, *label));
  return {};
}

core::Status turn_off_sync(BooksContext& ctx) {
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(ctx));
  // Capture stops first, so nothing the later steps write can land in the outbox being emptied.
  TAVORO_TRY(enable_sync_clock(ctx.connection, std::nullopt, now_ms));
  TAVORO_TRY(reset_sync_outbox(ctx));
  // With the state gone, the next turning on finds no current space and resets, even when it names
  // the same space again.
  TAVORO_TRY(
      sql_execute(ctx.connection, "DELETE FROM meta WHERE key IN ('sync.state','sync.key')"));
  return {};
}

// Pending counts outbox rows, not transactions. A stored state that cannot be read fails the whole
// call instead of reading as off.
core::Result<SyncInfo> sync_info(BooksContext& ctx) {
  SyncInfo info;
  info.state = TAVORO_TRY(read_sync_state(ctx));
  info.pending = TAVORO_TRY(count_of(ctx.connection, "SELECT count(*) FROM sync_outbox"));
  info.conflicts =
      TAVORO_TRY(count_of(ctx.connection, "SELECT count(*) FROM sync_conflicts WHERE dismissed=0"));
  return info;
}

core::Json sync_info_value(const SyncInfo& info) {
  core::Json value = core::Json::object();
  value["state"] = info.state ? sync_state_value(*info.state) : core::Json(nullptr);
  value["pending"] = info.pending;
  value["conflicts"] = info.conflicts;
  return value;
}

// Every check comes before the transaction opens, so a refused argument writes nothing.
core::Result<SyncInfo> sync_turn_on_command(BooksContext& books, const core::Json& argument) {
  const SyncTurnOn turn_on = TAVORO_TRY(read_sync_turn_on(argument));
  TAVORO_TRY(validate_sync_state(turn_on.state));
  if (turn_on.key.empty() || turn_on.key.size() > kMaxSyncKeyBytes) {
    return std::unexpected(core::invalid_input("Invalid sync key"));
  }
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(books));
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) {
    return turn_on_sync(ctx, turn_on.seed, turn_on.state, turn_on.key, now_ms, turn_on.label);
  }));
  // Read after the write has finished: an error here does not undo the switch.
  return sync_info(books);
}

core::Result<SyncInfo> sync_turn_off_command(BooksContext& books) {
  TAVORO_TRY(write_transaction(books, turn_off_sync));
  return sync_info(books);
}

// None means either that no key is stored or that the stored one does not open on this device. The
// caller's role is not checked here; that is the work of require_sync_owner.
core::Result<std::optional<std::string>> sync_key_command(BooksContext& books) {
  return read_sync_key(books);
}

}  // namespace tavoro::db
