/*
 * Writes an employee record to its row as JSON text with a map of edit stamps beside it, and
 * brings the row's event-derived values up to date. An edit enters through store_employee, which
 * takes its instant from the clock; a refresh enters through refresh_employee_record, which works
 * its instant out from stored data. Both end in write_employee_row, which checks the record,
 * carries the stamps over, writes the row and then its dims. Keys are compared and stored in one
 * written form, so what counts as changed is what the row would show as changed.
 */
#include "db/hr/employees/employee_store.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/store.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/events/employee_state.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

using Stamps = std::map<std::string, std::string, std::less<>>;

// A new employee has no row yet, and the map is then empty, as it is for a column without text.
// Text that is not an object of strings is a storage error, so a damaged map stops the write
// instead of being replaced by a partial one.
core::Result<Stamps> stored_stamps(BooksContext& books, std::string_view employee_id) {
  const SqlValue stored =
      TAVORO_TRY(query_scalar(books.connection, "SELECT data_clock_json FROM employees WHERE id=?",
                              {std::string(employee_id)}));
  Stamps stamps;
  const auto* text = std::get_if<std::string>(&stored);
  if (text == nullptr) return stamps;
  const core::Json parsed = core::parse_json(*text);
  if (!parsed.is_object()) return std::unexpected(core::storage_error());
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return std::unexpected(core::storage_error());
    stamps[key] = value.get<std::string>();
  }
  return stamps;
}

// Keys go out in byte order, the map's own, so equal stamps give equal text;
// written_as_this_device_writes depends on that.
core::Result<std::string> stamps_text(const Stamps& stamps) {
  core::Json out = core::Json::object();
  for (const auto& [key, stamp] : stamps) out[key] = stamp;
  return compact_json_text(out);
}

// Shared by the stored text, the comparison of keys and the check of how a row was written, so the
// three cannot drift apart.
core::Json written_record(const EmployeeInput& record) {
  return employee_input_to_json(record);
}

// A record without a number passes, so several people may have none. The person's own row is left
// out of the search, or every later edit of someone with a number would be refused.
core::Status check_staff_number(BooksContext& books, std::string_view employee_id,
                                const EmployeeInput& record) {
  if (!record.staff_number) return {};
  const SqlValue used = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM employees WHERE staff_number=? AND id<>?",
                   {*record.staff_number, std::string(employee_id)}));
  if (std::holds_alternative<std::monostate>(used)) return {};
  return std::unexpected(core::invalid_input("Staff number " + *record.staff_number +
                                             " is already used by another employee"));
}

// The manager needs a row already, so managers are stored before the people who report to them.
core::Status check_manager(BooksContext& books, const EmployeeInput& record) {
  if (!record.manager_id) return {};
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM employees WHERE id=?", {*record.manager_id}));
  if (!std::holds_alternative<std::monostate>(found)) return {};
  return std::unexpected(core::invalid_input("Choose a manager from your people list"));
}

// With `previous` updates the row, without it inserts one; `updated_at` is the
// instant the row is stamped with.
core::Status write_employee_row(BooksContext& books, std::string_view employee_id,
                                const EmployeeInput* previous, const EmployeeInput& record,
                                bool stamp, const std::string& updated_at) {
  TAVORO_TRY(check_staff_number(books, employee_id, record));
  TAVORO_TRY(check_manager(books, record));
  // The update replaces the whole column, so the stamps of untouched keys must be read first and
  // written back, or they would be lost.
  Stamps stamps = TAVORO_TRY(stored_stamps(books, employee_id));
  const core::Json written = written_record(record);
  if (stamp) {
    std::vector<std::string> keys;
    if (previous != nullptr) {
      keys = changed_employee_keys(*previous, record);
    } else {
      for (const auto& [key, value] : written.items()) keys.push_back(key);
    }
    // An edit of phone and jobTitle at 2024-03-02T10:00:00.000Z gives phone a stamp that starts
    // with that instant and gives jobTitle none.
    for (const std::string& key : keys) {
      if (is_event_derived_key(key)) continue;
      // A fresh id for each key keeps stamps apart even when they share an instant.
      const std::string id = TAVORO_TRY(new_id(books));
      stamps[key] = updated_at + "|" + id;
    }
  }
  // Both texts are ready before the first statement runs, so a failure here leaves the row as it
  // was.
  const std::string data_text = TAVORO_TRY(compact_json_text(written));
  const std::string clock_text = TAVORO_TRY(stamps_text(stamps));
  if (previous != nullptr) {
    // The staff number and manager stand both in the JSON and in columns of their own; one
    // statement writes them together so they agree. created_at is left alone.
    TAVORO_TRY(
        sql_execute(books.connection,
                    "UPDATE employees SET data_json=?,data_clock_json=?,staff_number=?,"
                    "manager_id=?,updated_at=? WHERE id=?",
                    {data_text, clock_text, sql_optional_text(record.staff_number),
                     sql_optional_text(record.manager_id), updated_at, std::string(employee_id)}));
  } else {
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO employees(id,data_json,data_clock_json,staff_number,"
        "manager_id,created_at,updated_at) VALUES(?,?,?,?,?,?,?)",
        {std::string(employee_id), data_text, clock_text, sql_optional_text(record.staff_number),
         sql_optional_text(record.manager_id), updated_at, updated_at}));
  }
  // A failure here comes after the row was written, which is why both steps must sit inside one
  // write of the caller.
  return set_record_dims(books, "employees", employee_id, record.dims);
}

// Compares text, not values: {"b":1,"a":2} and {"a":2,"b":1} hold the same members but count as
// different. An absent text equals nothing and so asks for a rewrite, while a missing row has
// nothing to rewrite and gives true.
core::Result<bool> written_as_this_device_writes(BooksContext& books, std::string_view employee_id,
                                                 const EmployeeInput& record) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT data_json,data_clock_json FROM employees WHERE id=?",
      {std::string(employee_id)}));
  if (!row) return true;
  const std::optional<std::string> data = TAVORO_TRY(row_text(*row, "data_json"));
  const std::optional<std::string> clock = TAVORO_TRY(row_text(*row, "data_clock_json"));
  const std::string data_text = TAVORO_TRY(compact_json_text(written_record(record)));
  const Stamps stamps = TAVORO_TRY(stored_stamps(books, employee_id));
  const std::string clock_text = TAVORO_TRY(stamps_text(stamps));
  return data == data_text && clock == clock_text;
}

// Unlike absent stamps, an absent instant is an error, because the refresh takes its day from it.
core::Result<std::string> stored_updated_at(BooksContext& books, std::string_view employee_id) {
  const SqlValue stored = TAVORO_TRY(query_scalar(
      books.connection, "SELECT updated_at FROM employees WHERE id=?", {std::string(employee_id)}));
  const auto* text = std::get_if<std::string>(&stored);
  if (text == nullptr) return std::unexpected(core::storage_error());
  return *text;
}

// The latest of the row's own edit and its events' recording: what every
// device holding them agrees on. Stored instants share one text form, so the
// latest sorts last.
std::string last_recorded_at(std::string updated_at, std::span<const EmployeeEvent> events) {
  // Uses the time an event was recorded, not the date it takes effect: a raise recorded on 1 March
  // for 1 June does not move the day to June.
  for (const EmployeeEvent& event : events) updated_at = std::max(updated_at, event.created_at);
  return updated_at;
}

}  // namespace

bool is_event_derived_key(std::string_view key) {
  return std::ranges::find(kEventDerivedKeys, key) != kEventDerivedKeys.end();
}

// Follows the order given, so for the sorted list basicPay, jobTitle, sex it returns basicPay.
std::optional<std::string> event_derived_key(std::span<const std::string> changed_keys) {
  const auto found = std::ranges::find_if(changed_keys, is_event_derived_key);
  if (found == changed_keys.end()) return std::nullopt;
  return *found;
}

// Only top-level keys are compared, each with its whole value, so a new branch inside
// paymentMethod reports paymentMethod.
std::vector<std::string> changed_employee_keys(const EmployeeInput& previous,
                                               const EmployeeInput& next) {
  const core::Json before = written_record(previous);
  const core::Json after = written_record(next);
  std::set<std::string> changed;
  for (const auto& [key, value] : before.items()) {
    const auto other = after.find(key);
    if (other == after.end() || *other != value) changed.insert(key);
  }
  // The first pass found differing values and keys that went away; this one adds the keys that are
  // new. The set keeps the result sorted.
  for (const auto& [key, value] : after.items()) {
    if (!before.contains(key)) changed.insert(key);
  }
  return {changed.begin(), changed.end()};
}

// The clock is read once, so updated_at and all stamps of an edit share one instant. `previous`
// must be the record as stored, since the changed keys are worked out against it and not against
// the row.
core::Status store_employee(BooksContext& books, std::string_view employee_id,
                            const EmployeeInput* previous, const EmployeeInput& record,
                            bool stamp) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  return write_employee_row(books, employee_id, previous, record, stamp, now);
}

core::Status refresh_employee_record(BooksContext& books, std::string_view employee_id) {
  const StoredEmployee stored = TAVORO_TRY(load_employee(books, employee_id));
  const std::vector<EmployeeEvent> events = TAVORO_TRY(employee_events_of(books, employee_id));
  // With no events there is nothing to derive from, and the row keeps the job and pay it was saved
  // with.
  if (events.empty()) return {};
  // Every device that holds the same events and row derives the same copy: the
  // day comes from what they share, never from the device's own clock.
  const std::string stored_at = TAVORO_TRY(stored_updated_at(books, employee_id));
  const std::string updated_at = last_recorded_at(stored_at, events);
  const std::string zone = TAVORO_TRY(book_time_zone(books));
  // In a zone three hours ahead of UTC, 2024-03-01T22:30:00.000Z falls on 2024-03-02.
  const std::string as_of = TAVORO_TRY(core::books_today(updated_at, zone));
  const DerivedState state = derive_employee_state(stored.id, stored.data, events, as_of, true);
  EmployeeInput refreshed = stored.data;
  copy_state_into_record(state, refreshed);
  // An event that changes no value can still be newer than the row, and the row is then written
  // for its instant alone. After that write the two instants match, so a repeated refresh settles
  // and writes nothing.
  if (refreshed == stored.data && updated_at == stored_at) {
    // A peer's change merged key by key may hold the same record in another
    // order of its members: it is written again as this device writes it, so
    // every device holds the one text.
    const bool as_written =
        TAVORO_TRY(written_as_this_device_writes(books, employee_id, refreshed));
    if (as_written) return {};
  }
  // Copying state is not an edit, so no key is stamped. The staff number and manager checks run
  // here too, so a refresh can also end in INVALID_INPUT.
  return write_employee_row(books, employee_id, &stored.data, refreshed, false, updated_at);
}

}  // namespace tavoro::db
