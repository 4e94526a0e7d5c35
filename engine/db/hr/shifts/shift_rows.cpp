// Reading stored shifts and turning them into reply records and spans.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/hr/shifts/shift_store.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {

// Reads column by column and stops at the first one that breaks its rule, so a damaged row gives
// an error and never a half-filled shift.
core::Result<StoredShift> read_shift_row(const RowMap& row) {
  StoredShift shift;
  shift.id = TAVORO_TRY(row_string(row, "id"));
  shift.employee_id = TAVORO_TRY(row_string(row, "employee_id"));
  shift.date = TAVORO_TRY(row_date(row, "date"));
  shift.start_minute = TAVORO_TRY(stored_minute(row, "start_minute"));
  shift.end_minute = TAVORO_TRY(stored_minute(row, "end_minute"));
  // The break goes through the same range check as the times, so a stored break of a whole day or
  // more is an error.
  shift.break_minutes = TAVORO_TRY(stored_minute(row, "break_minutes"));
  shift.overnight = TAVORO_TRY(stored_flag(row, "overnight"));
  shift.template_id = TAVORO_TRY(row_text(row, "template_id"));
  shift.label = TAVORO_TRY(row_string(row, "label"));
  shift.colour = TAVORO_TRY(stored_colour(row));
  shift.branch_id = TAVORO_TRY(row_text(row, "branch_id"));
  shift.note = TAVORO_TRY(row_string(row, "note"));
  const std::string_view status = TAVORO_TRY(row_str(row, "status"));
  // Any status other than "active" reads as removed; an unknown word is not an error here.
  shift.active = status == "active";
  shift.changed_after_publish = TAVORO_TRY(stored_flag(row, "changed_after_publish"));
  shift.changed_at = TAVORO_TRY(row_text(row, "changed_at"));
  shift.created_by = TAVORO_TRY(row_string(row, "created_by"));
  shift.created_at = TAVORO_TRY(row_string(row, "created_at"));
  shift.updated_by = TAVORO_TRY(row_string(row, "updated_by"));
  shift.updated_at = TAVORO_TRY(row_string(row, "updated_at"));
  return shift;
}

// Removed shifts are found too, as the query doesn't look at the status. A caller that needs an
// active one tests the flag itself, as previous_shift does.
core::Result<StoredShift> load_shift(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM shifts WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Shift not found"));
  return read_shift_row(*row);
}

// Both ends of the range are included. No employee set means everyone, while an empty set matches
// nobody and gives an empty list. The order is by date, start and id, so shifts that start
// together keep a stable order.
core::Result<std::vector<StoredShift>> list_shifts_between(
    BooksContext& books, std::string_view from, std::string_view to,
    const std::optional<std::set<std::string>>& employee_ids, bool active_only) {
  std::vector<StoredShift> shifts;
  const auto keep = [&](RowMap&& row) -> core::Result<RowFlow> {
    // The row is read before the person is tested, so a damaged row within the range fails the
    // whole list even if it belongs to someone not asked for.
    StoredShift shift = TAVORO_TRY(read_shift_row(row));
    if (!employee_ids || employee_ids->contains(shift.employee_id)) {
      shifts.push_back(std::move(shift));
    }
    return RowFlow::Continue;
  };
  // Bound to the (?=0 OR status='active') test of both queries: 0 makes it true for any row, 1
  // lets just the active ones through.
  const SqlValue active = std::int64_t{active_only ? 1 : 0};
  // One person's shifts come by their own index: the checks of a swap ask this
  // for each colleague and each of their shifts, over a rota of thousands.
  if (employee_ids && employee_ids->size() == 1) {
    TAVORO_TRY(query_each_row(
        books.connection,
        "SELECT * FROM shifts WHERE employee_id=? AND date BETWEEN ? AND ? AND (?=0 OR "
        "status='active') ORDER BY date,start_minute,id",
        {SqlValue(*employee_ids->begin()), SqlValue(std::string(from)), SqlValue(std::string(to)),
         active},
        keep));
    return shifts;
  }
  // For no set or several people the whole date range is read and keep picks out the people. The
  // conditions and the order match the query above, so the choice of path changes the speed and
  // not the result.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT * FROM shifts WHERE date BETWEEN ? AND ? AND (?=0 OR "
                            "status='active') ORDER BY date,start_minute,id",
                            {SqlValue(std::string(from)), SqlValue(std::string(to)), active},
                            keep));
  return shifts;
}

// Gathers the names and published weeks once, so that build_shift needs no query of its own and a
// long list of shifts costs the same two reads as a single one.
core::Result<RotaLookups> rota_lookups(BooksContext& books) {
  RotaLookups lookups;
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id,json_extract(data_json,'$.name') AS name FROM employees", {},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              const std::optional<std::string> id = TAVORO_TRY(row_text(row, "id"));
                              // The name's result is kept without TAVORO_TRY, unlike the id's. An
                              // employee whose name is null or can't be read is left out of the
                              // map, and the rota still loads.
                              const auto name = row_text(row, "name");
                              if (id && name && *name) lookups.names.emplace(*id, **name);
                              return RowFlow::Continue;
                            }));
  lookups.published_weeks = TAVORO_TRY(published_rota_weeks(books));
  return lookups;
}

// The ids are kept as stored, and build_shift looks them up with keys made by shift_week_id. A
// week whose published_at is null is not in the set.
core::Result<std::set<std::string>> published_rota_weeks(BooksContext& books) {
  std::set<std::string> weeks;
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id FROM shift_weeks WHERE published_at IS NOT NULL", {},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              std::string id = TAVORO_TRY(row_string(row, "id"));
                              weeks.insert(std::move(id));
                              return RowFlow::Continue;
                            }));
  return weeks;
}

// Joins a stored shift with what is derived from it. A person missing from the lookups is no error
// and leaves the name at its default, but times that paid_minutes refuses or a bad date fail the
// build.
core::Result<Shift> build_shift(const RotaLookups& lookups, const StoredShift& shift) {
  Shift built;
  built.stored = shift;
  if (const auto name = lookups.names.find(shift.employee_id); name != lookups.names.end()) {
    built.employee_name = name->second;
  }
  built.paid_minutes = TAVORO_TRY(
      paid_minutes(shift.start_minute, shift.end_minute, shift.break_minutes, shift.overnight));
  const std::string week = TAVORO_TRY(week_start_of(shift.date));
  // A week can be published as a whole or for one branch, under different ids. Either is enough,
  // so a shift counts as published when its branch's week is, even if the whole week is not.
  built.published =
      lookups.published_weeks.contains(shift_week_id(week)) ||
      lookups.published_weeks.contains(shift_week_id(week, shift_branch_key(shift.branch_id)));
  return built;
}

// Times go out as text, while the break and paid time stay numbers of minutes. Who created or
// updated the shift, and when it was created, are not part of the reply.
core::Json shift_to_json(const Shift& shift) {
  const StoredShift& s = shift.stored;
  core::Json out = core::Json::object();
  out["id"] = s.id;
  out["employeeId"] = s.employee_id;
  out["employeeName"] = shift.employee_name;
  out["date"] = s.date;
  out["start"] = format_time_of_day(s.start_minute);
  out["end"] = format_time_of_day(s.end_minute);
  out["breakMinutes"] = s.break_minutes;
  out["overnight"] = s.overnight;
  out["paidMinutes"] = shift.paid_minutes;
  out["templateId"] = core::optional_json(s.template_id);
  out["label"] = s.label;
  out["colour"] = shift_colour_word(s.colour);
  out["branchId"] = core::optional_json(s.branch_id);
  out["note"] = s.note;
  out["state"] = s.active ? "active" : "removed";
  out["published"] = shift.published;
  out["changedAfterPublish"] = s.changed_after_publish;
  out["changedAt"] = core::optional_json(s.changed_at);
  out["updatedAt"] = s.updated_at;
  return out;
}

core::Json skipped_shift_to_json(const SkippedShift& skipped) {
  core::Json out = core::Json::object();
  out["employeeId"] = skipped.employee_id;
  out["date"] = skipped.date;
  out["reason"] = skipped.reason;
  return out;
}

// Puts the shift on one running count of minutes, so shifts of different days can be compared
// directly. On day number 20000 a start at 22:00 gives 20000 * 1440 + 1320 = 28801320, and a
// length of 480 puts the end at 28801800, on the next day.
core::Result<ShiftSpan> shift_span(const StoredShift& shift) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(shift.date));
  const std::uint32_t length =
      TAVORO_TRY(shift_length_minutes(shift.start_minute, shift.end_minute, shift.overnight));
  ShiftSpan span;
  span.id = shift.id;
  span.employee_id = shift.employee_id;
  span.date = shift.date;
  span.start = core::days_from_civil(day) * std::int64_t{kMinutesInDay} + shift.start_minute;
  span.end = span.start + length;
  // These are unsigned numbers, so the subtraction is made only when the break is shorter than the
  // shift. A length of 480 with a break of 30 gives 450; a length of 30 with a break of 45 gives 0
  // instead of wrapping to a huge number.
  span.paid_minutes = length > shift.break_minutes ? length - shift.break_minutes : 0;
  return span;
}

// Keeps the order of the input. One shift with an unreadable date or refused times fails the whole
// list, so a conflict check never runs on part of it.
core::Result<std::vector<ShiftSpan>> shift_spans(const std::vector<StoredShift>& shifts) {
  std::vector<ShiftSpan> spans;
  for (const StoredShift& shift : shifts) {
    ShiftSpan span = TAVORO_TRY(shift_span(shift));
    spans.push_back(std::move(span));
  }
  return spans;
}

}  // namespace tavoro::db
