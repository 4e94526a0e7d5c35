// The seed: every existing row of the synced tables written to the outbox as an
// insert, so the first device of a space sends the whole book. Tables go in
// catalogue order, each in transactions of about 200 rows, the smallest parts
// in which the read can hand the seed out (it never splits a transaction).
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/capture.hpp"
#include "db/base/sync/synced_tables.hpp"
#include "db/base/write_transaction.hpp"
#include "db/sync/sync.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kSeedRowsPerTxn = 200;

Result<core::Json> seed_value(const SqlValue& value) {
  if (std::holds_alternative<Blob>(value)) return std::unexpected(core::storage_error());
  return sync_value_json(value);
}

struct SeedRun {
  BooksContext& ctx;
  std::int64_t now_ms;
  std::int64_t rows_in_txn = 0;

  Status next_txn() {
    TAVORO_TRY(begin_sync_txn(ctx.connection, now_ms));
    rows_in_txn = 0;
    return {};
  }

  Status write(const SyncTable& table, const RowMap& row) {
    core::Json pk = core::Json::array();
    for (std::string_view column : table.key_columns) {
      const auto found = row.find(column);
      if (found == row.end()) return std::unexpected(core::storage_error());
      core::Json value = TAVORO_TRY(seed_value(found->second));
      pk.push_back(std::move(value));
    }
    // The row map keeps its columns in byte order of their names.
    core::Json cols = core::Json::object();
    for (const auto& [name, value] : row) {
      if (table.is_local(name) || table.is_blob(name)) continue;
      cols[name] = TAVORO_TRY(seed_value(value));
    }
    const std::string pk_text = TAVORO_TRY(compact_json_text(pk));
    const std::string cols_text = TAVORO_TRY(compact_json_text(cols));
    static const std::string insert =
        "INSERT INTO sync_outbox(txn,hlc,tbl,pk,op,cols) SELECT txn," + next_stamp_sql("NULL") +
        ",?,?,'i',? FROM tavoro_sync_context WHERE singleton=1";
    TAVORO_TRY(sql_execute(ctx.connection, insert, {std::string(table.name), pk_text, cols_text}));
    if (table.mutable_rows) {
      TAVORO_TRY(sql_execute(ctx.connection,
                             "INSERT INTO sync_clock(tbl,pk,col,hlc) SELECT tbl,pk,'*',hlc FROM "
                             "sync_outbox WHERE id=last_insert_rowid() ON CONFLICT(tbl,pk,col) "
                             "DO UPDATE SET hlc=max(hlc,excluded.hlc)"));
    }
    ++rows_in_txn;
    return {};
  }

  // A table without rowids is seeded in the order of its key.
  Status seed_table(const SyncTable& table, bool without_rowid) {
    TAVORO_TRY(next_txn());
    const std::string filter =
        table.name == "meta" ? " WHERE " + synced_meta_condition("") : std::string();
    std::string order(table.order_by);
    if (without_rowid && order == "rowid") {
      order.clear();
      for (std::string_view column : table.key_columns) {
        order += (order.empty() ? "" : ",") + quote_identifier(column);
      }
    }
    const std::string sql =
        "SELECT * FROM " + quote_identifier(table.name) + filter + " ORDER BY " + order;
    const SyncTable* lines = table.name == "entries" ? synced_table("entry_lines") : nullptr;
    return query_each_row(ctx.connection, sql, {}, [&](RowMap&& row) -> Result<RowFlow> {
      if (rows_in_txn >= kSeedRowsPerTxn) TAVORO_TRY(next_txn());
      TAVORO_TRY(write(table, row));
      if (lines == nullptr) return RowFlow::Continue;
      // An entry's lines travel in its transaction, however many there are.
      const auto id = row.find("id");
      if (id == row.end()) return std::unexpected(core::storage_error());
      TAVORO_TRY(query_each_row(ctx.connection,
                                "SELECT * FROM entry_lines WHERE entry_id=? ORDER BY line_no",
                                {id->second}, [&](RowMap&& line) -> Result<RowFlow> {
                                  TAVORO_TRY(write(*lines, line));
                                  return RowFlow::Continue;
                                }));
      return RowFlow::Continue;
    });
  }
};

enum class Held { No, WithRowid, WithoutRowid };

Result<Held> held_table(Connection& connection, std::string_view name) {
  const SqlValue sql = TAVORO_TRY(
      query_scalar(connection, "SELECT upper(sql) FROM sqlite_master WHERE type='table' AND name=?",
                   {std::string(name)}));
  const auto* text = std::get_if<std::string>(&sql);
  if (text == nullptr) return Held::No;
  return text->find("WITHOUT ROWID") == std::string::npos ? Held::WithRowid : Held::WithoutRowid;
}

}  // namespace

core::Status seed_sync_outbox(BooksContext& ctx, std::int64_t now_ms) {
  SeedRun run{ctx, now_ms};
  for (const SyncTable& table : synced_tables()) {
    // Lines travel with their entry; a catalogue table this book lacks holds nothing.
    if (table.name == "entry_lines") continue;
    const Held held = TAVORO_TRY(held_table(ctx.connection, table.name));
    if (held != Held::No) TAVORO_TRY(run.seed_table(table, held == Held::WithoutRowid));
  }
  return run.next_txn();
}

}  // namespace tavoro::db
