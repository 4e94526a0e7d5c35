/*
 * Writes shift rows and holds the column readers that shift and template rows share. The writer
 * turns the planned values into one insert, which can also update a row already there. The readers
 * go the other way and check each value against its rule, so bad stored data stops as an error
 * before it reaches the planning code.
 */
#include "db/hr/shifts/shift_store.hpp"

#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"

namespace tavoro::db {

core::Status write_shift_row(BooksContext& books, const ShiftColumns& columns,
                             bool update_existing) {
  // Time and actor are read once, so a new row has equal creation and update values.
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string actor = current_actor(books).id;
  std::string sql =
      "INSERT INTO shifts(id,employee_id,date,start_minute,end_minute,break_minutes,overnight,"
      "template_id,label,colour,branch_id,note,status,changed_after_publish,changed_at,"
      "created_by,created_at,updated_by,updated_at) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,'active',0,NULL,?,?,?,?)";
  // Without this clause an id already in use makes the insert fail. With it, status, the change
  // marks and the creation columns keep their values because the list leaves them out; a column
  // added to the insert must be added here too if a change should reach it.
  if (update_existing) {
    sql +=
        " ON CONFLICT(id) DO UPDATE SET employee_id=excluded.employee_id,date=excluded.date,"
        "start_minute=excluded.start_minute,end_minute=excluded.end_minute,"
        "break_minutes=excluded.break_minutes,overnight=excluded.overnight,"
        "template_id=excluded.template_id,label=excluded.label,colour=excluded.colour,"
        "branch_id=excluded.branch_id,note=excluded.note,updated_by=excluded.updated_by,"
        "updated_at=excluded.updated_at";
  }
  TAVORO_TRY(sql_execute(
      books.connection, sql,
      {SqlValue(columns.id), SqlValue(columns.employee_id), SqlValue(columns.date),
       SqlValue(std::int64_t{columns.start}), SqlValue(std::int64_t{columns.end}),
       SqlValue(std::int64_t{columns.break_minutes}),
       SqlValue(std::int64_t{columns.overnight ? 1 : 0}), sql_optional_text(columns.template_id),
       SqlValue(columns.label), SqlValue(std::string(shift_colour_word(columns.colour))),
       sql_optional_text(columns.branch_id), SqlValue(columns.note), SqlValue(actor), SqlValue(now),
       SqlValue(actor), SqlValue(now)}));
  return {};
}

core::Result<std::string> stored_text(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

core::Result<std::uint32_t> stored_minute(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  // Tested before the cast, since a negative value would wrap to a large unsigned one. 0 to 1439
  // pass; 1440 is refused, so midnight is stored as 0.
  if (value < 0 || value >= std::int64_t{kMinutesInDay}) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(value);
}

core::Result<bool> stored_flag(const RowMap& row, std::string_view column) {
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  return value != 0;
}

core::Result<ShiftColour> stored_colour(const RowMap& row) {
  const std::string_view word = TAVORO_TRY(row_str(row, "colour"));
  const std::optional<ShiftColour> colour = shift_colour_from_word(word);
  if (!colour) return std::unexpected(core::storage_error());
  return *colour;
}

std::string shift_times_text(const StoredShift& shift) {
  return format_time_of_day(shift.start_minute) + " to " + format_time_of_day(shift.end_minute);
}

}  // namespace tavoro::db
