// Device sync over one book: turning sync on and off with the device's sync
// state, the seed of every existing row, the change records and change sets the
// interface exchanges (reading the outbox in pages under a byte budget and
// acknowledging what the space took), and the rule that names how each table of
// the book travels. The clock, the stored state, the capture triggers and the
// claims are the store's (db/base/sync/).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/sync_state.hpp"

namespace tavoro::db {

struct BooksContext;

// ---- sync state and the switch ----------------------------------------------------

struct SyncTurnOn {
  SyncState state;
  std::string key;
  bool seed = false;
};

struct SyncInfo {
  std::optional<SyncState> state;
  std::int64_t pending = 0;
  std::int64_t conflicts = 0;
};

inline constexpr std::string_view kSyncKeyKey = "sync.key";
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
                          std::string_view key, std::int64_t now_ms);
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

struct SyncBatch {
  std::int64_t through = 0;
  std::vector<SyncOp> ops;
  std::vector<SyncClaim> claims;
};

core::Json sync_batch_json(const SyncBatch& batch);

struct SyncIncoming {
  std::vector<SyncOp> ops;
  std::vector<SyncClaim> claims;
  std::uint64_t cursor = 0;
  std::uint32_t resolver = 0;
};

// Reads a change set from another device before anything of it is applied:
// unreadable is the standard sentence, too many changes or claims or a cursor
// at or above 2^53 "This batch of changes is too large", a newer resolver
// SYNC_OUTDATED.
core::Result<SyncIncoming> read_sync_incoming(const core::Json& value);

inline constexpr std::int64_t kDefaultSyncBudget = 393'216;

// The next change set of the outbox under the byte budget (1 to 32 MiB), or
// none when the outbox is empty. Changes too large to send move to
// sync_rejects; nothing else is removed.
core::Result<std::optional<SyncBatch>> sync_read(BooksContext& ctx, std::int64_t budget);

// Settles the pending claims up to `through` as won (recording their heads and
// the lock date) and removes the acknowledged changes, all or nothing.
core::Status sync_ack(BooksContext& ctx, std::int64_t through);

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

core::Result<SyncInfo> sync_turn_on_command(BooksContext& books, const core::Json& argument);
core::Result<SyncInfo> sync_turn_off_command(BooksContext& books);
core::Result<std::optional<std::string>> sync_key_command(BooksContext& books);
core::Result<std::optional<SyncBatch>> sync_read_command(BooksContext& books,
                                                         const core::Json& argument);
core::Status sync_ack_command(BooksContext& books, const core::Json& argument);

std::span<const BindingTable> sync_bindings();

}  // namespace tavoro::db
