// Device sync over one book: turning sync on and off with the device's sync
// state, the seed of every existing row, the change records and change sets the
// interface exchanges (reading the outbox in pages under a byte budget and
// acknowledging what the space took), and the rule that names how each table of
// the book travels. The clock, the stored state, the capture triggers and the
// claims are the store's (db/base/sync/).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_key.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::db {

struct BooksContext;

// ---- sync state and the switch ----------------------------------------------------

struct SyncTurnOn {
  SyncState state;
  std::string key;
  bool seed = false;
  // The name the person knows this device by in the sharing settings; it
  // travels with the book so another device's conflicts can name it.
  std::optional<std::string> label;
};

// The synced meta key of a device's name, after its node id.
inline constexpr std::string_view kDeviceNamePrefix = "device.name.";

struct SyncInfo {
  std::optional<SyncState> state;
  std::int64_t pending = 0;
  std::int64_t conflicts = 0;
};

inline constexpr std::string_view kSyncLockedKey = "sync.locked";

// The members state, key and seed (an object, or an array of the three in that
// order), none other; the standard argument sentence otherwise.
core::Result<SyncTurnOn> read_sync_turn_on(const core::Json& value);

// The stored form: compact JSON, members v, spaceId, businessId, node, series,
// cursor in this order.
std::string sync_state_json(const SyncState& state);
core::Json sync_state_value(const SyncState& state);

// Drops unsent changes, counts every pending claim as won, unties the claims
// from outbox transactions and forgets the heads and the lock date.
core::Status reset_sync_outbox(BooksContext& ctx);

// The bodies syncTurnOn and syncTurnOff run inside their write transaction.
core::Status turn_on_sync(BooksContext& ctx, bool seed, const SyncState& state,
                          std::string_view key, std::int64_t now_ms,
                          const std::optional<std::string>& label = std::nullopt);
core::Status turn_off_sync(BooksContext& ctx);

core::Result<SyncInfo> sync_info(BooksContext& ctx);
core::Json sync_info_value(const SyncInfo& info);

// Every existing row of every synced table as an insert change, table by table
// in transactions of about 200 rows; an entry and its lines share one.
core::Status seed_sync_outbox(BooksContext& ctx, std::int64_t now_ms);

// ---- change records and change sets ----------------------------------------------

// One value as it travels: null, an integer within +/-(2^53 - 1), a finite real
// of at most that magnitude, text of at most 1 MiB, bytes of at most 1,572,864.
using SyncValue = SqlValue;

// INVALID_INPUT naming the broken bound, or the reader's sentence for a value
// that is no scalar or byte array.
core::Result<SyncValue> read_sync_value(const core::Json& value);
core::Json sync_value_json(const SyncValue& value);

struct SyncOp {
  std::int64_t txn = 0;
  std::string hlc;
  std::string tbl;
  std::vector<SyncValue> pk;
  char op = 'i';
  // Absent for a delete (and for a change that carries no columns).
  std::optional<std::vector<std::pair<std::string, SyncValue>>> cols;
};

core::Result<std::vector<SyncOp>> read_sync_ops(const core::Json& value);
core::Json sync_op_json(const SyncOp& op);

// One document of a pending claim as it travels beside the changes.
struct SyncClaim {
  std::string claim_id;
  std::optional<std::string> key;
  std::string base;
  std::optional<std::int64_t> earliest;
  bool lock = false;
};

// claimId 1 to 64 letters, digits, "_" or "-"; key none or 64 lower-case hex
// digits; base empty or a claim id, and empty without the lock mark when there
// is no key. SYNC_INVALID otherwise.
core::Status check_sync_claim(const SyncClaim& claim);
core::Json sync_claim_json(const SyncClaim& claim);

inline constexpr std::uint32_t kSyncResolver = 6;

struct SyncIncoming {
  std::vector<SyncOp> ops;
  std::vector<SyncClaim> claims;
  std::uint64_t cursor = 0;
  std::uint32_t resolver = 0;
  // The space's member list handed beside the set (`members`), compact, when
  // given: each {"id", "role" (or null), "grants"}.
  std::optional<std::string> members;
};

// Reads a change set from another device before anything of it is applied
// (with the space's member list when handed): unreadable is the standard sentence, too many changes
// or claims or a cursor at or above 2^53 "This batch of changes is too large", a newer resolver
// SYNC_OUTDATED.
core::Result<SyncIncoming> read_sync_incoming(const core::Json& value);

inline constexpr std::int64_t kDefaultSyncBudget = 393'216;

// The next change set of the outbox under the byte budget (1 to 32 MiB) in its
// wire form (a SyncBatch as JSON), or none when the outbox is empty. Changes
// too large to send move to sync_rejects; nothing else is removed.
core::Result<std::optional<core::Json>> sync_read(BooksContext& ctx, std::int64_t budget);

// Settles the pending claims up to `through` as won (recording their heads and
// the lock date) and removes the acknowledged changes, all or nothing.
core::Status sync_ack(BooksContext& ctx, std::int64_t through);

// A date's day number counted with 0001-01-01 as day 1, as claims carry their
// earliest date and sync.locked keeps the lock in force.
core::Result<std::int64_t> claim_day_number(std::string_view date);

// ---- claim plans and rulings ----------------------------------------------------

// The claim the next write of the action over the documents will record, made
// ready so the space can hold its documents before the write.
struct ClaimPlan {
  std::string claim_id;
  std::vector<SyncClaim> claims;  // one per document, in key order
  // Some document is held by a pending claim of this device.
  bool pending = false;
};

core::Json claim_plan_json(const ClaimPlan& plan);

// 1 to 512 document keys and a valid action ("Invalid sync claim"), the sync
// key present ("Sharing is off"); the keys sorted without repeats, each with its
// base. Writes nothing; the plan replaces the books context's reservation.
core::Result<ClaimPlan> plan_claim(BooksContext& ctx, std::vector<std::string> keys,
                                   std::string_view action);

struct SyncRuling {
  std::int64_t kept = 0;
  std::int64_t lost = 0;
};

core::Json sync_ruling_json(const SyncRuling& ruling);

enum class ClaimLossReason : std::uint8_t { Stale, Locked, Dependent };

std::string_view claim_loss_reason_word(ClaimLossReason reason);

// A pending claim of this device as the ruling reads it.
struct RuledClaim {
  std::string id;
  std::string action;
  std::optional<std::string> earliest;
  std::int64_t txn = 0;
  std::vector<ClaimDoc> documents;  // in key order
};

// What a loss asks of the domains of the book, which sit above device sync
// (they reverse entries and recompute invoices and stock); each step gets the
// lost claim's id and runs inside the loss's write with that claim adopted.
struct ClaimUndo {
  // Reverses what the claim's own write did; the ids of the entries reversed.
  std::function<core::Result<std::vector<std::string>>(BooksContext&, std::string_view)> undo;
  // Once the claim stands lost: what is derived from the rows that still count.
  std::function<core::Status(BooksContext&, std::string_view)> settle;
};

// Records the loss inside the open write: adopts the claim and routes what is
// captured into its transaction, runs the undo, writes the claim_losses row and
// the conflict row, and re-derives the claimed documents. All or nothing; the
// adopted claim and the transaction number are put back on every path.
core::Status record_claim_loss(BooksContext& ctx, const RuledClaim& claim, ClaimLossReason reason,
                               std::string_view doc, std::string_view winner,
                               const ClaimUndo& undo);

// Rules every pending claim of this device against the heads the space has
// confirmed and the lock in force: dependent, then stale, then locked; each
// loss recorded and undone in a write of its own.
core::Result<SyncRuling> rule_pending_claims(BooksContext& ctx, const ClaimUndo& undo);

// An accepted claim of another device, taken in after its change set's
// changes and in the order received: it must pass check_sync_claim; its key's
// head becomes the claim, a lock claim sets the lock in force (none without a
// date), and this device's pending claim of that id, come back accepted, is won.
core::Status take_accepted_claim(BooksContext& ctx, const SyncClaim& claim);

// ---- conflicts and rejects ------------------------------------------------------

struct SyncConflict {
  std::string id;
  std::string at;
  std::string kind;
  std::string doc;
  std::string action;
  std::optional<std::string> winner;
  core::Json detail;
  // The device whose write won, where the winning claim is here: its node
  // and the name it was given, when it has one.
  std::optional<std::string> winner_node;
  std::optional<std::string> winner_name;
};

struct SyncReject {
  std::string at;
  std::string tbl;
  std::string op;
  std::string error;
};

core::Json sync_conflict_json(const SyncConflict& conflict);
core::Json sync_reject_json(const SyncReject& reject);

inline constexpr std::int64_t kDefaultSyncListLimit = 50;

// Undismissed conflicts, newest first and by id for equal times.
core::Result<std::vector<SyncConflict>> list_sync_conflicts(BooksContext& ctx, std::int64_t limit);
// "Conflict not found" for an id outside 1 to 256 bytes or one no row has;
// dismissing again succeeds.
core::Status dismiss_sync_conflict(BooksContext& ctx, std::string_view id);
// Newest first.
core::Result<std::vector<SyncReject>> list_sync_rejects(BooksContext& ctx, std::int64_t limit);

// ---- table rules ----------------------------------------------------------------

enum class TableTravel : std::uint8_t {
  // Captured and applied column by column (a catalogue table).
  Synced,
  // Stays on this device: never captured, never applied.
  Local,
  // Derived from a synced parent table, which each device rebuilds it from.
  Group,
};

// How the apply takes a synced table's change beyond the column merge.
enum class MergeRule : std::uint8_t {
  Columns,
  EmployeeDocument,
  RecordInput,
  BudgetGroup,
  ReconciliationGroup,
  OneDefault,
  LocalStockBalance,
  LocalQueueNumber,
  ClaimNode,
  RebuiltLines,
};

struct TableRule {
  std::string_view table;
  TableTravel travel = TableTravel::Synced;
  MergeRule merge = MergeRule::Columns;
  // For a group table: the synced table it is rebuilt from.
  std::string_view parent;
};

// The rule of a table of the book, or none for a table no rule names.
std::optional<TableRule> table_rule(std::string_view table);

// The tables named Local or Group, in their list order.
std::span<const TableRule> unsynced_table_rules();

// ---- commands -------------------------------------------------------------------

// The device's own sync methods hand out the space key and every change of the
// book, and take in changes for any record: the device owner, or a member with
// the Owner role, is served them; anyone else is refused with NO_PERMISSION.
core::Status require_sync_owner(const BooksContext& books);

// A method body served only past require_sync_owner.
template <MethodBody body>
core::Result<core::Json> sync_owner_body(BooksContext& books, std::string_view method,
                                         std::span<const core::Json> args) {
  if (core::Status allowed = require_sync_owner(books); !allowed) {
    return std::unexpected(std::move(allowed.error()));
  }
  return body(books, method, args);
}

core::Result<SyncInfo> sync_turn_on_command(BooksContext& books, const core::Json& argument);
core::Result<SyncInfo> sync_turn_off_command(BooksContext& books);
core::Result<std::optional<std::string>> sync_key_command(BooksContext& books);
core::Result<std::optional<core::Json>> sync_read_command(BooksContext& books,
                                                          const core::Json& argument);
core::Status sync_ack_command(BooksContext& books, const core::Json& argument);
core::Result<ClaimPlan> sync_claim_plan_command(BooksContext& books, const core::Json& keys,
                                                const core::Json& action);
// The limit of the conflict and reject lists: 50 when null, else a whole number
// from 0 to 1,000.
core::Result<std::int64_t> read_sync_list_limit(const core::Json& argument);
core::Status sync_conflict_dismiss_command(BooksContext& books, const core::Json& argument);

std::span<const BindingTable> sync_bindings();

}  // namespace tavoro::db
