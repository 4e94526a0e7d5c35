// The only way engine code reaches a book: statement functions over the
// connection with positional parameters, rows as maps by column name, the host's
// clock and ids, and the book's meta settings with their key rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/enum_words.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "db/base/books_context.hpp"
#include "db/base/connection.hpp"

struct sqlite3_value;

namespace tavoro::db {

using Blob = std::vector<std::uint8_t>;

// One SQLite value: null (std::monostate), integer, real, text or blob.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// Null for an absent text.
SqlValue sql_optional_text(const std::optional<std::string>& text);

// Positional parameters: a braced list at the call, or any contiguous range.
class SqlParams {
 public:
  SqlParams() = default;
  SqlParams(std::initializer_list<SqlValue> values) : values_(values.begin(), values.size()) {}
  SqlParams(std::span<const SqlValue> values) : values_(values) {}
  SqlParams(const std::vector<SqlValue>& values) : values_(values) {}

  std::span<const SqlValue> values() const { return values_; }

 private:
  std::span<const SqlValue> values_;
};

// One result row by column name, ordered by name. Two result columns of one
// name keep the later one.
using RowMap = std::map<std::string, SqlValue, std::less<>>;

enum class RowFlow { Continue, Stop };
using RowHandler = std::function<Result<RowFlow>(RowMap&&)>;

// For statements that return no rows; the number of rows the statement changed.
// A statement that yields a row fails with STORAGE_ERROR.
Result<std::int64_t> sql_execute(Connection& connection, std::string_view sql,
                                 SqlParams params = {});
// One or more statements without parameters (pragmas, savepoints, schema
// batches); rows they yield are ignored.
Status sql_execute_batch(Connection& connection, std::string_view sql);
// Hands each row to the handler until it says stop; its error ends the query and
// is returned as it is.
Status query_each_row(Connection& connection, std::string_view sql, SqlParams params,
                      const RowHandler& handler);
Result<std::optional<RowMap>> query_first_row(Connection& connection, std::string_view sql,
                                              SqlParams params = {});
Result<std::vector<RowMap>> query_all_rows(Connection& connection, std::string_view sql,
                                           SqlParams params = {});
// The first row's value in the column first by name; null when there is no row.
Result<SqlValue> query_scalar(Connection& connection, std::string_view sql, SqlParams params = {});
// That value as text; nothing for no row or a null, STORAGE_ERROR for another
// kind of value.
Result<std::optional<std::string>> query_optional_text(Connection& connection, std::string_view sql,
                                                       SqlParams params = {});
// The integer the query's first row holds first (a COUNT or a MAX); no row or
// another kind of value is STORAGE_ERROR.
Result<std::int64_t> query_count(Connection& connection, std::string_view sql,
                                 SqlParams params = {});

// A row read in place by column position, for long walks (the journal's chain
// check) where a RowMap per row costs more than the work done with it. Texts
// point into the statement and last until the next step.
class ColumnRow {
 public:
  explicit ColumnRow(sqlite3_stmt* statement) : statement_(statement) {}

  bool is_null(int column) const;
  // UTF-8 text; null or another type is STORAGE_ERROR.
  Result<std::string_view> text(int column) const;
  // Nothing for null; another type is STORAGE_ERROR.
  Result<std::optional<std::string_view>> optional_text(int column) const;
  // An integer; null or another type is STORAGE_ERROR.
  Result<std::int64_t> integer(int column) const;
  // A REAL; null or another type is STORAGE_ERROR.
  Result<double> real(int column) const;

 private:
  sqlite3_value* value(int column) const;

  sqlite3_stmt* statement_;
};

// A query its caller steps, so that a walk can read two queries side by side
// (both inside the connection's one read transaction while they are open).
class RowCursor {
 public:
  static Result<RowCursor> open(Connection& connection, std::string_view sql,
                                SqlParams params = {});

  // Steps to the next row: true when there is one, which row() then reads;
  // false from the end on, and after a failure.
  Result<bool> next();
  const ColumnRow& row() const { return row_; }

 private:
  explicit RowCursor(StatementLease statement);

  StatementLease statement_;
  ColumnRow row_;
  bool done_ = false;
};

using ColumnRowHandler = std::function<Result<RowFlow>(const ColumnRow&)>;

// As query_each_row, with each row read in place.
Status query_each_column_row(Connection& connection, std::string_view sql, SqlParams params,
                             const ColumnRowHandler& handler);

// The column's text; missing, null or another type is STORAGE_ERROR.
Result<std::string_view> row_str(const RowMap& row, std::string_view column);
// The column's text as an owned string; as row_str otherwise.
Result<std::string> row_string(const RowMap& row, std::string_view column);
// The column's text, or nothing for null; missing or another type is STORAGE_ERROR.
Result<std::optional<std::string>> row_text(const RowMap& row, std::string_view column);
// The column's date YYYY-MM-DD: as row_str, then the date's own message for a
// text that is not one.
Result<std::string> row_date(const RowMap& row, std::string_view column);
// As row_date, with null read as nothing.
Result<std::optional<std::string>> row_optional_date(const RowMap& row, std::string_view column);
// The column's integer; missing, null or another type is STORAGE_ERROR.
Result<std::int64_t> row_int(const RowMap& row, std::string_view column);

// The column's word among `words`, or nothing for null; missing, another type or
// a word not among them is STORAGE_ERROR.
template <class Enum, std::size_t N>
Result<std::optional<Enum>> row_optional_word(const RowMap& row, std::string_view column,
                                              const std::array<std::string_view, N>& words) {
  const std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  if (!text) return std::nullopt;
  const std::optional<Enum> value = core::parse_enum_word<Enum>(words, *text);
  if (!value) return std::unexpected(core::storage_error());
  return value;
}

// As row_optional_word, with null a STORAGE_ERROR too.
template <class Enum, std::size_t N>
Result<Enum> row_word(const RowMap& row, std::string_view column,
                      const std::array<std::string_view, N>& words) {
  const std::optional<Enum> value = TAVORO_TRY(row_optional_word<Enum>(row, column, words));
  if (!value) return std::unexpected(core::storage_error());
  return *value;
}

// The host clock's answer when it is RFC 3339 text of at most 64 bytes, else
// INVALID_INPUT "Invalid clock time".
Result<std::string> clock_now_text(const BooksContext& ctx);
// That instant in whole milliseconds since 1970 (fractions truncated); before
// 1970 is "Invalid clock time".
Result<std::int64_t> clock_now_ms(const BooksContext& ctx);
// Milliseconds since 1970 of RFC 3339 text (fractions below a millisecond
// dropped); nothing when the text does not read.
std::optional<std::int64_t> rfc3339_ms(std::string_view text);
// The host id source's answer when it is a valid record identifier.
Result<std::string> new_id(const BooksContext& ctx);

inline constexpr std::size_t kMaxMetaKeyBytes = 256;
inline constexpr std::size_t kMaxMetaValueBytes = 1'048'576;

Result<std::optional<std::string>> get_meta_value(BooksContext& ctx, std::string_view key);
// Writes inside its own write transaction; no audit event of its own.
Status set_meta_value(BooksContext& ctx, std::string_view key, std::string_view value);

// Compact JSON text of a value for storage; text that is not UTF-8 anywhere in
// it is STORAGE_ERROR.
Result<std::string> compact_json_text(const core::Json& value);

}  // namespace tavoro::db
