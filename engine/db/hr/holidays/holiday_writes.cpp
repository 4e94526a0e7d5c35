/*
 * Every change to the calendar goes through one upsert, with a flag that says whether the day ends
 * up archived. Saving and archiving share the same path: checks first, then the upsert, then the
 * recount of leave over the date, then the audit entry. The recount has to follow the upsert,
 * since it rebooks leave against the calendar as it stands at that moment. A failure at any step
 * returns its error at once, so later steps do not run.
 */
#include "db/hr/holidays/holiday_writes.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditHrHolidaySaved{"hr.holiday.saved", kAuditOpen};
const AuditAction kAuditHrHolidayArchived{"hr.holiday.archived", kAuditOpen};

}  // namespace

constexpr auto record_fields(core::RecordTag<Holiday>) {
  using R = Holiday;
  using core::member;
  return core::list_fields(
      member<&R::date, core::as_date>("date"), member<&R::name, core::as_text>("name"),
      member<&R::source, core::as_text>("source"), member<&R::archived, core::as_bool>("archived"));
}

namespace {

// Bytes, not letters: a name with accented or non-Latin letters in UTF-8 reaches the limit in
// fewer than 80 characters.
constexpr std::size_t kMaxNameBytes = 80;
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The holiday of the date and name as the calendar of that day holds it,
// archived ones included.
core::Result<std::optional<Holiday>> listed(BooksContext& books, const Holiday& holiday) {
  const std::vector<Holiday> day =
      TAVORO_TRY(holidays_between(books, holiday.date, holiday.date, true));
  for (const Holiday& held : day) {
    // The match is exact, so a difference in case or spacing makes it another holiday.
    if (held.name == holiday.name) return held;
  }
  return std::nullopt;
}

// Gives back the holiday as stored, whose source can differ from the one sent.
core::Result<Holiday> upsert_holiday(BooksContext& books, const Holiday& holiday, bool archived) {
  TAVORO_TRY(core::check_text_length(holiday.name.size(), kMaxNameBytes));
  // Trimming serves only this test; the name is stored as it was sent.
  if (trim_white_space(holiday.name).empty())
    return std::unexpected(core::invalid_input("Name the holiday"));
  const std::vector<Holiday> day =
      TAVORO_TRY(holidays_between(books, holiday.date, holiday.date, true));
  std::string source = holiday.source;
  // A holiday the pack already lists on this date keeps the source "pack" whatever the caller
  // sent: a pack day sent as "company" is stored as "pack". For a name the pack does not list
  // there, "pack" is refused along with any other unknown source.
  const bool of_pack = std::ranges::any_of(
      day, [&](const Holiday& held) { return held.name == holiday.name && held.source == "pack"; });
  if (of_pack) {
    source = "pack";
  } else if (source != "gazette" && source != "company") {
    return std::unexpected(core::invalid_input("A new holiday is a gazette or company day"));
  }
  // Date and name together are the key. Saving a day that was archived therefore sets archived
  // back to 0 on the same row instead of adding a second one.
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO holidays(date,name,source,archived) VALUES(?,?,?,?) ON "
                         "CONFLICT(date,name) DO UPDATE SET source=excluded.source,"
                         "archived=excluded.archived",
                         {holiday.date, holiday.name, source, std::int64_t{archived ? 1 : 0}}));
  return Holiday{holiday.date, holiday.name, std::move(source), archived};
}

}  // namespace

core::Result<Holiday> read_holiday_input(const core::Json& argument) {
  return core::read_checked_record<Holiday>(argument);
}

core::Json serialize_holiday(const Holiday& holiday) {
  core::Json out = core::Json::object();
  out["date"] = holiday.date;
  out["name"] = holiday.name;
  out["source"] = holiday.source;
  out["archived"] = holiday.archived;
  return out;
}

core::Json holiday_change_to_json(const HolidayChange& change) {
  core::Json out = core::Json::object();
  out["holiday"] = serialize_holiday(change.holiday);
  out["adjustedRequests"] = change.adjusted_requests;
  core::Json warnings = core::Json::array();
  for (const HrWarning& warning : change.warnings) warnings.push_back(hr_warning_to_json(warning));
  out["warnings"] = std::move(warnings);
  return out;
}

// The date is parsed first, so a malformed one returns an error before the month table is read.
// Months count from 1 and the table from 0: "2026-06-01" has month 6, takes entry 5 and gives "1
// Jun".
core::Result<std::string> holiday_day_label(std::string_view date) {
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(date));
  return std::to_string(day.day) + " " + std::string(kMonths.at(day.month - 1));
}

core::Result<std::uint32_t> recount_leave_for_holiday(BooksContext& books, std::string_view date,
                                                      std::string_view note) {
  // The actual end date, where there is one, replaces the planned end. Leave from 1 to 10 June
  // that was cut short on 5 June is not picked up for a holiday on 8 June. The dates are compared
  // as text, which sorts correctly in YYYY-MM-DD form.
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection,
                     "SELECT r.* FROM leave_requests r JOIN leave_types t ON t.id=r.type_id WHERE "
                     "r.status='approved' AND t.unit='working_days' AND r.start_date<=? AND "
                     "COALESCE(r.actual_end_date,r.end_date)>=?",
                     {std::string(date), std::string(date)}));
  std::uint32_t adjusted = 0;
  for (const RowMap& row : rows) {
    const StoredLeaveRequest request = TAVORO_TRY(read_leave_request_row(row));
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Leave, request.id));
    core::Json detail = core::Json::object();
    detail["id"] = request.id;
    // The claim comes before the rebooking in the same nested write, so the two belong together
    // for each request. An error on one request ends the whole recount, and no count is returned.
    TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
      TAVORO_TRY(claim_documents(inner, {key}, "leave.recount", detail));
      const std::uint32_t written = TAVORO_TRY(
          rebook_leave_request(inner, request, std::nullopt, LeaveLedgerKind::Adjustment, note));
      // Counts requests, not ledger rows: a request that needed three rows adds one, and a request
      // whose days did not change adds nothing.
      if (written > 0) ++adjusted;
      return {};
    }));
  }
  return adjusted;
}

core::Result<HolidayChange> save_holiday(BooksContext& books, const Holiday& holiday) {
  TAVORO_TRY(check_hr_date_room(holiday.date));
  // Both checks run before anything is written, so a refused date leaves the calendar and the
  // ledger untouched.
  TAVORO_TRY(check_holiday_before_settled_final_pay(books, holiday.date));
  HolidayChange change;
  change.holiday = TAVORO_TRY(upsert_holiday(books, holiday, false));
  const std::string label = TAVORO_TRY(holiday_day_label(holiday.date));
  change.adjusted_requests =
      TAVORO_TRY(recount_leave_for_holiday(books, holiday.date, "Holiday added " + label));
  // Logs the stored holiday rather than the sent one, so the entry shows the source that was kept.
  TAVORO_TRY(write_audit_log(books, kAuditHrHolidaySaved, serialize_holiday(change.holiday)));
  return change;
}

core::Result<HolidayChange> archive_holiday(BooksContext& books, const Holiday& holiday) {
  const std::optional<Holiday> held = TAVORO_TRY(listed(books, holiday));
  // Without this check the upsert would insert a new, already archived row for a holiday the
  // calendar never had. One that is already archived still counts as found.
  if (!held) return std::unexpected(core::invalid_input("Holiday not found"));
  TAVORO_TRY(check_holiday_before_settled_final_pay(books, holiday.date));
  HolidayChange change;
  change.holiday = TAVORO_TRY(upsert_holiday(books, holiday, true));
  const std::string label = TAVORO_TRY(holiday_day_label(holiday.date));
  change.adjusted_requests =
      TAVORO_TRY(recount_leave_for_holiday(books, holiday.date, "Holiday removed " + label));
  core::Json detail = core::Json::object();
  detail["holiday"] = serialize_holiday(change.holiday);
  // The key is present in each audit entry, as null when no leave was adjusted.
  detail["warning"] = nullptr;
  if (change.adjusted_requests > 0) {
    HrWarning warning{.code = "holiday_removed_recount",
                      .text = std::to_string(change.adjusted_requests) +
                              " approved leave request(s) now count this day again.",
                      .law = std::nullopt,
                      .overridable = false};
    // The JSON is made before the warning is moved into the change, because the move may leave its
    // strings empty.
    detail["warning"] = hr_warning_to_json(warning);
    change.warnings.push_back(std::move(warning));
  }
  TAVORO_TRY(write_audit_log(books, kAuditHrHolidayArchived, detail));
  return change;
}

}  // namespace tavoro::db
