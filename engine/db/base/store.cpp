// Statement functions over the connection: binding, stepping, reading rows
// (text checked as UTF-8), every SQLite failure through the engine's mapping; the
// host clock and ids; the meta settings and their key rules.
#include "db/base/store.hpp"

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/book_today.hpp"
#include "core/compact_json.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

// Shared by clock_now_text and clock_now_ms, so that an unreadable clock and an instant before
// 1970 are refused in the same words.
constexpr std::string_view kInvalidClockTime = "Invalid clock time";
constexpr std::size_t max_clock_text_bytes = 64;
constexpr std::int64_t kMsPerSecond = 1'000;

// Most stored text is ASCII, which needs no decoding to be known UTF-8; eight
// bytes are tested at a time.
bool is_ascii(std::string_view text) {
  // One bit per byte, the one set in bytes of 0x80 and above. The pattern is the same in each
  // byte, so the machine's byte order does not matter.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::uint64_t seen = 0;
  std::size_t pos = 0;
  for (; pos + sizeof seen <= text.size(); pos += sizeof seen) {
    std::uint64_t word = 0;
    // The text may start at any address; copying the bytes avoids a misaligned read and an
    // aliasing breach that a pointer cast would bring.
    std::memcpy(&word, text.data() + pos, sizeof word);
    seen |= word;
  }
  // The last bytes, fewer than eight, fall into the lowest byte of `seen`, which the mask covers
  // too. A text of 11 bytes takes one word and then three single bytes.
  for (; pos < text.size(); ++pos) seen |= static_cast<unsigned char>(text[pos]);
  return (seen & kHighBits) == 0;
}

// Empty text passes. For a byte outside ASCII the loop has no step of its own: it relies on the
// decoder to move `pos` past the code point it read.
bool is_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    // Most text of a reply is ASCII, each byte a code point of its own; the
    // decoder is for the rest.
    if (static_cast<unsigned char>(text[pos]) < 0x80U) {
      ++pos;
      continue;
    }
    if (!core::next_code_point(text, pos)) return false;
  }
  return true;
}

// The case numbers are the positions of the alternatives in SqlValue: 1 integer, 2 real, 3 text, 4
// blob. Reordering or inserting an alternative there means changing this switch as well, since the
// compiler may not catch every mismatch.
int bind_value(sqlite3_stmt* statement, int index, const SqlValue& value) {
  switch (value.index()) {
    case 1:
      return sqlite3_bind_int64(statement, index, std::get<std::int64_t>(value));
    case 2:
      return sqlite3_bind_double(statement, index, std::get<double>(value));
    case 3: {
      const std::string& text = std::get<std::string>(value);
      // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the string must stay
      // alive and unchanged for as long as the statement may read this binding. The blob below is
      // bound on the same terms.
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    }
    case 4: {
      const Blob& bytes = std::get<Blob>(value);
      // An empty vector may have no storage, and a null pointer binds NULL.
      if (bytes.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
      return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
    }
    default:
      return sqlite3_bind_null(statement, index);
  }
}

// SQLite numbers parameters from 1, so the index goes up before each bind. A value past the last
// placeholder fails with SQLite's range error: two values for "SELECT ?" fail at index 2, before
// any step.
Status bind_params(sqlite3_stmt* statement, SqlParams params) {
  int index = 0;
  for (const SqlValue& value : params.values()) {
    // Going past the largest int would be undefined behaviour, so the count is checked before it
    // is raised.
    if (index == std::numeric_limits<int>::max()) return std::unexpected(core::storage_error());
    ++index;
    if (const int rc = bind_value(statement, index, value); rc != SQLITE_OK) {
      return std::unexpected(core::sqlite_error(rc));
    }
  }
  return {};
}

// Reads a column into `out` (a later column of the same name replaces an earlier
// one); false for text that is not UTF-8. Filling the value in place keeps
// g++ 12 from misreading the variant's moves as uninitialised.
bool read_column(sqlite3_stmt* statement, int column, SqlValue& out) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      out.emplace<std::int64_t>(sqlite3_column_int64(statement, column));
      return true;
    case SQLITE_FLOAT:
      out.emplace<double>(sqlite3_column_double(statement, column));
      return true;
    case SQLITE_TEXT: {
      // The pointer is fetched before the size: the text call may convert the stored value, and
      // the byte count must describe the converted form.
      const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      const std::string_view text =
          data == nullptr ? std::string_view() : std::string_view(data, size);
      // The word-wise test settles plain ASCII; only text with a high byte pays for the slower
      // check.
      if (!is_ascii(text) && !is_utf8(text)) return false;
      // This copies the bytes. SQLite's own pointer lasts only until the statement is stepped or
      // reset, while a RowMap may be kept longer.
      out.emplace<std::string>(text);
      return true;
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      Blob& bytes = out.emplace<Blob>();
      // SQLite gives a null pointer for a blob of no bytes. The empty Blob put in place above then
      // stands, so it still differs from null.
      if (data != nullptr) bytes.assign(data, data + size);
      return true;
    }
    // Null is written explicitly because `out` may already hold an earlier column of the same
    // name: SELECT 1 AS x, NULL AS x must end as null.
    default:
      out.emplace<std::monostate>();
      return true;
  }
}

Result<RowMap> read_row(sqlite3_stmt* statement) {
  RowMap row;
  const int columns = sqlite3_column_count(statement);
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    // SQLite returns no name when it runs out of memory, and a std::string key cannot be built
    // from a null pointer.
    if (name == nullptr) return std::unexpected(core::storage_error());
    // row[name] adds a null entry or finds the one already there, so two columns called x share
    // one entry and the second overwrites it.
    if (!read_column(statement, column, row[name])) return std::unexpected(core::storage_error());
  }
  return row;
}

// Steps a bound statement, handing each row to on_row until it says stop.
Status step_rows(sqlite3_stmt* statement, const RowHandler& on_row) {
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return std::unexpected(core::sqlite_error(rc));
    RowMap row = TAVORO_TRY(read_row(statement));
    const RowFlow flow = TAVORO_TRY(on_row(std::move(row)));
    // The statement is left part way through its rows. The caller's lease ends afterwards, and the
    // next use of the same SQL text starts from the top.
    if (flow == RowFlow::Stop) return {};
  }
}

// Walks the value depth first and ends at the first bad text; object keys are tested as well as
// values. Numbers, booleans and null pass. Each level of nesting takes one level of recursion.
bool all_text_is_utf8(const core::Json& value) {
  if (value.is_string()) return is_utf8(value.get_ref<const std::string&>());
  // JSON has no kind for raw bytes, so a binary value is refused wherever it sits.
  if (value.is_binary()) return false;
  if (value.is_array()) {
    for (const core::Json& item : value.get_ref<const core::Json::array_t&>()) {
      if (!all_text_is_utf8(item)) return false;
    }
  }
  if (value.is_object()) {
    for (const auto& [key, item] : value.get_ref<const core::Json::object_t&>()) {
      if (!is_utf8(key) || !all_text_is_utf8(item)) return false;
    }
  }
  return true;
}

// The dot belongs to the prefix: "assistant.thread" is reserved, while the key "assistant" is an
// ordinary one.
constexpr std::string_view kAssistantPrefix = "assistant.";

constexpr std::string_view kUseAssistantMethods = "Use the assistant state methods.";

// The pointer leads into `ctx` and holds only while its session actor stays in place; it is null
// when there is no session actor.
const core::Actor* acting_session(const BooksContext& ctx) {
  return ctx.session_actor ? &*ctx.session_actor : nullptr;
}

// Rules for particular keys come before the length limits, so a reserved key gets its own message
// even when it is also too long. The lineage is refused without comparing values, so writing the
// value it already has fails too.
Status check_meta_write(const BooksContext& ctx, std::string_view key, std::string_view value) {
  if (key == "rewards.lineage") {
    return std::unexpected(core::invalid_input("A book's Rewards lineage cannot be changed"));
  }
  if (key.starts_with(kAssistantPrefix))
    return std::unexpected(core::no_permission(kUseAssistantMethods));
  if (key == "ai.enabled") {
    // The permission comes before the value, so an actor without the grant learns of that and not
    // of a badly spelled value.
    TAVORO_TRY(core::require_settings_edit(acting_session(ctx)));
    // The match is exact: "TRUE" and "1" are refused, which leaves two spellings for readers of
    // the setting to handle.
    if (value != "true" && value != "false") {
      return std::unexpected(core::invalid_input("Choose on or off."));
    }
  }
  TAVORO_TRY(core::check_text_length(key.size(), kMaxMetaKeyBytes));
  return core::check_text_length(value.size(), kMaxMetaValueBytes);
}

}  // namespace

// Whole seconds come from the parser and up to three fraction digits from the loop.
// "2024-03-01T09:30:00.123456Z" gives 1709285400 seconds and 100 + 20 + 3, so 1709285400123.
std::optional<std::int64_t> rfc3339_ms(std::string_view text) {
  const auto seconds = core::parse_rfc3339_seconds(text);
  if (!seconds) return std::nullopt;
  // The parser accepted the text, so a "." here starts at least one digit.
  std::int64_t fraction_ms = 0;
  // "YYYY-MM-DDTHH:MM:SS" fills positions 0 to 18, so a "." stands at 19 and its first digit at
  // 20.
  constexpr std::size_t kFractionStart = 20;
  if (text.size() > kFractionStart && text[kFractionStart - 1] == '.') {
    std::int64_t scale = 100;
    // The scale runs 100, 10, 1 and then 0, which ends the loop after three digits. A short
    // fraction keeps its weight: ".5" adds 500.
    for (std::size_t pos = kFractionStart; scale > 0 && pos < text.size(); ++pos, scale /= 10) {
      const char c = text[pos];
      if (c < '0' || c > '9') break;
      fraction_ms += (c - '0') * scale;
    }
  }
  // The fraction counts forward before 1970 too: one millisecond before the epoch is second -1
  // plus 999, so -1000 + 999 = -1.
  return *seconds * kMsPerSecond + fraction_ms;
}

// Empty text that is present stays empty text and does not become null.
SqlValue sql_optional_text(const std::optional<std::string>& text) {
  if (!text) return SqlValue{};
  return SqlValue{*text};
}

// Steps once only. A statement that yields a row answers SQLITE_ROW instead of SQLITE_DONE, and
// that code goes through the same error mapping as a real failure.
Result<std::int64_t> sql_execute(Connection& connection, std::string_view sql, SqlParams params) {
  StatementLease statement = TAVORO_TRY(connection.lease_statement(sql));
  TAVORO_TRY(bind_params(statement.get(), params));
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_DONE) return std::unexpected(core::sqlite_error(rc));
  // SQLite keeps this count per connection and sets it on INSERT, UPDATE and DELETE, so it is read
  // before anything else runs and has meaning only after one of those.
  return static_cast<std::int64_t>(sqlite3_changes64(connection.handle()));
}

Status sql_execute_batch(Connection& connection, std::string_view sql) {
  // sqlite3_exec needs a terminated text.
  const std::string text(sql);
  // SQLite runs the statements in order and stops at the first failure. Those before it keep their
  // effect unless the caller has opened a transaction or savepoint around the batch.
  if (sqlite3_exec(connection.handle(), text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(last_sqlite_error(connection.handle()));
  }
  return {};
}

// The lease stays in this frame until the last row is handled. Each row reaches the handler as an
// owned map, which it may move away and keep.
Status query_each_row(Connection& connection, std::string_view sql, SqlParams params,
                      const RowHandler& handler) {
  StatementLease statement = TAVORO_TRY(connection.lease_statement(sql));
  TAVORO_TRY(bind_params(statement.get(), params));
  return step_rows(statement.get(), handler);
}

// Stopping at the first row spares SQLite from producing the rest. An empty optional means the
// query ran and found nothing; a failure comes back as an error.
Result<std::optional<RowMap>> query_first_row(Connection& connection, std::string_view sql,
                                              SqlParams params) {
  std::optional<RowMap> first;
  TAVORO_TRY(query_each_row(connection, sql, params, [&first](RowMap&& row) -> Result<RowFlow> {
    first = std::move(row);
    return RowFlow::Stop;
  }));
  return first;
}

// The whole result is held in memory at once, and no rows give an empty vector. For long results
// query_each_column_row avoids both the list and the maps.
Result<std::vector<RowMap>> query_all_rows(Connection& connection, std::string_view sql,
                                           SqlParams params) {
  std::vector<RowMap> rows;
  TAVORO_TRY(query_each_row(connection, sql, params, [&rows](RowMap&& row) -> Result<RowFlow> {
    rows.push_back(std::move(row));
    return RowFlow::Continue;
  }));
  return rows;
}

Result<SqlValue> query_scalar(Connection& connection, std::string_view sql, SqlParams params) {
  std::optional<RowMap> row = TAVORO_TRY(query_first_row(connection, sql, params));
  // Built in place: g++ 12 misreads a moved-in null variant as uninitialised.
  Result<SqlValue> value(std::in_place);
  // RowMap sorts by name, so "SELECT 2 AS b, 1 AS a" gives 1. With no row the value stays null,
  // which a caller cannot tell from a stored null.
  if (row && !row->empty()) value->swap(row->begin()->second);
  return value;
}

Result<std::optional<std::string>> query_optional_text(Connection& connection, std::string_view sql,
                                                       SqlParams params) {
  SqlValue value = TAVORO_TRY(query_scalar(connection, sql, params));
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return std::move(*text);
}

// A MAX over no rows is NULL in SQLite and so fails here, while a COUNT over no rows is the
// integer 0.
Result<std::int64_t> query_count(Connection& connection, std::string_view sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(connection, sql, params));
  const auto* number = std::get_if<std::int64_t>(&value);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

// One look-up of the column, then reads of its value. Every books connection is
// opened without SQLite's mutexes, so a column's value may be read directly.
sqlite3_value* ColumnRow::value(int column) const {
  return sqlite3_column_value(statement_, column);
}

bool ColumnRow::is_null(int column) const {
  return sqlite3_value_type(value(column)) == SQLITE_NULL;
}

Result<std::optional<std::string_view>> ColumnRow::optional_text(int column) const {
  sqlite3_value* const cell = value(column);
  // The type is read before the text is asked for, because that call would turn a number into
  // text: 7 would pass as "7".
  const int type = sqlite3_value_type(cell);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_TEXT) return std::unexpected(core::storage_error());
  const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(cell));
  const auto size = static_cast<std::size_t>(sqlite3_value_bytes(cell));
  const std::string_view text = data == nullptr ? std::string_view() : std::string_view(data, size);
  if (!is_ascii(text) && !is_utf8(text)) return std::unexpected(core::storage_error());
  return text;
}

Result<std::string_view> ColumnRow::text(int column) const {
  const std::optional<std::string_view> text = TAVORO_TRY(optional_text(column));
  if (!text) return std::unexpected(core::storage_error());
  return *text;
}

// Without the type check SQLite would convert silently, reading the text "7" as 7 and null as 0.
Result<std::int64_t> ColumnRow::integer(int column) const {
  sqlite3_value* const cell = value(column);
  if (sqlite3_value_type(cell) != SQLITE_INTEGER) return std::unexpected(core::storage_error());
  return static_cast<std::int64_t>(sqlite3_value_int64(cell));
}

// An integer is refused as well, even one a double could hold; the query must yield a REAL.
Result<double> ColumnRow::real(int column) const {
  sqlite3_value* const cell = value(column);
  if (sqlite3_value_type(cell) != SQLITE_FLOAT) return std::unexpected(core::storage_error());
  return sqlite3_value_double(cell);
}

// row_ takes the bare statement pointer from statement_, so statement_ must stay declared first in
// the class: members are built in that order.
RowCursor::RowCursor(StatementLease statement)
    : statement_(std::move(statement)), row_(statement_.get()) {}

// Binds but does not step, so there is no row to read until next() has returned true.
Result<RowCursor> RowCursor::open(Connection& connection, std::string_view sql, SqlParams params) {
  StatementLease statement = TAVORO_TRY(connection.lease_statement(sql));
  TAVORO_TRY(bind_params(statement.get(), params));
  return RowCursor(std::move(statement));
}

Result<bool> RowCursor::next() {
  // Stepping a finished statement would start it again from the top.
  if (done_) return false;
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  // Set for the end and for a failure alike, so an error is reported once and later calls answer
  // false without touching the statement.
  done_ = true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(core::sqlite_error(rc));
}

// The handler sees the same ColumnRow for each row, so text it wants after it returns must be
// copied.
Status query_each_column_row(Connection& connection, std::string_view sql, SqlParams params,
                             const ColumnRowHandler& handler) {
  RowCursor cursor = TAVORO_TRY(RowCursor::open(connection, sql, params));
  for (;;) {
    const bool has_row = TAVORO_TRY(cursor.next());
    if (!has_row) return {};
    const RowFlow flow = TAVORO_TRY(handler(cursor.row()));
    if (flow == RowFlow::Stop) return {};
  }
}

// The view points into the map's own string and holds while that entry of `row` lives unchanged.
Result<std::string_view> row_str(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  const auto* text = std::get_if<std::string>(&found->second);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return std::string_view(*text);
}

Result<std::string> row_string(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

// A missing column is an error and not an absent value, so a misspelled name or a column left out
// of the SELECT does not pass for null.
Result<std::optional<std::string>> row_text(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  if (std::holds_alternative<std::monostate>(found->second)) return std::nullopt;
  const auto* text = std::get_if<std::string>(&found->second);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

Result<std::string> row_date(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return core::parse_iso_date(text);
}

Result<std::optional<std::string>> row_optional_date(const RowMap& row, std::string_view column) {
  std::optional<std::string> text = TAVORO_TRY(row_text(row, column));
  // Only the failure of the check matters here; the stored text itself is what gets returned.
  if (text) TAVORO_TRY(core::parse_iso_date(*text));
  return text;
}

Result<std::int64_t> row_int(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return std::unexpected(core::storage_error());
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (number == nullptr) return std::unexpected(core::storage_error());
  return *number;
}

Result<std::string> clock_now_text(const BooksContext& ctx) {
  // A host without a clock gives empty text, which the parser refuses, so a missing clock and a
  // bad one end in the same error. The size is tested first, so the parser sees at most 64 bytes.
  std::string now = ctx.host_clock ? ctx.host_clock() : std::string();
  if (now.size() > max_clock_text_bytes || !core::parse_rfc3339_seconds(now)) {
    return std::unexpected(core::invalid_input(kInvalidClockTime));
  }
  return now;
}

Result<std::int64_t> clock_now_ms(const BooksContext& ctx) {
  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  const auto ms = rfc3339_ms(now);
  // The epoch itself, 0, is accepted. clock_now_text has no such lower bound, so an earlier time
  // passes there and fails here.
  if (!ms || *ms < 0) return std::unexpected(core::invalid_input(kInvalidClockTime));
  return *ms;
}

// Checks the form only: an empty or malformed id is refused, but nothing here looks for an id
// already in use.
Result<std::string> new_id(const BooksContext& ctx) {
  std::string id = ctx.host_id_source ? ctx.host_id_source() : std::string();
  TAVORO_TRY(core::check_identifier(id));
  return id;
}

// A key that was never written and one stored as null both read as nothing.
Result<std::optional<std::string>> get_meta_value(BooksContext& ctx, std::string_view key) {
  if (key.starts_with(kAssistantPrefix))
    return std::unexpected(core::no_permission(kUseAssistantMethods));
  TAVORO_TRY(core::check_text_length(key.size(), kMaxMetaKeyBytes));
  return query_optional_text(ctx.connection, "SELECT value FROM meta WHERE key=?",
                             {std::string(key)});
}

Status set_meta_value(BooksContext& ctx, std::string_view key, std::string_view value) {
  // Runs before the transaction is opened, so a refused write never starts one.
  TAVORO_TRY(check_meta_write(ctx, key, value));
  return write_transaction(ctx, [key, value](BooksContext& inner) -> Status {
    // The upsert depends on `key` being unique in meta. On a clash, `excluded` names the row that
    // was to be inserted, so the stored value is replaced and no second row appears.
    TAVORO_TRY(sql_execute(inner.connection,
                           "INSERT INTO meta(key,value) VALUES(?,?) ON CONFLICT(key) DO UPDATE "
                           "SET value=excluded.value",
                           {std::string(key), std::string(value)}));
    return {};
  });
}

Result<std::string> compact_json_text(const core::Json& value) {
  // Checked before serializing, so bad bytes end as STORAGE_ERROR and never reach the JSON writer.
  if (!all_text_is_utf8(value)) return std::unexpected(core::storage_error());
  return core::compact_json(value);
}

}  // namespace tavoro::db
