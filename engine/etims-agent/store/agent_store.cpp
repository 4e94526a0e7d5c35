/*
 * Keeps the agent's state in one SQLite file and turns its rows into typed structs. open prepares
 * the folder, the connection settings and then the schema, in that order, before a store exists to
 * be used. After that, work passes through read or write, which hold the same mutex while a
 * callback uses the connection; write adds a transaction. The free functions take a connection or
 * a row instead of the store, so they can be used inside such a callback without locking again.
 * Row readers stop at the first column that is missing or of the wrong kind.
 */
#include "etims-agent/store/agent_store.hpp"

#include <array>
#include <system_error>

#include "core/result.hpp"

namespace tavoro::etims {
namespace {

// Version 2, created in this order; no table declares a foreign key.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE device (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  device_id TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('master','till')),
  install_id TEXT NOT NULL,
  api_base TEXT NOT NULL,
  environment TEXT NOT NULL CHECK (environment IN ('sandbox','production')),
  tin TEXT NOT NULL,
  bhf_id TEXT NOT NULL,
  serial TEXT NOT NULL,
  sdc_id TEXT NOT NULL,
  mrc_no TEXT NOT NULL,
  dvc_id TEXT NOT NULL,
  taxpayer_name TEXT NOT NULL,
  branch_name TEXT NOT NULL,
  install_date TEXT NOT NULL,
  ledger_json TEXT,
  server_offset_ms INTEGER NOT NULL DEFAULT 0,
  kra_version TEXT,
  last_sync_at INTEGER,
  last_error TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE docs (
  ref TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sale','credit_note')),
  original_ref TEXT,
  invc_no INTEGER NOT NULL UNIQUE,
  cur_rcpt_no INTEGER NOT NULL UNIQUE,
  tot_rcpt_no INTEGER NOT NULL UNIQUE,
  amount_cents INTEGER NOT NULL,
  tax_cents INTEGER NOT NULL,
  issued_at INTEGER NOT NULL,
  receipt_json TEXT NOT NULL,
  sale_body TEXT NOT NULL,
  receipt_body TEXT NOT NULL,
  sale_sent INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL CHECK (state IN ('queued','sent','rejected')),
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at INTEGER,
  error TEXT,
  block_id TEXT,
  settled INTEGER NOT NULL DEFAULT 1,
  refusals INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX docs_state ON docs (state, invc_no);
CREATE TABLE zreports (
  date TEXT PRIMARY KEY,
  rpt_no INTEGER NOT NULL,
  receipts INTEGER NOT NULL,
  sales_cents INTEGER NOT NULL,
  returns_cents INTEGER NOT NULL,
  body TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('queued','sent','rejected')),
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at INTEGER,
  error TEXT,
  created_at INTEGER NOT NULL
);
CREATE TABLE block (
  id TEXT PRIMARY KEY,
  size INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0,
  first_json TEXT NOT NULL,
  totals_json TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE request_log (
  id INTEGER PRIMARY KEY,
  at INTEGER NOT NULL,
  endpoint TEXT NOT NULL,
  request_hash TEXT NOT NULL,
  response_hash TEXT,
  http_status INTEGER,
  result_cd TEXT,
  ms INTEGER NOT NULL
);
CREATE TABLE item_codes (
  key TEXT PRIMARY KEY,
  item_cd TEXT NOT NULL,
  registered INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE records (
  kind TEXT NOT NULL,
  ref TEXT NOT NULL,
  number INTEGER NOT NULL,
  done INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, ref)
);
CREATE TABLE kv (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
PRAGMA user_version = 2;
)sql";

// Version 1 counted no refusals apart; its documents start from none, so each
// still gets its full count of answered refusals before it is given up.
constexpr std::string_view kFromVersion1 =
    "ALTER TABLE docs ADD COLUMN refusals INTEGER NOT NULL DEFAULT 0; PRAGMA user_version = 2;";

// Applied in this order right after opening.
constexpr std::string_view kConnectionSettings =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;";

// The table's CHECK (id = 1) on its primary key means there is at most one row to find.
constexpr std::string_view kSelectDevice = "SELECT * FROM device WHERE id = 1";
constexpr std::string_view kSelectBlock = "SELECT * FROM block LIMIT 1";
// Dates are TEXT, so "newest first" is the order of the strings. The 400 repeats kListedZReports
// from the header, and the two must change together.
constexpr std::string_view kListZReports = "SELECT * FROM zreports ORDER BY date DESC LIMIT 400";
constexpr std::string_view kKvGet = "SELECT value FROM kv WHERE key = ?1";
// Setting a key that exists replaces its value in place instead of failing on the primary key.
constexpr std::string_view kKvSet =
    "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";
constexpr std::string_view kKvDelete = "DELETE FROM kv WHERE key = ?1";
constexpr std::string_view kRecordGet =
    "SELECT number, done FROM records WHERE kind = ?1 AND ref = ?2";
// The update leaves number out, so the first one stored for (kind, ref) stays. MAX keeps done from
// going back: a stored 1 met by a new 0 gives MAX(1, 0) = 1.
constexpr std::string_view kRecordPut =
    "INSERT INTO records (kind, ref, number, done) VALUES (?1, ?2, ?3, ?4) ON CONFLICT(kind, ref) "
    "DO UPDATE SET done = MAX(records.done, excluded.done)";
constexpr std::string_view kLogInsert =
    "INSERT INTO request_log (at, endpoint, request_hash, response_hash, http_status, result_cd, "
    "ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// The log's own savepoint inside a write that books something else.
constexpr std::string_view kLogSavepoint = "SAVEPOINT kra_log";
// The savepoint name must be the same in all three statements, since SQLite finds the savepoint by
// it.
constexpr std::string_view kLogRelease = "RELEASE kra_log";
constexpr std::string_view kLogRollback = "ROLLBACK TO kra_log";
// With a highest id of 10005 this deletes ids up to 5 and keeps 6 to 10005. On an empty table MAX
// is NULL, the comparison is never true and nothing goes. The 10000 repeats kRequestLogRows.
constexpr std::string_view kLogTrim =
    "DELETE FROM request_log WHERE id <= (SELECT MAX(id) - 10000 FROM request_log)";

// A default SqlValue holds monostate, which the connection binds as NULL; an empty string inside
// the optional stays an empty text.
SqlValue text_or_null(const std::optional<std::string>& text) {
  return text ? SqlValue(*text) : SqlValue();
}
SqlValue integer_or_null(const std::optional<std::int64_t>& number) {
  return number ? SqlValue(*number) : SqlValue();
}

// Opens no transaction itself. Both callers supply one, or a savepoint, so that the insert and the
// trim stand or fall together.
AgentStatus insert_kra_log(AgentConnection& connection, const RequestLogEntry& entry,
                           std::int64_t at) {
  // The order is that of ?1 to ?7 in kLogInsert; SQLite would not notice two swapped values of the
  // same kind.
  const std::array<SqlValue, 7> params{at,
                                       entry.endpoint,
                                       entry.request_hash,
                                       text_or_null(entry.response_hash),
                                       integer_or_null(entry.http_status),
                                       text_or_null(entry.result_cd),
                                       entry.ms};
  TAVORO_TRY(connection.execute(kLogInsert, params));
  return connection.execute(kLogTrim);
}

// SQLite reports user_version 0 for a file in which it was never set, which is how a new file is
// recognised.
AgentResult<std::int64_t> store_version(AgentConnection& connection) {
  auto version = connection.query("PRAGMA user_version");
  if (!version || version->size() != 1) return std::unexpected(EtimsAgentError::storage_error());
  return (*version)[0].integer("user_version");
}

// Brings a file of version 0 or 1 to the current version. The first read takes no write lock, so
// opening an up-to-date file does not wait for another writer, and an unknown version is turned
// away before anything is written.
AgentStatus lay_down_schema(AgentConnection& connection) {
  const std::int64_t number = TAVORO_TRY(store_version(connection));
  if (number == kAgentStoreVersion) return {};
  if (number != 0 && number != 1) return std::unexpected(EtimsAgentError::storage_error());
  return connection.immediate([&]() -> AgentStatus {
    // Another process may have laid it down between the read and the lock.
    const std::int64_t now = TAVORO_TRY(store_version(connection));
    if (now == kAgentStoreVersion) return {};
    if (now == 1) return connection.execute_script(kFromVersion1);
    if (now != 0) return std::unexpected(EtimsAgentError::storage_error());
    return connection.execute_script(kSchema);
  });
}

}  // namespace

std::filesystem::path AgentStore::store_path(const std::filesystem::path& app_data_folder) {
  return app_data_folder / kAgentStoreFolder / kAgentStoreFile;
}

AgentResult<std::unique_ptr<AgentStore>> AgentStore::open(
    const std::filesystem::path& app_data_folder) {
  // An empty folder would make the path relative, and the store would land in whatever the working
  // directory is.
  if (app_data_folder.empty()) return std::unexpected(EtimsAgentError::storage_error());
  const std::filesystem::path file = store_path(app_data_folder);
  std::error_code made;
  // The return value is no use as a test, since it is false when the folder already exists; only
  // the error code tells a failure.
  std::filesystem::create_directories(file.parent_path(), made);
  if (made) return std::unexpected(EtimsAgentError::storage_error());
  auto connection = AgentConnection::open(file);
  if (!connection) return std::unexpected(connection.error());
  // These run before any transaction: SQLite cannot switch to WAL inside one, and it ignores
  // foreign_keys there.
  if (auto set = connection->execute_script(kConnectionSettings); !set) {
    return std::unexpected(set.error());
  }
  const std::string busy = "PRAGMA busy_timeout = " + std::to_string(kAgentStoreBusyTimeoutMs);
  if (auto set = connection->execute_script(busy); !set) return std::unexpected(set.error());
  if (auto laid = lay_down_schema(*connection); !laid) return std::unexpected(laid.error());
  // The constructor is private, out of reach of std::make_unique, and the mutex member keeps the
  // store from being moved, so it is handed out by pointer.
  return std::unique_ptr<AgentStore>(new AgentStore(std::move(*connection)));
}

// The mutex is not recursive and stays held until the commit or rollback is over. The work must
// therefore use the connection it is given and not call this store's own methods, which would lock
// again. An error it returns undoes everything it wrote.
AgentStatus AgentStore::write(const std::function<AgentStatus(AgentConnection&)>& work) {
  const std::lock_guard held(lock_);
  return connection_.immediate([&] { return work(connection_); });
}

// Opens no transaction, so two queries in one callback may see different states if another process
// commits in between. The rule against calling the store from inside the work holds here too.
AgentStatus AgentStore::read(const std::function<AgentStatus(AgentConnection&)>& work) {
  const std::lock_guard held(lock_);
  return work(connection_);
}

// No row is a success with an empty optional; an error means that the query failed or the row
// could not be read.
AgentResult<std::optional<DeviceRow>> AgentStore::load_agent_device() {
  std::optional<DeviceRow> device;
  auto done = read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = TAVORO_TRY(connection.query(kSelectDevice));
    if (rows.empty()) return {};
    device = TAVORO_TRY(read_device_row(rows.front()));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return device;
}

// For callers that cannot go on without a device: an absent row becomes not_configured, while a
// storage failure keeps its own error.
AgentResult<DeviceRow> AgentStore::require_agent_device() {
  auto device = TAVORO_TRY(load_agent_device());
  if (!device) return std::unexpected(EtimsAgentError::not_configured());
  return std::move(*device);
}

// The query takes one row without an order, so this relies on the table holding no more than one
// block.
AgentResult<std::optional<BlockRow>> AgentStore::load_number_block() {
  std::optional<BlockRow> block;
  auto done = read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = TAVORO_TRY(connection.query(kSelectBlock));
    if (rows.empty()) return {};
    block = TAVORO_TRY(read_block_row(rows.front()));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return block;
}

// One unreadable row fails the whole list instead of being left out, so a caller does not mistake
// a partial list for a full one.
AgentResult<std::vector<ZReportRow>> AgentStore::list_z_reports() {
  std::vector<ZReportRow> reports;
  auto done = read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = TAVORO_TRY(connection.query(kListZReports));
    reports.reserve(rows.size());
    for (const SqlRow& row : rows) {
      auto report = TAVORO_TRY(read_zreport_row(row));
      reports.push_back(std::move(report));
    }
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return reports;
}

// An empty optional means the key is absent, which differs from a key stored with an empty value.
AgentResult<std::optional<std::string>> AgentStore::agent_kv_get(std::string_view key) {
  std::optional<std::string> value;
  auto done = read([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 1> params{std::string(key)};
    auto rows = TAVORO_TRY(connection.query(kKvGet, params));
    if (rows.empty()) return {};
    value = TAVORO_TRY(rows.front().text("value"));
    return {};
  });
  if (!done) return std::unexpected(done.error());
  return value;
}

AgentStatus AgentStore::agent_kv_set(std::string_view key, std::string_view value) {
  // Goes through the free function so that a lone set and one made inside a larger write use the
  // same upsert.
  return write([&](AgentConnection& connection) { return put_agent_kv(connection, key, value); });
}

AgentStatus put_agent_kv(AgentConnection& connection, std::string_view key,
                         std::string_view value) {
  const std::array<SqlValue, 2> params{std::string(key), std::string(value)};
  return connection.execute(kKvSet, params);
}

// Deleting a key that is not there succeeds, because a DELETE that matches no row still runs to
// its end.
AgentStatus AgentStore::agent_kv_delete(std::string_view key) {
  return write([&](AgentConnection& connection) {
    const std::array<SqlValue, 1> params{std::string(key)};
    return connection.execute(kKvDelete, params);
  });
}

// Works in up to three steps: look the pair up, ask the ledger, store the answer. The lookup and
// the store each take the lock for themselves, so they are not one atomic step. A pair already
// stored returns early with its own done flag, and next_series is not called.
AgentResult<RecordNumber> AgentStore::record_number(std::string_view kind, std::string_view ref,
                                                    const NextSeriesNumber& next_series,
                                                    std::string_view series) {
  std::optional<RecordNumber> kept;
  auto looked = read([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 2> params{std::string(kind), std::string(ref)};
    auto rows = TAVORO_TRY(connection.query(kRecordGet, params));
    if (rows.empty()) return {};
    const auto number = TAVORO_TRY(rows.front().integer("number"));
    const auto done = TAVORO_TRY(rows.front().flag("done"));
    kept = RecordNumber{number, done};
    return {};
  });
  if (!looked) return std::unexpected(looked.error());
  if (kept) return *kept;
  // The ledger is asked without the connection lock held.
  const auto number = TAVORO_TRY(next_series(series, ref));
  // Stored before it is returned: if this write fails the caller gets the error and no number, so
  // it does not go on with one that a later call could not find again.
  TAVORO_TRY(put_record(kind, ref, number, false));
  return RecordNumber{number, false};
}

AgentStatus AgentStore::put_record(std::string_view kind, std::string_view ref, std::int64_t number,
                                   bool done) {
  return write([&](AgentConnection& connection) {
    // SqlValue has no bool, so done is stored as the integer 1 or 0, which flag() turns back when
    // the row is read.
    const std::array<SqlValue, 4> params{std::string(kind), std::string(ref), number,
                                         std::int64_t{done ? 1 : 0}};
    return connection.execute(kRecordPut, params);
  });
}

// For an exchange logged by itself, with its own transaction and with failures reported. Inside a
// write callback use append_kra_log instead, as this one would lock again.
AgentStatus AgentStore::log_kra_request(const RequestLogEntry& entry, std::int64_t at) {
  return write([&](AgentConnection& connection) { return insert_kra_log(connection, entry, at); });
}

// The savepoint lets a failed insert or trim be undone without touching what the enclosing write
// did before it. If it cannot be set, the exchange goes unlogged. ROLLBACK TO undoes the changes
// but leaves the savepoint open, so a RELEASE has to follow it.
void append_kra_log(AgentConnection& connection, const RequestLogEntry& entry, std::int64_t at) {
  if (!connection.execute(kLogSavepoint)) return;
  if (insert_kra_log(connection, entry, at)) {
    if (connection.execute(kLogRelease)) return;
  }
  // Whatever this failure leaves, the enclosing write's commit decides.
  (void)connection.execute(kLogRollback);
  (void)connection.execute(kLogRelease);
}

// Columns are found by name, so their order in SELECT * does not matter, but a renamed column
// fails when it is read, not when the code is built. Columns that may be NULL use the optional
// getters; a plain getter would turn such a NULL into an error. created_at is not carried over.
AgentResult<DeviceRow> read_device_row(const SqlRow& row) {
  DeviceRow device;
  device.device_id = TAVORO_TRY(row.text("device_id"));
  device.role = TAVORO_TRY(row.text("role"));
  device.install_id = TAVORO_TRY(row.text("install_id"));
  device.api_base = TAVORO_TRY(row.text("api_base"));
  device.environment = TAVORO_TRY(row.text("environment"));
  device.tin = TAVORO_TRY(row.text("tin"));
  device.bhf_id = TAVORO_TRY(row.text("bhf_id"));
  device.serial = TAVORO_TRY(row.text("serial"));
  device.sdc_id = TAVORO_TRY(row.text("sdc_id"));
  device.mrc_no = TAVORO_TRY(row.text("mrc_no"));
  device.dvc_id = TAVORO_TRY(row.text("dvc_id"));
  device.taxpayer_name = TAVORO_TRY(row.text("taxpayer_name"));
  device.branch_name = TAVORO_TRY(row.text("branch_name"));
  device.install_date = TAVORO_TRY(row.text("install_date"));
  device.ledger_json = TAVORO_TRY(row.optional_text("ledger_json"));
  device.server_offset_ms = TAVORO_TRY(row.integer("server_offset_ms"));
  device.kra_version = TAVORO_TRY(row.optional_text("kra_version"));
  device.last_sync_at = TAVORO_TRY(row.optional_integer("last_sync_at"));
  device.last_error = TAVORO_TRY(row.optional_text("last_error"));
  return device;
}

// Expects every docs column in the row, so a query that selects only some of them fails here.
// refusals is among them, which is why a version 1 file must be upgraded before its documents can
// be read.
AgentResult<DocRow> read_doc_row(const SqlRow& row) {
  DocRow doc;
  doc.ref = TAVORO_TRY(row.text("ref"));
  doc.kind = TAVORO_TRY(row.text("kind"));
  doc.original_ref = TAVORO_TRY(row.optional_text("original_ref"));
  doc.invc_no = TAVORO_TRY(row.integer("invc_no"));
  doc.cur_rcpt_no = TAVORO_TRY(row.integer("cur_rcpt_no"));
  doc.tot_rcpt_no = TAVORO_TRY(row.integer("tot_rcpt_no"));
  doc.amount_cents = TAVORO_TRY(row.integer("amount_cents"));
  doc.tax_cents = TAVORO_TRY(row.integer("tax_cents"));
  doc.issued_at = TAVORO_TRY(row.integer("issued_at"));
  doc.receipt_json = TAVORO_TRY(row.text("receipt_json"));
  doc.sale_body = TAVORO_TRY(row.text("sale_body"));
  doc.receipt_body = TAVORO_TRY(row.text("receipt_body"));
  // Stored as an integer, so 0 reads as false and 1 as true.
  doc.sale_sent = TAVORO_TRY(row.flag("sale_sent"));
  doc.state = TAVORO_TRY(row.text("state"));
  doc.attempts = TAVORO_TRY(row.integer("attempts"));
  doc.next_attempt_at = TAVORO_TRY(row.optional_integer("next_attempt_at"));
  doc.error = TAVORO_TRY(row.optional_text("error"));
  doc.block_id = TAVORO_TRY(row.optional_text("block_id"));
  doc.settled = TAVORO_TRY(row.flag("settled"));
  doc.refusals = TAVORO_TRY(row.integer("refusals"));
  return doc;
}

// Needs the full zreports row. Here next_attempt_at and error may be NULL, and created_at is
// carried over, unlike in the device and block readers.
AgentResult<ZReportRow> read_zreport_row(const SqlRow& row) {
  ZReportRow report;
  report.date = TAVORO_TRY(row.text("date"));
  report.rpt_no = TAVORO_TRY(row.integer("rpt_no"));
  report.receipts = TAVORO_TRY(row.integer("receipts"));
  report.sales_cents = TAVORO_TRY(row.integer("sales_cents"));
  report.returns_cents = TAVORO_TRY(row.integer("returns_cents"));
  report.body = TAVORO_TRY(row.text("body"));
  report.state = TAVORO_TRY(row.text("state"));
  report.attempts = TAVORO_TRY(row.integer("attempts"));
  report.next_attempt_at = TAVORO_TRY(row.optional_integer("next_attempt_at"));
  report.error = TAVORO_TRY(row.optional_text("error"));
  report.created_at = TAVORO_TRY(row.integer("created_at"));
  return report;
}

// The two JSON columns are passed on as text without being parsed, so malformed JSON is not
// noticed here.
AgentResult<BlockRow> read_block_row(const SqlRow& row) {
  BlockRow block;
  block.id = TAVORO_TRY(row.text("id"));
  block.size = TAVORO_TRY(row.integer("size"));
  block.used = TAVORO_TRY(row.integer("used"));
  block.first_json = TAVORO_TRY(row.text("first_json"));
  block.totals_json = TAVORO_TRY(row.text("totals_json"));
  return block;
}

// The values are matched by position, so their order must follow the fields of EtimsZReport;
// swapping two of the integers would still compile. The row is taken by value so that its strings
// can be moved out.
EtimsZReport zreport_row_into_view(ZReportRow row) {
  return {std::move(row.date), row.rpt_no,      std::move(row.state),
          row.receipts,        row.sales_cents, row.returns_cents};
}

}  // namespace tavoro::etims
