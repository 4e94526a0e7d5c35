// Creating and proving a book. The expected table set and fingerprint are not
// written down anywhere: they are read from a book made in memory from the
// embedded schema, once per process, so they can never disagree with it.
#include "db/base/book_open.hpp"

#include <sqlite3.h>

#include <cstring>
#include <variant>

#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/books_schema.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The name filter leaves out SQLite's own tables, such as sqlite_sequence, so only tables that the
// schema text declares are compared.
constexpr std::string_view kTableNames =
    "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name";
// Automatic indexes behind PRIMARY KEY and UNIQUE have a null sql column, and the name filter
// drops them. The fixed order matters because the rows are hashed as one run of bytes.
constexpr std::string_view kSchemaRows =
    "SELECT name,type,sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' ORDER BY name";

Result<std::int64_t> integer_scalar(Connection& connection, std::string_view sql) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// Byte length as an unsigned 64-bit little-endian integer, then the bytes.
void feed_field(std::string& buffer, std::string_view text) {
  auto length = static_cast<std::uint64_t>(text.size());
  // The length prefix keeps field borders in the hash: without it "ab","c" and "a","bc" would feed
  // the same bytes. "meta" gives 04, seven zero bytes, then the four letters; a length of 300
  // (0x012c) starts 2c 01. Shifting the value out gives the same order on every machine.
  for (int byte = 0; byte < 8; ++byte) {
    buffer.push_back(static_cast<char>(length & 0xffu));
    length >>= 8;
  }
  buffer.append(text);
}

// Hashes the stored SQL text itself, not its meaning, so one more space inside a trigger already
// gives another fingerprint.
Result<std::string> schema_fingerprint(Connection& connection) {
  std::string fed;
  const auto feed_row = [&fed](RowMap&& row) -> Result<RowFlow> {
    for (const char* column : {"name", "type", "sql"}) {
      const std::string_view field = TAVORO_TRY(row_str(row, column));
      feed_field(fed, field);
    }
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(connection, kSchemaRows, {}, feed_row));
  const core::Sha256Digest digest = core::sha256(fed);
  return core::to_hex_lower(digest);
}

// A name that is not text means the file is not a book.
Result<std::set<std::string, std::less<>>> table_names(Connection& connection) {
  std::set<std::string, std::less<>> names;
  TAVORO_TRY(query_each_row(connection, kTableNames, {}, [&names](RowMap&& row) -> Result<RowFlow> {
    auto name = row_str(row, "name");
    if (!name) return std::unexpected(core::invalid_database());
    names.emplace(*name);
    return RowFlow::Continue;
  }));
  return names;
}

// Runs from the cheapest proof to the dearest: two header numbers, the table set, the hash of the
// schema, and last the checks that read the data. Each step returns at the first mismatch.
Status check_identity(Connection& connection, bool check_integrity) {
  const std::int64_t application_id =
      TAVORO_TRY(integer_scalar(connection, "PRAGMA application_id"));
  if (application_id != kBooksApplicationId) return std::unexpected(core::invalid_database());
  const std::int64_t user_version = TAVORO_TRY(integer_scalar(connection, "PRAGMA user_version"));
  if (user_version != kBooksUserVersion) return std::unexpected(core::invalid_database());
  // On the first call in the process this builds the in-memory book; a failure there is passed on
  // as it is, since it says nothing about the file being checked.
  const Result<SchemaProof>& proof = built_in_schema_proof();
  if (!proof) return std::unexpected(proof.error());
  const SchemaProof& expected = *proof;
  const auto names = TAVORO_TRY(table_names(connection));
  if (names != expected.table_names) return std::unexpected(core::invalid_database());
  const std::string fingerprint = TAVORO_TRY(schema_fingerprint(connection));
  if (fingerprint != expected.fingerprint) {
    return std::unexpected(core::invalid_database());
  }
  if (!check_integrity) return {};
  return check_database_integrity(connection);
}

}  // namespace

Status create_books_schema(Connection& connection, std::string_view schema_text) {
  // IMMEDIATE takes the write lock at the start, so a second writer is met here and not halfway
  // through the batches.
  TAVORO_TRY(sql_execute_batch(connection, "BEGIN IMMEDIATE"));
  for (const std::string& batch : split_schema_batches(schema_text)) {
    // The result of the ROLLBACK is dropped so that the caller gets the error that caused it.
    if (auto ran = sql_execute_batch(connection, batch); !ran) {
      (void)sql_execute_batch(connection, "ROLLBACK");
      return ran;
    }
  }
  // A COMMIT that fails, on a busy file for instance, can leave the transaction open, so it is
  // rolled back too.
  if (auto committed = sql_execute_batch(connection, "COMMIT"); !committed) {
    (void)sql_execute_batch(connection, "ROLLBACK");
    return committed;
  }
  return {};
}

Result<SchemaProof> read_schema_proof(Connection& connection) {
  SchemaProof proof;
  proof.table_names = TAVORO_TRY(table_names(connection));
  proof.fingerprint = TAVORO_TRY(schema_fingerprint(connection));
  return proof;
}

// The static is initialised once, even when threads race for it, and the reference stays valid
// until the process ends. An error is kept just like a proof: later calls return it without trying
// again.
const Result<SchemaProof>& built_in_schema_proof() {
  static const Result<SchemaProof> proof = []() -> Result<SchemaProof> {
    Connection scratch = TAVORO_TRY(Connection::open_memory());
    TAVORO_TRY(create_books_schema(scratch, books_schema_text()));
    return read_schema_proof(scratch);
  }();
  return proof;
}

Status prepare_books_database(Connection& connection, bool check_integrity) {
  TAVORO_TRY(sql_execute_batch(connection, "PRAGMA foreign_keys=ON"));
  const std::int64_t schema_rows =
      TAVORO_TRY(integer_scalar(connection, "SELECT count(*) FROM sqlite_schema"));
  // A single table, index or trigger is enough to count as not empty. Such a file never gets the
  // schema and goes straight to the proof.
  if (schema_rows == 0) {
    TAVORO_TRY(create_books_schema(connection, books_schema_text()));
  }
  return check_identity(connection, check_integrity);
}

Status check_books_database(Connection& connection) {
  TAVORO_TRY(sql_execute_batch(connection, "PRAGMA foreign_keys=ON"));
  return check_identity(connection, true);
}

Status load_book_image(Connection& connection, std::span<const std::uint8_t> image) {
  // SQLite owns the copy from here on and frees it with the connection, or at
  // once when it refuses it.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.empty() ? 1 : image.size()));
  if (copy == nullptr) return std::unexpected(core::storage_error());
  if (!image.empty()) std::memcpy(copy, image.data(), image.size());
  const auto size = static_cast<sqlite3_int64>(image.size());
  // Both sizes are the image length, so the buffer has no spare room; RESIZEABLE lets SQLite grow
  // it when later writes add pages. The content is not judged here, so a successful load still has
  // to be followed by one of the proofs.
  const int rc =
      sqlite3_deserialize(connection.handle(), "main", copy, size, size,
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) return std::unexpected(core::sqlite_error(rc));
  return {};
}

Status check_database_integrity(Connection& connection) {
  const auto check = TAVORO_TRY(query_all_rows(connection, "PRAGMA quick_check(1)"));
  // The value is compared without naming its column. A damaged database also answers with one row,
  // but its text describes the problem.
  const bool ok = check.size() == 1 && check.front().size() == 1 &&
                  check.front().begin()->second == SqlValue{std::string("ok")};
  if (!ok) return std::unexpected(core::invalid_database());
  // Switching foreign_keys on does not look at rows already stored, so broken references need this
  // query. It gives one row per violation, and the first is enough.
  const std::optional<RowMap> broken_key =
      TAVORO_TRY(query_first_row(connection, "PRAGMA foreign_key_check"));
  if (broken_key) {
    return std::unexpected(core::invalid_database());
  }
  return {};
}

// Text that cannot be serialised, such as a string holding the byte 0xFF, gives an error and no
// hash.
Result<std::string> json_sha256_hex(const core::Json& value) {
  const std::string text = TAVORO_TRY(compact_json_text(value));
  return core::to_hex_lower(core::sha256(text));
}

}  // namespace tavoro::db
