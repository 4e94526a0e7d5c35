// Turning a configured connection into a proven book: creating the schema in an
// empty file, the identity checks (application id, user version, table set,
// schema fingerprint, integrity), loading a whole database image, and the JSON
// fingerprint of documents held for approval.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/connection.hpp"

namespace tavoro::db {

inline constexpr std::int64_t kBooksApplicationId = 1'279'672'643;
inline constexpr std::int64_t kBooksUserVersion = 0;

// Creates the schema when the file is empty (all or nothing), then proves the
// file is a book of exactly this schema; anything else is INVALID_DATABASE and
// nothing is written. Without check_integrity the proof leaves out the
// integrity check (check_database_integrity), which the caller then owes.
Status prepare_books_database(Connection& connection, bool check_integrity = true);

// The proof alone, for a database that must already be a book (a whole book
// brought in from outside): an empty one is INVALID_DATABASE like any other
// file that is not a book of exactly this schema. Writes nothing.
Status check_books_database(Connection& connection);

// Runs schema text batch by batch inside one immediate transaction; the first
// failure rolls everything back and is returned.
Status create_books_schema(Connection& connection, std::string_view schema_text);

// What a book of the built-in schema looks like: its table names and schema
// fingerprint, derived once per process from the embedded schema.
struct SchemaProof {
  std::set<std::string, std::less<>> table_names;
  std::string fingerprint;
};
const Result<SchemaProof>& built_in_schema_proof();

// Table names and fingerprint of the schema the connection holds.
Result<SchemaProof> read_schema_proof(Connection& connection);

// Replaces the connection's main database by a copy of the image bytes.
Status load_book_image(Connection& connection, std::span<const std::uint8_t> image);

// quick_check(1) answers "ok" and foreign_key_check finds nothing, else
// INVALID_DATABASE. Writes nothing.
Status check_database_integrity(Connection& connection);

// Lower-case hexadecimal SHA-256 of the value's compact JSON text.
Result<std::string> json_sha256_hex(const core::Json& value);

}  // namespace tavoro::db
