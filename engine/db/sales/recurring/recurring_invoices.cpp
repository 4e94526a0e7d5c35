/*
 * Keeps invoice templates with a schedule in the recurring_invoices table and turns the dates that
 * have come into invoices. Saving prepares the template as an invoice dated on its start date,
 * stores the prepared values and reads the row back inside the same write. A run lists the
 * unpaused templates, then for each one reads it, makes the invoice of its next date and moves
 * next_index on, one transaction per date. How many invoices a template has made, and the last
 * date, are counted from the invoices table on each read rather than stored. The installed daily
 * jobs are file-level state and run before the schedules in scan_date_triggers.
 */
#include "db/sales/recurring/recurring_invoices.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/input_records.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/company.hpp"
#include "db/sales/invoices/create_invoice.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {

// The tag argument picks this overload for RecurringInput, and core's record reader reaches it by
// argument-dependent lookup, so it belongs in tavoro::db itself and not in the unnamed namespace
// below. Each entry ties a member to its JSON key and to the reader that checks the value.
constexpr auto record_fields(core::RecordTag<RecurringInput>) {
  using R = RecurringInput;
  return core::fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims", core::Presence::Optional),
      core::member<&R::id, core::as_identifier>("id"),
      core::member<&R::name, core::as_text>("name"),
      core::member<&R::customer_name, core::as_text>("customerName"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::lines, core::as_list<as_invoice_line>>("lines"),
      core::member<&R::notes, core::as_text>("notes"),
      core::member<&R::frequency,
                   core::as_word<core::ScheduleFrequency, core::kScheduleFrequencyWords>>(
          "frequency"),
      core::member<&R::start_date, core::as_date>("startDate"),
      core::member<&R::end_date, core::as_date>("endDate"),
      core::member<&R::max_count, core::as_int<std::uint32_t>>("maxCount"),
      core::member<&R::due_days, core::as_int<std::uint32_t>>("dueDays"),
      core::member<&R::auto_issue, core::as_bool>("autoIssue"),
      core::member<&R::sales_rep_id, core::as_identifier>("salesRepId"));
}

namespace {

// Counted in bytes, not characters: a letter that takes two bytes in UTF-8 uses two of the 256.
constexpr std::size_t kMostRecurringNameBytes = 256;
// Binds only what a caller may enter; a stored max_count is accepted up to the largest signed
// 64-bit number.
constexpr std::uint32_t kMostRecurringCount = 1'000;
// Checked on input and again on each stored row, so lowering it would make templates already saved
// with longer terms fail to read.
constexpr std::uint32_t kMostRecurringDueDays = 365;
constexpr std::string_view kInvoiceOperation = "sales.invoice";
// SQLite integers are signed 64-bit, so a count up to this value survives the casts between int64
// and uint64 unchanged.
constexpr std::int64_t kMostStoredNumber = std::numeric_limits<std::int64_t>::max();

// Ends at the FROM clause so that callers can append their own WHERE or ORDER BY. With no invoices
// made, COUNT gives 0 and MAX gives NULL, which reads as no last date. The inner join leaves out a
// template whose contact row does not exist.
constexpr std::string_view kRecurringBaseQuery =
    "SELECT r.*,c.name AS contact_name,"
    "(SELECT COUNT(*) FROM invoices i WHERE i.recurring_id=r.id) AS created_count,"
    "(SELECT MAX(i.recurring_date) FROM invoices i WHERE i.recurring_id=r.id) AS last_date "
    "FROM recurring_invoices r JOIN contacts c ON c.id=r.contact_id";

// Always an error. Wrapped in TAVORO_TRY it leaves the calling function, whatever Result type that
// function returns.
core::Status refuse_recurring(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// For stored values that break the rules of this table, as against refuse_recurring, which answers
// a caller's bad input.
core::Status damaged_recurring() {
  return std::unexpected(core::invalid_database());
}

// A stored count that must be a whole number from `least` to `most`.
core::Result<std::uint64_t> stored_count(const RowMap& row, std::string_view column,
                                         std::int64_t least, std::int64_t most) {
  // The range is checked while the value is still signed; cast first, a stored -1 would turn into
  // 18446744073709551615 and pass as a huge count.
  const std::int64_t value = TAVORO_TRY(row_int(row, column));
  if (value < least || value > most) TAVORO_TRY(damaged_recurring());
  return static_cast<std::uint64_t>(value);
}

// Only 0 and 1 are accepted; a stored 2 fails the read instead of counting as true.
core::Result<bool> stored_flag(const RowMap& row, std::string_view column) {
  const std::uint64_t value = TAVORO_TRY(stored_count(row, column, 0, 1));
  return value == 1;
}

// A NULL or absent column means the schedule has no limit on its number of invoices. A stored 0 is
// not another way to say that: the least accepted is 1, so it fails as damaged.
core::Result<std::optional<std::uint64_t>> stored_max_count(const RowMap& row) {
  const auto it = row.find("max_count");
  if (it == row.end() || std::holds_alternative<std::monostate>(it->second)) {
    return std::optional<std::uint64_t>();
  }
  const std::uint64_t count = TAVORO_TRY(stored_count(row, "max_count", 1, kMostStoredNumber));
  return std::optional<std::uint64_t>(count);
}

// Uses the same line reader as saveRecurring's argument, so what invoice_lines_json writes has to
// stay readable by as_invoice_line. One line that does not read fails the whole template; dropping
// it would change the amount invoiced. An empty array passes here and is left to
// check_invoice_lines.
core::Result<std::vector<InvoiceLineInput>> stored_recurring_lines(std::string_view text) {
  const core::Json parsed = core::parse_json(text);
  if (!parsed.is_array()) TAVORO_TRY(damaged_recurring());
  std::vector<InvoiceLineInput> lines;
  lines.reserve(parsed.size());
  for (const core::Json& item : parsed) {
    auto line = as_invoice_line(item);
    if (!line) TAVORO_TRY(damaged_recurring());
    lines.push_back(std::move(*line));
  }
  return lines;
}

// The invoice-shaped input a template gives for one issue date.
InvoiceInput recurring_invoice_input(const core::Dims& dims, std::optional<std::string> contact_id,
                                     std::optional<std::string> customer_name,
                                     std::string issue_date, std::string due_date,
                                     std::vector<InvoiceLineInput> lines,
                                     std::optional<std::string> notes,
                                     std::optional<std::string> sales_rep_id) {
  InvoiceInput input;
  input.dims = dims;
  input.contact_id = std::move(contact_id);
  input.customer_name = std::move(customer_name);
  input.issue_date = std::move(issue_date);
  input.due_date = std::move(due_date);
  input.lines = std::move(lines);
  input.notes = std::move(notes);
  input.sales_rep_id = std::move(sales_rep_id);
  return input;
}

// Checks what can be judged from the input alone, before a transaction is opened. The first rule
// broken is the one reported.
core::Status check_recurring_input(const RecurringInput& input) {
  if (input.lines.empty())
    TAVORO_TRY(refuse_recurring("A repeating invoice needs at least one line"));
  // Measured before trimming, so surrounding spaces count: a name of 250 letters with 10 spaces
  // after it is refused, though only the trimmed name would be stored.
  if (input.name.size() > kMostRecurringNameBytes) TAVORO_TRY(refuse_recurring(core::kTextTooLong));
  if (trim_white_space(input.name).empty()) {
    TAVORO_TRY(refuse_recurring("Give the repeating invoice a name, like Rent, Unit 4"));
  }
  // Dates are compared as text, which gives calendar order for year-month-day strings. An end date
  // equal to the start date is allowed.
  if (input.end_date && *input.end_date < input.start_date) {
    TAVORO_TRY(refuse_recurring("The end date cannot be before the first invoice"));
  }
  // Zero is refused here because stored_max_count would later reject the row as damaged; leaving
  // the count out is how to ask for no limit.
  if (input.max_count && (*input.max_count < 1 || *input.max_count > kMostRecurringCount)) {
    TAVORO_TRY(refuse_recurring("Enter how many invoices, from 1 to 1000"));
  }
  // Zero is a valid term and makes the invoice due on its issue date.
  if (input.due_days > kMostRecurringDueDays) {
    TAVORO_TRY(refuse_recurring("Payment terms must be 0 to 365 days"));
  }
  return {};
}

// The position a saved template goes on from, and its id.
struct RecurringPlace {
  std::string id;
  std::uint64_t next_index = 0;
  // Chooses between INSERT and UPDATE in write_recurring_row.
  bool is_new = true;
};

// Has to run inside the write that stores the result, since the index depends on the template and
// its invoices as they stand. An id that is not in the table is refused, not created.
core::Result<RecurringPlace> recurring_place(BooksContext& books, const RecurringInput& input) {
  if (!input.id) {
    const std::string id = TAVORO_TRY(new_id(books));
    return RecurringPlace{id, 0, true};
  }
  // Reads the complete template, so an edit also fails when the stored row does not read.
  const RecurringInvoice stored = TAVORO_TRY(get_recurring_invoice(books, *input.id));
  // An edit does not simply go back to index 0: the new position is worked out from the old
  // schedule, the last date that has an invoice, and the new start date and frequency.
  const std::uint64_t next = TAVORO_TRY(core::rescheduled_next_index(
      stored.schedule, stored.last_date, input.start_date, input.frequency));
  return RecurringPlace{stored.id, next, false};
}

// An absent count becomes an empty SqlValue, the state stored_max_count reads back as no limit.
SqlValue sql_optional_count(const std::optional<std::uint32_t>& count) {
  return count ? SqlValue(std::int64_t{*count}) : SqlValue();
}

// Contact, lines, notes and dims come from the prepared invoice, so the row holds what the invoice
// checks settled on; the schedule fields come straight from the input. The paused column is in
// neither statement, so editing a paused template leaves it paused.
core::Status write_recurring_row(BooksContext& books, const RecurringInput& input,
                                 const RecurringPlace& place, const PreparedInvoice& prepared) {
  const std::string lines = TAVORO_TRY(compact_json_text(invoice_lines_json(prepared.lines)));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string name(trim_white_space(input.name));
  // The order is shared by both statements: thirteen column values, then the id, which is the
  // fourteenth INSERT column and the WHERE value of the UPDATE. A new column must go in at the
  // same position in this list and in both statements.
  std::vector<SqlValue> params = {sql_optional_text(input.sales_rep_id),
                                  name,
                                  prepared.contact_id,
                                  lines,
                                  sql_optional_text(prepared.notes),
                                  std::string(core::schedule_frequency_word(input.frequency)),
                                  input.start_date,
                                  sql_optional_text(input.end_date),
                                  sql_optional_count(input.max_count),
                                  std::int64_t{input.due_days},
                                  std::int64_t{input.auto_issue ? 1 : 0},
                                  static_cast<std::int64_t>(place.next_index),
                                  now,
                                  place.id};
  if (place.is_new) {
    const std::string created = TAVORO_TRY(clock_now_text(books));
    // Only the INSERT has a fifteenth placeholder, so created_at is added for a new row alone and
    // an edit leaves the stored one as it was.
    params.emplace_back(created);
    TAVORO_TRY(sql_execute(
        books.connection,
        "INSERT INTO recurring_invoices(sales_rep_id,name,contact_id,lines_json,notes,frequency,"
        "start_date,end_date,max_count,due_days,auto_issue,next_index,updated_at,id,created_at) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        params));
  } else {
    TAVORO_TRY(sql_execute(
        books.connection,
        "UPDATE recurring_invoices SET sales_rep_id=?,name=?,contact_id=?,lines_json=?,notes=?,"
        "frequency=?,start_date=?,end_date=?,max_count=?,due_days=?,auto_issue=?,next_index=?,"
        "updated_at=? WHERE id=?",
        params));
  }
  // Neither statement above names the dims columns, so this call is needed for new and changed
  // rows alike, and it comes once the row exists.
  return set_record_dims(books, "recurring_invoices", place.id, prepared.dims);
}

// A date equal to the run date is due. An ended schedule has no next step, so the test for one
// must come before its date is read.
bool recurring_step_due(const RecurringInvoice& recurring, std::string_view run_date) {
  return !recurring.schedule.paused && recurring.next && recurring.next->date <= run_date;
}

// ---- commands ---------------------------------------------------------------------

core::Result<core::Json> list_recurring_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const std::optional<std::vector<std::string>> ids =
      TAVORO_TRY(read_named_ids(argument_at(args, 0)));
  const std::vector<RecurringInvoice> all = TAVORO_TRY(list_recurring_invoices(books, ids));
  core::Json list = core::Json::array();
  for (const RecurringInvoice& recurring : all)
    list.push_back(serialize_recurring_invoice(recurring));
  return list;
}

// Answers the template as read back after the write, so the caller sees the settled customer, the
// totals and the next date.
core::Result<core::Json> save_recurring_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const RecurringInput input = TAVORO_TRY(read_recurring_input(argument_at(args, 0)));
  const RecurringInvoice saved = TAVORO_TRY(save_recurring_invoice(books, input));
  return serialize_recurring_invoice(saved);
}

// Arguments are the id, the new paused state and today's date. All three are read before anything
// is written, and the date is required for pausing too, although only resuming uses it.
core::Result<core::Json> set_recurring_paused_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const bool paused = TAVORO_TRY(core::read_checked_value<core::as_bool>(argument_at(args, 1)));
  const std::string today =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 2)));
  const RecurringInvoice changed = TAVORO_TRY(set_recurring_paused(books, id, paused, today));
  return serialize_recurring_invoice(changed);
}

// Answers JSON null on success; an unknown id is an error, not an empty success.
core::Result<core::Json> delete_recurring_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  TAVORO_TRY(delete_recurring_invoice(books, id));
  return core::Json();
}

// Goes through scan_date_triggers, so the installed daily jobs run as well as the schedules.
core::Result<core::Json> run_recurring_command(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const std::string run_date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 0)));
  const RecurringRunResult result = TAVORO_TRY(scan_date_triggers(books, run_date));
  return serialize_recurring_run(result);
}

}  // namespace

core::Result<RecurringInput> read_recurring_input(const core::Json& argument) {
  return core::read_checked_record<RecurringInput>(argument);
}

// Expects the columns of kRecurringBaseQuery, including the joined contact_name and the two
// computed ones; a plain SELECT from recurring_invoices would lack them.
core::Result<RecurringInvoice> read_recurring_invoice_row(const RowMap& row) {
  RecurringInvoice recurring;
  recurring.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  recurring.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  recurring.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  recurring.id = TAVORO_TRY(row_str(row, "id"));
  recurring.name = TAVORO_TRY(row_str(row, "name"));
  recurring.contact_id = TAVORO_TRY(row_str(row, "contact_id"));
  recurring.customer_name = TAVORO_TRY(row_str(row, "contact_name"));
  const std::string_view lines_text = TAVORO_TRY(row_str(row, "lines_json"));
  recurring.lines = TAVORO_TRY(stored_recurring_lines(lines_text));
  // Totals are not stored but worked out again from the lines on each read, so they cannot drift
  // from them. Lines that fail the invoice checks fail the read.
  recurring.totals = TAVORO_TRY(check_invoice_lines(recurring.lines));
  recurring.notes = TAVORO_TRY(row_text(row, "notes"));

  core::Schedule& schedule = recurring.schedule;
  const std::string_view frequency = TAVORO_TRY(row_str(row, "frequency"));
  const std::optional<core::ScheduleFrequency> read = core::parse_schedule_frequency(frequency);
  if (!read) TAVORO_TRY(damaged_recurring());
  schedule.frequency = *read;
  schedule.start_date = TAVORO_TRY(row_str(row, "start_date"));
  schedule.end_date = TAVORO_TRY(row_text(row, "end_date"));
  // Both dates are checked to be real calendar dates before the schedule arithmetic and the text
  // comparisons depend on them.
  if (!core::parse_iso_date(schedule.start_date) ||
      (schedule.end_date && !core::parse_iso_date(*schedule.end_date))) {
    TAVORO_TRY(damaged_recurring());
  }
  schedule.max_count = TAVORO_TRY(stored_max_count(row));
  schedule.next_index = TAVORO_TRY(stored_count(row, "next_index", 0, kMostStoredNumber));
  schedule.paused = TAVORO_TRY(stored_flag(row, "paused"));
  schedule.created_count = TAVORO_TRY(stored_count(row, "created_count", 0, kMostStoredNumber));
  const std::uint64_t due_days =
      TAVORO_TRY(stored_count(row, "due_days", 0, kMostRecurringDueDays));
  recurring.due_days = static_cast<std::uint32_t>(due_days);
  recurring.auto_issue = TAVORO_TRY(stored_flag(row, "auto_issue"));
  recurring.sales_rep_id = TAVORO_TRY(row_text(row, "sales_rep_id"));
  recurring.last_date = TAVORO_TRY(row_text(row, "last_date"));
  recurring.created_at = TAVORO_TRY(row_str(row, "created_at"));
  recurring.updated_at = TAVORO_TRY(row_str(row, "updated_at"));
  // Comes last because it works from the filled schedule: frequency, dates, limits, position and
  // created count must all be set by now. An empty result means the schedule has ended.
  recurring.next = TAVORO_TRY(core::next_schedule_step(schedule));
  return recurring;
}

core::Json serialize_recurring_invoice(const RecurringInvoice& recurring) {
  const core::Schedule& schedule = recurring.schedule;
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(recurring.dims);
  json["id"] = recurring.id;
  json["name"] = recurring.name;
  json["contactId"] = recurring.contact_id;
  json["customerName"] = recurring.customer_name;
  json["lines"] = invoice_lines_json(recurring.lines);
  json["notes"] = core::optional_json(recurring.notes);
  json["frequency"] = core::schedule_frequency_word(schedule.frequency);
  json["startDate"] = schedule.start_date;
  json["endDate"] = core::optional_json(schedule.end_date);
  json["maxCount"] = schedule.max_count ? core::Json(*schedule.max_count) : core::Json();
  json["dueDays"] = recurring.due_days;
  json["autoIssue"] = recurring.auto_issue;
  json["salesRepId"] = core::optional_json(recurring.sales_rep_id);
  json["paused"] = schedule.paused;
  json["subtotal"] = recurring.totals.subtotal;
  json["tax"] = recurring.totals.tax;
  json["total"] = recurring.totals.total;
  json["createdCount"] = schedule.created_count;
  json["lastDate"] = core::optional_json(recurring.last_date);
  json["nextDate"] = recurring.next ? core::Json(recurring.next->date) : core::Json();
  // Ended wins over paused: a paused template with no date left shows as ended. A paused one that
  // still has a date keeps its nextDate in the answer, although a run passes over it.
  json["state"] = !recurring.next ? "ended" : schedule.paused ? "paused" : "active";
  json["createdAt"] = recurring.created_at;
  json["updatedAt"] = recurring.updated_at;
  return json;
}

// Also used inside open writes, where it sees the changes that write has made so far.
core::Result<RecurringInvoice> get_recurring_invoice(BooksContext& books, std::string_view id) {
  const auto row = TAVORO_TRY(query_first_row(
      books.connection, std::string(kRecurringBaseQuery) + " WHERE r.id=?", {std::string(id)}));
  if (!row) TAVORO_TRY(refuse_recurring(kRecurringNotFound));
  return read_recurring_invoice_row(*row);
}

core::Result<std::vector<RecurringInvoice>> list_recurring_invoices(
    BooksContext& books, const std::optional<std::vector<std::string>>& ids) {
  std::vector<RecurringInvoice> all;
  std::string sql(kRecurringBaseQuery);
  std::vector<SqlValue> params;
  // Without ids no condition is added and all templates are listed. The condition must be in place
  // before the ORDER BY is appended.
  if (ids) TAVORO_TRY(where_id_in(sql, params, "r.id", *ids));
  // The rowid settles names that differ only in case: "rent" saved before "Rent" is listed first.
  sql += " ORDER BY r.name COLLATE NOCASE,r.rowid";
  TAVORO_TRY(
      query_each_row(books.connection, sql, params, [&](RowMap&& row) -> core::Result<RowFlow> {
        // One row that does not read ends the query and fails the whole list; no shortened list is
        // returned.
        RecurringInvoice one = TAVORO_TRY(read_recurring_invoice_row(row));
        all.push_back(std::move(one));
        return RowFlow::Continue;
      }));
  return all;
}

// Place, invoice checks, row and read-back share one transaction, so a failure in any of them
// leaves the stored template as it was.
core::Result<RecurringInvoice> save_recurring_invoice(BooksContext& books,
                                                      const RecurringInput& input) {
  TAVORO_TRY(check_recurring_input(input));
  RecurringInvoice saved;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const RecurringPlace place = TAVORO_TRY(recurring_place(inner, input));
    // Needed only to give prepare_invoice a complete invoice to check; the row keeps due_days, not
    // this date. A start date of 2025-03-01 with 14 due days gives 2025-03-15.
    std::string due = TAVORO_TRY(core::add_days(input.start_date, input.due_days));
    const InvoiceInput invoice =
        recurring_invoice_input(input.dims, input.contact_id, input.customer_name, input.start_date,
                                std::move(due), input.lines, input.notes, input.sales_rep_id);
    const PreparedInvoice prepared = TAVORO_TRY(prepare_invoice(inner, invoice));
    TAVORO_TRY(write_recurring_row(inner, input, place, prepared));
    // Read back inside the write, so the answer is the row just written, with its computed
    // columns, and cannot include a later change.
    saved = TAVORO_TRY(get_recurring_invoice(inner, place.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return saved;
}

core::Result<RecurringInvoice> set_recurring_paused(BooksContext& books, std::string_view id,
                                                    bool paused, std::string_view today) {
  RecurringInvoice changed;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Refuses an unknown id here; the UPDATE alone would match no row and still succeed.
    const RecurringInvoice stored = TAVORO_TRY(get_recurring_invoice(inner, id));
    std::uint64_t next = stored.schedule.next_index;
    // Pausing keeps the position. Resuming asks for the index that fits today, and the new index
    // is stored together with the cleared flag, so a run never sees one without the other.
    if (!paused) next = TAVORO_TRY(core::resume_schedule_index(stored.schedule, today));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE recurring_invoices SET paused=?,next_index=?,updated_at=? WHERE id=?",
        {std::int64_t{paused ? 1 : 0}, static_cast<std::int64_t>(next), now, stored.id}));
    changed = TAVORO_TRY(get_recurring_invoice(inner, stored.id));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  return changed;
}

// Reading the template first turns an unknown id into an error. Detaching and deleting share one
// transaction, so no invoice is left pointing at a deleted template and none is detached from one
// that remains.
core::Status delete_recurring_invoice(BooksContext& books, std::string_view id) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    const RecurringInvoice stored = TAVORO_TRY(get_recurring_invoice(inner, id));
    // Clears the id and the date together, since the pair is what marks an invoice as made for a
    // schedule date.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "UPDATE invoices SET recurring_id=NULL,recurring_date=NULL WHERE recurring_id=?",
        {stored.id}));
    TAVORO_TRY(
        sql_execute(inner.connection, "DELETE FROM recurring_invoices WHERE id=?", {stored.id}));
    return {};
  };
  return write_transaction(books, body);
}

core::Json serialize_recurring_run(const RecurringRunResult& result) {
  // Started as an explicit array so that a run that made nothing answers [] rather than null; the
  // failed list is built the same way.
  core::Json created = core::Json::array();
  for (const RecurringRunItem& item : result.created) {
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string, so each item here becomes one object.
    created.push_back({{"scheduleId", item.schedule_id},
                       {"scheduleName", item.schedule_name},
                       {"invoiceId", item.invoice_id},
                       {"number", item.number},
                       {"date", item.date},
                       {"issued", item.issued},
                       {"total", item.total}});
  }
  core::Json failed = core::Json::array();
  for (const RecurringFailure& failure : result.failed) {
    failed.push_back({{"scheduleId", failure.schedule_id},
                      {"scheduleName", failure.schedule_name},
                      {"error", failure.error}});
  }
  return {{"created", std::move(created)}, {"failed", std::move(failed)}};
}

// Must run inside a transaction: the invoice and the new next_index have to be stored together, or
// a date could be invoiced without the schedule moving on.
core::Result<std::optional<RecurringRunItem>> issue_recurring_invoice(
    BooksContext& books, const RecurringInvoice& recurring, const core::ScheduleStep& step,
    const std::optional<std::string>& lock_date) {
  std::optional<RecurringRunItem> item;
  // Looks for an invoice already made for this template and date, which can happen when an edit
  // moves the schedule back over a date. Then nothing is made and the result is empty, but the
  // index still advances.
  const auto made = TAVORO_TRY(query_first_row(
      books.connection, "SELECT 1 FROM invoices WHERE recurring_id=? AND recurring_date=?",
      {recurring.id, step.date}));
  if (!made) {
    std::string due = TAVORO_TRY(core::add_days(step.date, recurring.due_days));
    // No customer name is passed, because saving has already settled the contact id.
    const InvoiceInput input = recurring_invoice_input(
        recurring.dims, recurring.contact_id, std::nullopt, step.date, std::move(due),
        recurring.lines, recurring.notes, recurring.sales_rep_id);
    PreparedInvoice prepared = TAVORO_TRY(prepare_invoice(books, input));
    // InvoiceInput has no place for the template link, so it is set after preparing. The check
    // above, created_count and last_date all rely on these two fields being stored.
    prepared.recurring_id = recurring.id;
    prepared.recurring_date = step.date;
    // A date inside the locked period can still be drafted, never posted.
    const bool issue = recurring.auto_issue && (!lock_date || step.date > *lock_date);
    // The last argument asks for a draft. With a lock date of 2025-03-31, a step on 2025-03-31 is
    // drafted even if auto_issue is set, while one on 2025-04-01 is issued.
    const Invoice invoice = TAVORO_TRY(insert_invoice(books, prepared, !issue));
    // Only an issued invoice sets off the triggers, and only once it is stored, since they are
    // given its id. An error from them fails the caller's write, invoice included.
    if (issue) TAVORO_TRY(run_operation_triggers(books, kInvoiceOperation, invoice.id));
    item = RecurringRunItem{recurring.id, recurring.name, invoice.id,   invoice.number,
                            step.date,    issue,          invoice.total};
  }
  // Runs for a skipped date too; otherwise the schedule would meet the same date on each run and
  // never get past it. After step 4 the stored index is 5.
  TAVORO_TRY(sql_execute(books.connection, "UPDATE recurring_invoices SET next_index=? WHERE id=?",
                         {static_cast<std::int64_t>(step.index + 1), recurring.id}));
  return item;
}

// A schedule that fails is listed in the result and the others go on; the call itself fails only
// if the first list cannot be read. With next dates 2025-01-01, 2025-02-01, 2025-03-01 and
// 2025-04-01 and a run date of 2025-03-15, three invoices are made and the fourth date waits.
core::Result<RecurringRunResult> run_recurring_invoices(BooksContext& books,
                                                        std::string_view run_date) {
  // The name is kept beside the id so that a failure can be reported by name even when the
  // template itself does not read.
  struct Due {
    std::string id;
    std::string name;
  };
  std::vector<Due> schedules;
  // The list is gathered completely before any invoice is made, so no query over the table is open
  // while its rows are being updated.
  TAVORO_TRY(query_each_row(books.connection,
                            "SELECT id,name FROM recurring_invoices WHERE paused=0 ORDER BY rowid",
                            {}, [&](RowMap&& row) -> core::Result<RowFlow> {
                              const std::string_view id = TAVORO_TRY(row_str(row, "id"));
                              const std::string_view name = TAVORO_TRY(row_str(row, "name"));
                              schedules.push_back(Due{std::string(id), std::string(name)});
                              return RowFlow::Continue;
                            }));
  RecurringRunResult result;
  for (const Due& due : schedules) {
    // The step count starts again for each schedule, while the invoice limit spans the run: at 200
    // invoices, the schedules still to come make none. Dates skipped because they already have an
    // invoice use up steps but not invoices.
    for (std::size_t steps = 0;
         steps < kMostRecurringRunSteps && result.created.size() < kMostRecurringRunInvoices;
         ++steps) {
      // Read first, so a schedule with nothing due opens no write.
      const auto before = get_recurring_invoice(books, due.id);
      if (!before) {
        result.failed.push_back(RecurringFailure{due.id, due.name, before.error().message});
        break;
      }
      if (!recurring_step_due(*before, run_date)) break;
      std::optional<RecurringRunItem> item;
      bool stepped = false;
      // The template and its next date are read again inside the write, so the
      // date made is the one the template holds when it is made.
      const WriteBody body = [&](BooksContext& inner) -> core::Status {
        const RecurringInvoice recurring = TAVORO_TRY(get_recurring_invoice(inner, due.id));
        // The template may no longer be due by the time the write opens. Returning success with
        // stepped still false ends this schedule's turn without reporting a failure.
        if (!recurring_step_due(recurring, run_date)) return {};
        // The lock date is read inside the same write as the invoice, so the choice between draft
        // and issued rests on the current one. Without a company row there is no lock.
        const std::optional<Company> company = TAVORO_TRY(get_company(inner));
        const std::optional<std::string> lock = company ? company->lock_date : std::nullopt;
        item = TAVORO_TRY(issue_recurring_invoice(inner, recurring, *recurring.next, lock));
        stepped = true;
        return {};
      };
      const core::Status written = write_transaction(books, body);
      // The failed write leaves next_index where it was. Going on would only meet the same date
      // again, so the turn ends here and the schedule's later dates wait behind the failing one.
      if (!written) {
        result.failed.push_back(RecurringFailure{due.id, due.name, written.error().message});
        break;
      }
      // Added only after the write has succeeded, so the result never lists an invoice that was
      // rolled back. An empty item with stepped set is a skipped date, and the loop goes on to the
      // next.
      if (item) result.created.push_back(std::move(*item));
      if (!stepped) break;
    }
  }
  return result;
}

namespace {

// Installed by the domains above as their methods are bound (recruitment's
// retention, extension date triggers), once each, on the one thread that
// serves the book.
constexpr std::size_t kMostDailyJobs = 8;
// Only the first installed_job_count entries are in use; the rest are null pointers and must not
// be called.
std::array<DailyJob, kMostDailyJobs> installed_jobs{};
std::size_t installed_job_count = 0;

}  // namespace

// Jobs are told apart by function address. A job already present, or one that arrives when all
// eight places are taken, leaves the table unchanged.
void install_daily_job(DailyJob job) {
  const std::span<const DailyJob> jobs = daily_jobs();
  if (std::ranges::find(jobs, job) != jobs.end() || installed_job_count == kMostDailyJobs) return;
  installed_jobs[installed_job_count++] = job;
}

// A view of the static table, in the order installed. Its length is fixed at the call, so a job
// installed later appears only in a span asked for afterwards.
std::span<const DailyJob> daily_jobs() {
  return {installed_jobs.data(), installed_job_count};
}

// A daily job that fails ends the scan at once: later jobs do not run and no repeating invoice is
// made in that call. This is stricter than a failing schedule, which is only reported.
core::Result<RecurringRunResult> scan_date_triggers(BooksContext& books,
                                                    std::string_view run_date) {
  for (const DailyJob job : daily_jobs()) TAVORO_TRY(job(books, run_date));
  return run_recurring_invoices(books, run_date);
}

BindingTable recurring_bindings() {
  // Static storage keeps the entries valid after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"listRecurring", list_recurring_command},
      {"saveRecurring", save_recurring_command},
      {"setRecurringPaused", set_recurring_paused_command},
      {"deleteRecurring", delete_recurring_command},
      {"runRecurring", run_recurring_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
