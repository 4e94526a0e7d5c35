// The capture triggers, generated from the synced-table catalogue. Each change
// writes its outbox row inside the statement that made it, so no engine code
// beyond the stamp function runs per change and a rolled-back write takes its
// captured changes with it.
#include "db/base/sync/capture.hpp"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.hpp"
#include "db/base/connection.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/hlc.hpp"
#include "db/base/sync/synced_tables.hpp"

namespace tavoro::db {
namespace {

// Columns whose document and its clock travel together in every update, so the
// receiving device can merge edits of different fields.
bool carried_with_document(std::string_view table, std::string_view column) {
  if (table == "employees") return column == "data_json" || column == "data_clock_json";
  if (table == "xr_records") return column == "input_json" || column == "input_clock_json";
  return false;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string key_expression(const SyncTable& table, std::string_view row) {
  std::vector<std::string> parts;
  for (std::string_view column : table.key_columns) {
    parts.push_back(std::string(row) + "." + quote_identifier(column));
  }
  return "json_array(" + joined(parts, ",") + ")";
}

std::string meta_filter(const SyncTable& table, std::string_view row) {
  if (table.name != "meta") return {};
  return " AND " + synced_meta_condition(row);
}

// The newest stamp the row holds; rows of a table written once hold none.
std::string row_floor(const SyncTable& table, std::string_view row) {
  if (!table.mutable_rows) return "NULL";
  return "(SELECT MAX(hlc) FROM sync_clock WHERE tbl=" + sql_text_literal(table.name) +
         " AND pk=" + key_expression(table, row) + ")";
}

std::string outbox_statement(const SyncTable& table, std::string_view row, char op,
                             const std::string& cols) {
  return "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op,cols) SELECT txn," +
         next_stamp_sql(row_floor(table, row)) + "," + sql_text_literal(table.name) + "," +
         key_expression(table, row) + ",'" + op + "'," + cols +
         " FROM tavoro_sync_context WHERE singleton=1;";
}

// A row's stored stamps only move forward, so no change can make a device
// believe its edit won over one it had already taken.
constexpr std::string_view kStampForward =
    " ON CONFLICT(tbl,pk,col) DO UPDATE SET hlc=max(hlc,excluded.hlc);";

std::string capture_trigger_name(std::string_view table, std::string_view suffix) {
  return "tavoro_sync_" + std::string(table) + std::string(suffix);
}

std::string trigger_name(const SyncTable& table, std::string_view suffix) {
  return quote_identifier(capture_trigger_name(table.name, suffix));
}

constexpr std::string_view kCaptureOn =
    " WHEN (SELECT enabled FROM tavoro_sync_context WHERE "
    "singleton=1)";

std::string row_clock_statement(std::string_view col) {
  return "INSERT INTO sync_clock(tbl,pk,col,hlc) SELECT tbl,pk,'" + std::string(col) +
         "',hlc FROM sync_outbox WHERE id=last_insert_rowid()" + std::string(kStampForward);
}

std::string insert_trigger(const SyncTable& table, const std::vector<std::string>& columns) {
  std::vector<std::string> members;
  for (const std::string& column : columns) {
    if (table.is_blob(column)) continue;
    members.push_back(sql_text_literal(column) + ",NEW." + quote_identifier(column));
  }
  const std::string cols = "json_object(" + joined(members, ",") + ")";
  return "CREATE TEMP TRIGGER " + trigger_name(table, "_i") + " AFTER INSERT ON main." +
         quote_identifier(table.name) + std::string(kCaptureOn) + meta_filter(table, "NEW") +
         " BEGIN " + outbox_statement(table, "NEW", 'i', cols) + " " +
         (table.mutable_rows ? row_clock_statement("*") : std::string()) + " END;";
}

std::string update_trigger(const SyncTable& table, const std::vector<std::string>& columns) {
  std::vector<std::string> changes;
  std::vector<std::string> members;
  for (const std::string& column : columns) {
    const std::string q = quote_identifier(column);
    const std::string changed = "NEW." + q + " IS NOT OLD." + q;
    changes.push_back(changed);
    const bool carried = table.is_group(column) || carried_with_document(table.name, column);
    const std::string value = table.is_blob(column) ? "1" : "NEW." + q;
    members.push_back(sql_text_literal(column) + ",CASE WHEN " + (carried ? "1" : changed) +
                      " THEN json_array(" + value + ") END");
  }
  const std::string cols = "json_object(" + joined(members, ",") + ")";
  return "CREATE TEMP TRIGGER " + trigger_name(table, "_u") + " AFTER UPDATE ON main." +
         quote_identifier(table.name) + std::string(kCaptureOn) + " AND (" +
         joined(changes, " OR ") + ")" + meta_filter(table, "NEW") + " BEGIN " +
         outbox_statement(table, "NEW", 'u', cols) +
         " INSERT INTO sync_clock(tbl,pk,col,hlc) SELECT o.tbl,o.pk,j.key,o.hlc FROM "
         "sync_outbox o,json_each(o.cols) j WHERE o.id=last_insert_rowid() AND j.type<>'null'" +
         std::string(kStampForward) + " END;";
}

std::string delete_trigger(const SyncTable& table) {
  return "CREATE TEMP TRIGGER " + trigger_name(table, "_d") + " AFTER DELETE ON main." +
         quote_identifier(table.name) + std::string(kCaptureOn) + meta_filter(table, "OLD") +
         " BEGIN " + outbox_statement(table, "OLD", 'd', "NULL") + " " +
         row_clock_statement("_del") + " END;";
}

}  // namespace

// The connection's clock as its captured changes ticked it: `kept` for the
// writes that ended, `pending` for the open write's changes. Held here rather
// than in the context, so no change writes a temporary table (that made every
// captured statement open, journal and commit the temporary database) and no
// write ends with a statement to store its clock.
struct SyncTicks {
  std::optional<SyncClock> kept;
  std::optional<SyncClock> pending;
};

namespace {

// The connection holds its ticks, and closes its database before it lets them
// go, so the function reaches them by a plain pointer.
SyncTicks& ticks_of(sqlite3_context* context) {
  return *static_cast<SyncTicks*>(sqlite3_user_data(context));
}

void result_stamp(sqlite3_context* context, const SyncClock& clock) {
  const Result<std::string> stamp = format_hlc(clock);
  if (!stamp) {
    sqlite3_result_error(context, core::kInvalidSyncClock.data(),
                         static_cast<int>(core::kInvalidSyncClock.size()));
    return;
  }
  sqlite3_result_text(context, stamp->data(), static_cast<int>(stamp->size()), SQLITE_TRANSIENT);
}

// Lifts the stamp one tick past the row's newest stamp, under this device's
// node, unless it is above that already (or the row holds none).
void lift_above_floor(sqlite3_value* floor_value, SyncClock& stamp) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(floor_value));
  if (text == nullptr) return;
  const auto floor =
      parse_hlc(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(floor_value))));
  if (!floor || std::tie(stamp.ms, stamp.counter, stamp.node) >
                    std::tie(floor->ms, floor->counter, floor->node))
    return;
  stamp.ms = floor->ms;
  stamp.counter = floor->counter;
  core::tick_hlc(stamp, 0);
}

// tavoro_sync_stamp(ms, counter, wall, node, row floor); see next_stamp_sql.
void next_stamp(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
  const sqlite3_int64 ms = sqlite3_value_int64(argv[0]);
  const sqlite3_int64 counter = sqlite3_value_int64(argv[1]);
  const sqlite3_int64 wall = sqlite3_value_int64(argv[2]);
  const auto* node = reinterpret_cast<const char*>(sqlite3_value_text(argv[3]));
  if (ms < 0 || counter < 0 || counter > kMaxHlcCounter || wall < 0 || node == nullptr) {
    sqlite3_result_error(context, core::kInvalidSyncClock.data(),
                         static_cast<int>(core::kInvalidSyncClock.size()));
    return;
  }
  SyncTicks& ticks = ticks_of(context);
  if (!ticks.pending) ticks.pending = ticks.kept ? *ticks.kept : SyncClock{};
  SyncClock& clock = *ticks.pending;
  const auto floor_ms = static_cast<std::uint64_t>(ms);
  const auto floor_counter = static_cast<std::uint32_t>(counter);
  if (floor_ms > clock.ms || (floor_ms == clock.ms && floor_counter > clock.counter)) {
    clock.ms = floor_ms;
    clock.counter = floor_counter;
  }
  clock.node.assign(node, static_cast<std::size_t>(sqlite3_value_bytes(argv[3])));
  core::tick_hlc(clock, static_cast<std::uint64_t>(wall));
  SyncClock stamp = clock;
  lift_above_floor(argv[4], stamp);
  result_stamp(context, stamp);
}

}  // namespace

std::string next_stamp_sql(std::string_view row_floor) {
  return "tavoro_sync_stamp(ms,counter,wall,node," + std::string(row_floor) + ")";
}

std::string newest_stamp_of_key_sql(std::string_view table, std::string_view key_column) {
  return "(SELECT MAX(hlc) FROM " + std::string(table) + " WHERE " + std::string(key_column) +
         "=?)";
}

core::Status register_tick_functions(Connection& connection) {
  auto ticks = std::make_shared<SyncTicks>();
  const int rc =
      sqlite3_create_function_v2(connection.handle(), "tavoro_sync_stamp", 5, SQLITE_UTF8,
                                 ticks.get(), next_stamp, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(core::sqlite_error(rc));
  connection.hold_sync_ticks(std::move(ticks));
  return {};
}

void keep_ticked_clock(Connection& connection) {
  SyncTicks* ticks = connection.sync_ticks();
  if (ticks == nullptr || !ticks->pending) return;
  ticks->kept = std::move(ticks->pending);
  ticks->pending.reset();
}

void forget_ticked_clock(Connection& connection) {
  if (SyncTicks* ticks = connection.sync_ticks()) ticks->pending.reset();
}

void reset_ticked_clock(Connection& connection) {
  if (SyncTicks* ticks = connection.sync_ticks()) *ticks = SyncTicks{};
}

core::Result<std::vector<std::string>> captured_columns(Connection& connection,
                                                        const SyncTable& table) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(connection, "PRAGMA table_info(" + quote_identifier(table.name) + ")"));
  std::vector<std::string> columns;
  for (const RowMap& row : rows) {
    const std::string_view name = TAVORO_TRY(row_str(row, "name"));
    if (!table.is_local(name)) columns.emplace_back(name);
  }
  return columns;
}

std::vector<std::string> capture_trigger_statements(const SyncTable& table,
                                                    const std::vector<std::string>& columns) {
  std::vector<std::string> statements{insert_trigger(table, columns)};
  if (table.mutable_rows) {
    statements.push_back(update_trigger(table, columns));
    statements.push_back(delete_trigger(table));
  }
  return statements;
}

namespace {

// What the captured columns are read from: the name and text of every table and
// view in every schema of the connection (PRAGMA table_info looks through them
// all). A table's text in sqlite_schema is rewritten by every ALTER TABLE, so
// the same stamp means the same columns for every catalogue table.
Result<std::string> tables_stamp(Connection& connection) {
  std::string stamp;
  const auto feed = [&stamp](std::string_view text) {
    stamp += std::to_string(text.size());
    stamp += ':';
    stamp += text;
  };
  const std::vector<RowMap> schemas =
      TAVORO_TRY(query_all_rows(connection, "SELECT name FROM pragma_database_list ORDER BY seq"));
  for (const RowMap& schema : schemas) {
    const std::string_view name = TAVORO_TRY(row_str(schema, "name"));
    feed(name);
    TAVORO_TRY(query_each_row(connection,
                              "SELECT name,coalesce(sql,'') AS sql FROM " + quote_identifier(name) +
                                  ".sqlite_schema WHERE type IN ('table','view') ORDER BY name",
                              {}, [&feed](RowMap&& row) -> Result<RowFlow> {
                                const std::string_view table = TAVORO_TRY(row_str(row, "name"));
                                const std::string_view text = TAVORO_TRY(row_str(row, "sql"));
                                feed(table);
                                feed(text);
                                return RowFlow::Continue;
                              }));
  }
  return stamp;
}

// One capture trigger: its name, its table and the statement that creates it.
struct CaptureTrigger {
  std::string name;
  std::string table;
  std::string statement;
};

// Every capture trigger of the catalogue tables this book holds, in catalogue
// order, each table's in the order of capture_trigger_statements.
Result<std::vector<CaptureTrigger>> capture_triggers(Connection& connection) {
  std::vector<CaptureTrigger> triggers;
  for (const SyncTable& table : synced_tables()) {
    const std::vector<std::string> columns = TAVORO_TRY(captured_columns(connection, table));
    // A catalogue table this book does not hold yet has nothing to capture.
    if (columns.empty()) continue;
    constexpr std::array<std::string_view, 3> kSuffixes{"_i", "_u", "_d"};
    std::vector<std::string> statements = capture_trigger_statements(table, columns);
    for (std::size_t i = 0; i < statements.size(); ++i) {
      triggers.push_back({capture_trigger_name(table.name, kSuffixes[i]), std::string(table.name),
                          std::move(statements[i])});
    }
  }
  return triggers;
}

// Every statement that (re)creates the triggers, as one text in catalogue order:
// each table's old triggers dropped, so installing again replaces the
// connection's triggers instead of failing, then its new ones created.
std::string trigger_batch(const std::vector<CaptureTrigger>& triggers) {
  std::string batch;
  std::string_view table;
  for (const CaptureTrigger& trigger : triggers) {
    if (trigger.table != table) {
      table = trigger.table;
      for (std::string_view suffix : {"_i", "_u", "_d"}) {
        batch += "DROP TRIGGER IF EXISTS temp." +
                 quote_identifier(capture_trigger_name(table, suffix)) + ";\n";
      }
    }
    batch += trigger.statement;
    batch += '\n';
  }
  return batch;
}

struct GeneratedTriggers {
  std::string stamp;
  std::vector<CaptureTrigger> triggers;
  std::string batch;
};

Result<GeneratedTriggers> generate_triggers(Connection& connection, std::string stamp) {
  std::vector<CaptureTrigger> triggers = TAVORO_TRY(capture_triggers(connection));
  std::string batch = trigger_batch(triggers);
  return GeneratedTriggers{std::move(stamp), std::move(triggers), std::move(batch)};
}

// The row SQLite itself keeps for a temporary trigger: its text from the name on,
// after "CREATE TRIGGER", without the closing semicolon.
std::string stored_trigger_text(std::string_view statement) {
  constexpr std::string_view kCreate = "CREATE TEMP TRIGGER ";
  statement.remove_prefix(kCreate.size());
  if (statement.ends_with(';')) statement.remove_suffix(1);
  return "CREATE TRIGGER " + std::string(statement);
}

// The capture triggers the connection's temporary schema holds.
Result<std::int64_t> capture_trigger_count(Connection& connection) {
  const SqlValue found =
      TAVORO_TRY(query_scalar(connection,
                              "SELECT count(*) FROM temp.sqlite_schema WHERE type='trigger' AND "
                              "name GLOB 'tavoro_sync_*'"));
  const auto* count = std::get_if<std::int64_t>(&found);
  if (count == nullptr) return std::unexpected(core::storage_error());
  return *count;
}

// A connection's first triggers, written as the rows of its temporary schema
// and taken in by SQLite in one load of that schema. Each CREATE TRIGGER
// instead writes its row, then scans the whole temporary schema for it and
// walks every trigger already there, so with about 360 triggers the work grew
// with their square: it was a quarter of the sync tests' processor time. The
// rows are those CREATE TRIGGER writes and SQLite parses them as it parses its
// own, so the triggers behave alike.
Status write_first_triggers(Connection& connection, const std::vector<CaptureTrigger>& triggers) {
  for (const CaptureTrigger& trigger : triggers) {
    TAVORO_TRY(sql_execute(connection,
                           "INSERT INTO temp.sqlite_schema(type,name,tbl_name,rootpage,sql) "
                           "VALUES('trigger',?,?,0,?)",
                           {trigger.name, trigger.table, stored_trigger_text(trigger.statement)}));
  }
  // A new schema version makes SQLite read the temporary schema again before
  // the next statement that uses it, which the count below is.
  const SqlValue version = TAVORO_TRY(query_scalar(connection, "PRAGMA temp.schema_version"));
  const auto* number = std::get_if<std::int64_t>(&version);
  if (number == nullptr) return std::unexpected(core::storage_error());
  TAVORO_TRY(
      sql_execute_batch(connection, "PRAGMA temp.schema_version=" + std::to_string(*number + 1)));
  return {};
}

Status install_first_triggers(Connection& connection, const std::vector<CaptureTrigger>& triggers) {
  sqlite3* db = connection.handle();
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr) != SQLITE_OK) {
    return std::unexpected(core::storage_error());
  }
  Status written = write_first_triggers(connection, triggers);
  sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, nullptr);
  if (!written) return written;
  // Loads the schema again, with its errors reported now that it is no longer
  // writable, and proves SQLite holds every trigger.
  const std::int64_t loaded = TAVORO_TRY(capture_trigger_count(connection));
  if (static_cast<std::size_t>(loaded) != triggers.size()) {
    return std::unexpected(core::storage_error());
  }
  return {};
}

// SQLite's defensive mode keeps the schema from being written: then the
// triggers are created one by one.
bool schema_writable(Connection& connection) {
  int defensive = 0;
  return sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive) ==
             SQLITE_OK &&
         defensive == 0;
}

Status install_triggers(Connection& connection, const GeneratedTriggers& generated) {
  if (generated.triggers.empty()) return {};
  if (schema_writable(connection)) {
    const std::int64_t held = TAVORO_TRY(capture_trigger_count(connection));
    if (held == 0) return install_first_triggers(connection, generated.triggers);
  }
  return sql_execute_batch(connection, generated.batch);
}

}  // namespace

core::Status sync_trigger_sql(Connection& connection) {
  // Every proven book of this build has the same tables, so the triggers made
  // for the first book the process installs them on serve every later book of
  // the same tables; another book's are generated for it alone. Reading each
  // table's columns and writing every trigger's text was about half of opening a
  // book. The catalogue is compiled in and never changes in a process, and the
  // first book's triggers are never replaced, so every thread may read them.
  std::string stamp = TAVORO_TRY(tables_stamp(connection));
  static const std::optional<GeneratedTriggers> first =
      [&connection, &stamp]() -> std::optional<GeneratedTriggers> {
    Result<GeneratedTriggers> generated = generate_triggers(connection, stamp);
    if (!generated) return std::nullopt;
    return std::move(*generated);
  }();
  if (first && first->stamp == stamp) return install_triggers(connection, *first);
  const GeneratedTriggers generated = TAVORO_TRY(generate_triggers(connection, std::move(stamp)));
  return install_triggers(connection, generated);
}

}  // namespace tavoro::db
