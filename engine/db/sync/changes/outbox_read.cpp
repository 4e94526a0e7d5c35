// Reading the outbox as change sets and acknowledging what the space took. A
// read hands out whole transactions, oldest first, until the byte budget is
// reached; a change too large to send leaves for the rejects list so the rest
// of the book keeps flowing.
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/changes/wire_bounds.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kMaxBatchBytes = 33'554'432;
constexpr std::size_t kMaxBatchOps = 100'000;
constexpr std::int64_t kMaxBatchClaims = 512;
constexpr std::int64_t kChangeOverhead = 64;
constexpr std::string_view kTooLargeToSend =
    "This change is too large to send to your other devices";
constexpr std::string_view kTooLargeAtOnce =
    "This change is too large to send to your other devices at once. Split large imports into "
    "smaller groups.";

// RFC 3339 text in UTC with milliseconds, as the rejects list keeps its times.
Result<std::string> utc_text_of_ms(std::int64_t ms) {
  if (ms < 0) return std::unexpected(core::invalid_input("Invalid clock time"));
  constexpr std::int64_t kMsPerDay = 86'400'000;
  const std::string date = TAVORO_TRY(core::date_from_days(ms / kMsPerDay));
  const std::int64_t in_day = ms % kMsPerDay;
  char time[32];
  std::snprintf(time, sizeof time, "T%02d:%02d:%02d.%03dZ", static_cast<int>(in_day / 3'600'000),
                static_cast<int>(in_day / 60'000 % 60), static_cast<int>(in_day / 1000 % 60),
                static_cast<int>(in_day % 1000));
  return date + time;
}

// A value of the outbox as it travels, rewritten in place: integers as signed
// numbers, a real without a fraction as the integer. False when it is beyond its
// bound or not a value at all.
bool travel_value(core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::null:
      return true;
    case core::Json::value_t::number_unsigned:
      if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(kSyncMaxSafeInteger))
        return false;
      value = value.get<std::int64_t>();
      return true;
    case core::Json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      return number >= -kSyncMaxSafeInteger && number <= kSyncMaxSafeInteger;
    }
    case core::Json::value_t::string:
      return value.get_ref<const std::string&>().size() <= kSyncMaxTextBytes;
    default: {
      // Reals and byte arrays take the wire reader's own rules.
      auto read = read_sync_value(value);
      if (!read) return false;
      value = sync_value_json(*read);
      return true;
    }
  }
}

// The outbox is read straight into the reply's JSON: the stored key and columns
// are parsed once and their values moved into the change, rather than copied
// through change records and written out again.
struct BatchReading {
  BooksContext& ctx;
  std::int64_t through = 0;
  core::Json ops = core::Json::array();
  std::int64_t bytes = 0;
  std::vector<std::int64_t> too_large;
  std::vector<SyncClaim> claims;

  static Result<core::Json> key_values(std::string_view text) {
    core::Json pk = core::parse_json(text);
    if (!pk.is_array()) return std::unexpected(core::storage_error());
    for (core::Json& item : pk) {
      if (!travel_value(item)) return std::unexpected(core::storage_error());
    }
    return pk;
  }

  // The row's columns as they travel, or none when one is beyond its bound.
  static std::optional<core::Json> columns(const SyncTable& table, char op, std::string_view text) {
    if (text.size() > kSyncMaxColsTextBytes) return std::nullopt;
    core::Json stored = core::parse_json(text);
    if (!stored.is_object()) return std::nullopt;
    core::Json members = core::Json::object();
    auto& out = members.get_ref<core::Json::object_t&>();
    out.reserve(stored.size());
    for (auto& [name, value] : stored.get_ref<core::Json::object_t&>()) {
      if (table.is_blob(name)) continue;
      core::Json* taken = &value;
      if (op == 'u') {
        // Unchanged columns are null; a changed one is its value wrapped.
        if (!value.is_array() || value.empty()) continue;
        taken = &value[0];
      }
      if (!travel_value(*taken)) return std::nullopt;
      // The stored object's names are distinct already.
      out.emplace_back(name, std::move(*taken));
    }
    return members;
  }

  // False when the row no longer exists: its change is not sent (its delete is).
  Result<bool> add_blobs(const SyncTable& table, const core::Json& pk_json, core::Json& members) {
    std::vector<SqlValue> pk;
    for (const core::Json& item : pk_json) {
      auto read = read_sync_value(item);
      if (!read) return std::unexpected(core::storage_error());
      pk.push_back(std::move(*read));
    }
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.blob_columns.size(); ++i) {
      sql += (i == 0 ? "" : ",") + quote_identifier(table.blob_columns[i]);
    }
    sql += " FROM " + quote_identifier(table.name) + " WHERE ";
    for (std::size_t i = 0; i < table.key_columns.size(); ++i) {
      sql += (i == 0 ? "" : " AND ") + quote_identifier(table.key_columns[i]) + "=?";
    }
    if (pk.size() != table.key_columns.size()) return std::unexpected(core::storage_error());
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(ctx.connection, sql, pk));
    if (!row) return false;
    for (std::string_view column : table.blob_columns) {
      const auto found = row->find(column);
      if (found == row->end()) return std::unexpected(core::storage_error());
      if (const auto* blob = std::get_if<Blob>(&found->second)) {
        bytes += static_cast<std::int64_t>(blob->size());
      } else if (const auto* text = std::get_if<std::string>(&found->second)) {
        bytes += static_cast<std::int64_t>(text->size());
      }
      members[std::string(column)] = sync_value_json(found->second);
    }
    return true;
  }

  // One row of "SELECT id,hlc,tbl,pk,op,cols FROM sync_outbox".
  Status encode(std::int64_t txn, const ColumnRow& row) {
    const std::int64_t id = TAVORO_TRY(row.integer(0));
    const std::string_view tbl = TAVORO_TRY(row.text(2));
    const std::string_view op_text = TAVORO_TRY(row.text(4));
    const SyncTable* table = synced_table(tbl);
    if (table == nullptr || op_text.size() != 1 ||
        std::string_view("iud").find(op_text[0]) == std::string_view::npos) {
      return std::unexpected(core::storage_error());
    }
    const char op = op_text[0];
    const std::string_view pk_text = TAVORO_TRY(row.text(3));
    core::Json pk = TAVORO_TRY(key_values(pk_text));
    const std::string_view hlc = TAVORO_TRY(row.text(1));
    std::optional<core::Json> cols;
    std::int64_t size = kChangeOverhead;
    if (op != 'd') {
      const std::optional<std::string_view> text = TAVORO_TRY(row.optional_text(5));
      const std::string_view cols_text = text.value_or(std::string_view("{}"));
      cols = columns(*table, op, cols_text);
      if (!cols) {
        too_large.push_back(id);
        return {};
      }
      if (!table->blob_columns.empty()) {
        const bool present = TAVORO_TRY(add_blobs(*table, pk, *cols));
        if (!present) return {};
      }
      size += static_cast<std::int64_t>(cols_text.size());
    }
    bytes += size;
    if (ops.size() >= kMaxBatchOps || bytes > kMaxBatchBytes) {
      return std::unexpected(core::invalid_input(kTooLargeAtOnce));
    }
    core::Json change = core::Json::object();
    auto& members = change.get_ref<core::Json::object_t&>();
    members.reserve(6);
    members.emplace_back("txn", txn);
    members.emplace_back("hlc", hlc);
    members.emplace_back("tbl", tbl);
    members.emplace_back("pk", std::move(pk));
    members.emplace_back("op", std::string(1, op));
    if (cols) members.emplace_back("cols", std::move(*cols));
    ops.push_back(std::move(change));
    return {};
  }

  Status move_too_large(std::int64_t now_ms) {
    if (too_large.empty()) return {};
    const std::string at = TAVORO_TRY(utc_text_of_ms(now_ms));
    for (std::int64_t id : too_large) {
      TAVORO_TRY(sql_execute(ctx.connection,
                             "INSERT INTO sync_rejects(at,hlc,tbl,pk,op,error) SELECT "
                             "?,hlc,tbl,pk,op,? FROM sync_outbox WHERE id=?",
                             {at, std::string(kTooLargeToSend), id}));
      TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM sync_outbox WHERE id=?", {id}));
    }
    return {};
  }

  Status read_claims() {
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        ctx.connection,
        "SELECT c.id,c.action,c.earliest,d.doc,d.base FROM doc_claims c LEFT JOIN claim_docs d "
        "ON d.claim_id=c.id WHERE c.standing='pending' AND c.txn<=? ORDER BY c.txn,c.rowid,d.doc",
        {through}));
    if (rows.empty()) return {};
    const std::optional<std::string> sync_key = TAVORO_TRY(read_sync_key(ctx));
    if (!sync_key) return std::unexpected(core::invalid_input("Sharing is off"));
    for (const RowMap& row : rows) {
      SyncClaim claim;
      const std::string_view id = TAVORO_TRY(row_str(row, "id"));
      claim.claim_id = std::string(id);
      const std::optional<std::string> doc = TAVORO_TRY(row_text(row, "doc"));
      if (doc) claim.key = sync_head_key(*sync_key, *doc);
      const std::optional<std::string> base = TAVORO_TRY(row_text(row, "base"));
      claim.base = base.value_or("");
      const std::optional<std::string> earliest = TAVORO_TRY(row_text(row, "earliest"));
      if (earliest) claim.earliest = TAVORO_TRY(claim_day_number(*earliest));
      const std::string_view action = TAVORO_TRY(row_str(row, "action"));
      claim.lock = action == kLockDocument;
      TAVORO_TRY(check_sync_claim(claim));
      claims.push_back(std::move(claim));
    }
    return {};
  }
};

// Pending claim entries per transaction: one per document, one for a claim
// without a document.
Result<std::map<std::int64_t, std::int64_t>> claim_entries_by_txn(Connection& connection) {
  std::map<std::int64_t, std::int64_t> counts;
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      connection,
      "SELECT c.txn AS txn, sum(c.standing='pending') AS n FROM doc_claims c LEFT JOIN claim_docs "
      "d ON d.claim_id=c.id WHERE c.txn IS NOT NULL GROUP BY c.txn"));
  for (const RowMap& row : rows) {
    const auto txn = row_int(row, "txn");
    const auto n = row_int(row, "n");
    if (txn && n && *txn >= 0 && *n >= 0) counts[*txn] = *n;
  }
  return counts;
}

Result<std::vector<std::int64_t>> waiting_txns(Connection& connection) {
  std::vector<std::int64_t> txns;
  // One seek of the (txn, id) index per transaction: a DISTINCT would walk every
  // change of the outbox to find transactions that are few and large.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      connection,
      "WITH RECURSIVE t(txn) AS (SELECT min(txn) FROM sync_outbox UNION ALL SELECT (SELECT "
      "min(txn) FROM sync_outbox WHERE txn>t.txn) FROM t WHERE t.txn IS NOT NULL) SELECT txn "
      "FROM t WHERE txn IS NOT NULL LIMIT 2000"));
  for (const RowMap& row : rows) {
    const std::int64_t txn = TAVORO_TRY(row_int(row, "txn"));
    txns.push_back(txn);
  }
  return txns;
}

}  // namespace

core::Result<std::int64_t> claim_day_number(std::string_view date) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  return core::days_from_civil(day) - core::days_from_civil(core::CalendarDay{1, 1, 1}) + 1;
}

core::Result<std::optional<core::Json>> sync_read(BooksContext& ctx, std::int64_t budget) {
  const std::int64_t now_ms = TAVORO_TRY(clock_now_ms(ctx));
  const std::vector<std::int64_t> waiting = TAVORO_TRY(waiting_txns(ctx.connection));
  if (waiting.empty()) return std::nullopt;
  std::optional<core::Json> reply;
  // The write starts a new transaction number first, so changes made after this
  // read are numbered after every transaction it takes; moving the changes too
  // large to send is all or nothing.
  TAVORO_TRY(write_transaction(ctx, [&](BooksContext& books) -> Status {
    const std::vector<std::int64_t> txns = TAVORO_TRY(waiting_txns(books.connection));
    const auto claim_entries = TAVORO_TRY(claim_entries_by_txn(books.connection));
    BatchReading reading{books, 0, core::Json::array(), 0, {}, {}};
    std::int64_t claims = 0;
    for (std::int64_t txn : txns) {
      const auto found = claim_entries.find(txn);
      const std::int64_t entries = found == claim_entries.end() ? 0 : found->second;
      if (!reading.ops.empty() && (reading.bytes >= budget || claims + entries > kMaxBatchClaims)) {
        break;
      }
      claims += entries;
      if (txn < 0) return std::unexpected(core::storage_error());
      TAVORO_TRY(query_each_column_row(
          books.connection, "SELECT id,hlc,tbl,pk,op,cols FROM sync_outbox WHERE txn=? ORDER BY id",
          {txn}, [&](const ColumnRow& row) -> Result<RowFlow> {
            TAVORO_TRY(reading.encode(txn, row));
            return RowFlow::Continue;
          }));
      reading.through = txn;
    }
    TAVORO_TRY(reading.move_too_large(now_ms));
    TAVORO_TRY(reading.read_claims());
    core::Json batch = core::Json::object();
    batch["through"] = reading.through;
    batch["ops"] = std::move(reading.ops);
    core::Json claimed = core::Json::array();
    for (const SyncClaim& claim : reading.claims) claimed.push_back(sync_claim_json(claim));
    batch["claims"] = std::move(claimed);
    batch["resolver"] = kSyncResolver;
    reply = std::move(batch);
    return {};
  }));
  return reply;
}

core::Status sync_ack(BooksContext& ctx, std::int64_t through) {
  return write_transaction(ctx, [&](BooksContext& books) -> Status {
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        books.connection,
        "SELECT c.id,c.action,c.earliest,d.doc FROM doc_claims c LEFT JOIN claim_docs d ON "
        "d.claim_id=c.id WHERE c.standing='pending' AND c.txn<=? ORDER BY c.txn,c.rowid",
        {through}));
    const std::optional<std::string> sync_key = TAVORO_TRY(read_sync_key(books));
    for (const RowMap& row : rows) {
      const std::optional<std::string> doc = TAVORO_TRY(row_text(row, "doc"));
      if (!doc) continue;
      TAVORO_TRY(check_claim_doc_key(*doc));
      const std::string_view id = TAVORO_TRY(row_str(row, "id"));
      if (sync_key) {
        TAVORO_TRY(sql_execute(books.connection,
                               "INSERT INTO sync_heads(key,head) VALUES(?,?) ON CONFLICT(key) DO "
                               "UPDATE SET head=excluded.head",
                               {sync_head_key(*sync_key, *doc), std::string(id)}));
      }
      const std::string_view action = TAVORO_TRY(row_str(row, "action"));
      const std::optional<std::string> earliest = TAVORO_TRY(row_text(row, "earliest"));
      if (*doc == kLockDocument && action == kLockDocument) {
        // A lock claim without a date reopens the books: the lock in force is none.
        std::int64_t day = 0;
        if (earliest) day = TAVORO_TRY(claim_day_number(*earliest));
        TAVORO_TRY(set_meta_value(books, kSyncLockedKey, std::to_string(day)));
      }
    }
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE doc_claims SET standing='won', txn=NULL WHERE standing='pending' AND txn<=?",
        {through}));
    TAVORO_TRY(sql_execute(books.connection,
                           "UPDATE doc_claims SET txn=NULL WHERE standing='lost' AND txn<=?",
                           {through}));
    TAVORO_TRY(sql_execute(books.connection, "DELETE FROM sync_outbox WHERE txn<=?", {through}));
    return {};
  });
}

}  // namespace tavoro::db
