// Rota overtime: the finished days on which a person worked more than the rota
// planned, and the claim made of such a day, linked to the day so that it is
// claimed once (again only after its claim was refused or cancelled).
#include <map>
#include <nlohmann/json.hpp>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/stable_id.hpp"
#include "db/base/audit.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/overtime/shift_overtime.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/payroll/hr_feed/hr_sources.hpp"
#include "db/payroll/payroll_text.hpp"

namespace tavoro::db {
namespace {

// The overtime worked is what the claim pays.
const AuditAction kAuditHrShiftOvertimeClaimed{
    "hr.shift_overtime.claimed", FieldClass::General, {{"minutes", FieldClass::Pay}}};

// Gates the claimable flag, not the listing: a day 14 minutes over still appears in the view, and
// one 15 minutes over can be claimed.
constexpr std::uint32_t kClaimableMinutes = 15;
// The hours in thousandths of the most minutes that still fit 32 bits.
constexpr std::int64_t kMaxRotaMinutes = 4'294'968;
// 4,294,967,295 / 60, rounded down. From 4,294,968 extra minutes on, minutes times 1000 would pass
// 32 bits and this cap is used; one minute less gives 71,582,783, so the result never falls as the
// minutes grow.
constexpr std::uint32_t kMaxRotaHoursMilli = 71'582'788;

// Sums over all the rows of one person's day. Overtime is judged on these sums, so a long shift
// can be offset by a short or missed one on the same date.
struct RotaDayTotals {
  std::uint32_t planned = 0;
  std::uint32_t worked = 0;
  bool open = false;
};

// Whether the row's worked minutes count towards the day. Unplanned time counts once it has a
// clock-out. Missed and on-leave rows add no worked minutes, though their planned minutes still go
// into the day's total.
bool rota_row_worked(const ShiftMatch& row) {
  switch (row.status) {
    case ShiftMatchStatus::OnTime:
    case ShiftMatchStatus::Late:
    case ShiftMatchStatus::LeftEarly:
    case ShiftMatchStatus::LateAndLeftEarly:
    case ShiftMatchStatus::Recorded:
      return true;
    case ShiftMatchStatus::Unplanned:
      return row.clock_out.has_value();
    default:
      return false;
  }
}

// Whether the row could still change the day's total: a shift not finished, or a punch with no
// clock-out. No status is both open and worked; an unplanned row falls on one side or the other by
// its clock-out.
bool rota_row_open(const ShiftMatch& row) {
  switch (row.status) {
    case ShiftMatchStatus::Upcoming:
    case ShiftMatchStatus::Working:
    case ShiftMatchStatus::NoClockOut:
      return true;
    case ShiftMatchStatus::Unplanned:
      return !row.clock_out.has_value();
    default:
      return false;
  }
}

// A holiday is tested first, so a holiday that falls on the person's rest day is classed as
// Holiday.
core::Result<OvertimeClass> rota_day_class(BooksContext& books, const HrEmployee& employee,
                                           std::string_view date) {
  const bool holiday = TAVORO_TRY(is_holiday(books, date));
  if (holiday) return OvertimeClass::Holiday;
  const bool rest = TAVORO_TRY(is_rest_day(employee.rest_days, date));
  if (rest) return OvertimeClass::RestDay;
  return OvertimeClass::Weekday;
}

// The day's live claim: one refused or cancelled leaves the day claimable.
core::Status fill_rota_link(BooksContext& books, RotaOvertime& row) {
  // The link's id is derived from person and date, so at most one row can match. The join leaves
  // out a link whose claim row is gone, and the day then reads as unclaimed.
  const std::optional<RowMap> link = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT l.claim_id,o.status FROM shift_overtime_links l JOIN overtime_claims o ON "
      "o.id=l.claim_id WHERE l.id=?",
      {shift_overtime_link_id(row.employee_id, row.date)}));
  if (!link) return {};
  const std::string_view claim_id = TAVORO_TRY(row_str(*link, "claim_id"));
  const OvertimeClaim claim = TAVORO_TRY(load_overtime_claim(books, claim_id));
  // The link row stays in place after a refusal or cancellation; it is ignored here, and the next
  // claim overwrites it. The row's claim fields are left untouched on this path, so a caller
  // reusing a filled row must clear them first.
  if (claim.status == OvertimeStatus::Rejected || claim.status == OvertimeStatus::Cancelled) {
    return {};
  }
  row.claim_id = claim.id;
  row.claim_status = claim.status;
  return {};
}

core::Result<std::vector<RotaOvertime>> rota_days_of(BooksContext& books,
                                                     const HrEmployee& employee,
                                                     const std::vector<ShiftMatch>& rows,
                                                     std::string_view today) {
  // The ordered map puts the days in date order, whatever the order of the rows.
  std::map<std::string, RotaDayTotals> days;
  for (const ShiftMatch& row : rows) {
    RotaDayTotals& day = days[row.date];
    day.planned += row.planned_minutes;
    if (rota_row_worked(row)) day.worked += row.worked_minutes;
    if (rota_row_open(row)) day.open = true;
  }
  std::vector<RotaOvertime> out;
  for (const auto& [date, day] : days) {
    // One open row holds back the whole day, since its final minutes aren't known. Today itself
    // can pass once nothing is open. Working exactly the planned time is no overtime, and this
    // test also keeps the unsigned subtraction below from wrapping.
    if (day.open || date > today || day.worked <= day.planned) continue;
    const std::uint32_t over = day.worked - day.planned;
    RotaOvertime row{.employee_id = employee.id,
                     .employee_name = employee.input.name,
                     .date = date,
                     .planned_minutes = day.planned,
                     .worked_minutes = day.worked,
                     .overtime_minutes = over};
    // Thousandths of an hour, rounded down: 95 minutes over gives 95 * 1000 / 60 = 1583. The
    // product is taken in 64 bits.
    row.hours_milli = over >= kMaxRotaMinutes
                          ? kMaxRotaHoursMilli
                          : static_cast<std::uint32_t>(std::uint64_t{over} * 1000 / 60);
    row.overtime_class = TAVORO_TRY(rota_day_class(books, employee, date));
    // An employee with no eligibility recorded counts as not eligible. The day is still listed,
    // and the claim command gives the reason when it skips it.
    row.eligible = employee.input.overtime_eligible.value_or(false);
    row.claimable = over >= kClaimableMinutes;
    TAVORO_TRY(fill_rota_link(books, row));
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

// The same person and date must give the same id in every release: the stored links are found by
// it, and a changed key would make days already claimed look free.
std::string shift_overtime_link_id(std::string_view employee_id, std::string_view date) {
  std::string key = "shift-overtime|";
  key.append(employee_id).append("|").append(date);
  return core::stable_id(key);
}

core::Result<std::vector<RotaOvertime>> rota_overtime_view(BooksContext& books,
                                                           const std::vector<HrEmployee>& people,
                                                           std::string_view start,
                                                           std::string_view end) {
  // The wall clock, today's date and the grace are read once, so everyone in the list is measured
  // against the same moment.
  const WallSeconds now = TAVORO_TRY(book_wall_now(books));
  const std::string today = TAVORO_TRY(books_today(books));
  const std::uint32_t grace = TAVORO_TRY(late_grace_minutes(books));
  std::vector<RotaOvertime> out;
  for (const HrEmployee& employee : people) {
    const std::vector<ShiftMatch> rows =
        TAVORO_TRY(match_clock_to_rota(books, employee, start, end, now, grace));
    std::vector<RotaOvertime> days = TAVORO_TRY(rota_days_of(books, employee, rows, today));
    for (RotaOvertime& day : days) out.push_back(std::move(day));
  }
  return out;
}

// Must run inside a write transaction, so that the check, the claim and the link stand or fall
// together. Eligibility and the 15-minute minimum are not tested here; the batch command tests
// them before calling.
core::Result<OvertimeClaim> claim_rota_overtime_day(BooksContext& books, const HrEmployee& employee,
                                                    const RotaOvertime& day,
                                                    std::string_view note) {
  // Read again in the write: a claim the other writer committed a moment ago
  // holds the day, though the rota read before the write showed it free.
  RotaOvertime current = day;
  // Cleared because the lookup sets the claim id but never unsets it; an old id left in the copy
  // would refuse a day whose claim has since been rejected.
  current.claim_id.reset();
  TAVORO_TRY(fill_rota_link(books, current));
  if (current.claim_id) return std::unexpected(core::invalid_input("Already claimed"));
  const OvertimeInput input{.employee_id = employee.id,
                            .date = day.date,
                            .hours_milli = day.hours_milli,
                            .overtime_class = day.overtime_class,
                            .rate_bps = std::nullopt,
                            .note = std::string(note)};
  // The claim is made before the link, which stores its id.
  const OvertimeClaim claim = TAVORO_TRY(submit_overtime_claim(books, employee, input));
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // After a refused or cancelled claim the day's link already exists under this id. The upsert
  // points it at the new claim, where a plain insert would fail on the conflict.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO shift_overtime_links(id,employee_id,date,claim_id,minutes,created_at) "
      "VALUES(?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET claim_id=excluded.claim_id,"
      "minutes=excluded.minutes,created_at=excluded.created_at",
      {shift_overtime_link_id(employee.id, day.date), employee.id, day.date, claim.id,
       std::int64_t{day.overtime_minutes}, now}));
  core::Json detail = core::Json::object();
  detail["claimId"] = claim.id;
  detail["employeeId"] = employee.id;
  detail["date"] = day.date;
  detail["minutes"] = day.overtime_minutes;
  TAVORO_TRY(write_audit_log(books, kAuditHrShiftOvertimeClaimed, detail));
  return claim;
}

core::Json shift_match_to_json(const ShiftMatch& row) {
  core::Json out = core::Json::object();
  out["employeeId"] = row.employee_id;
  out["employeeName"] = row.employee_name;
  out["date"] = row.date;
  out["shiftId"] = optional_text_json(row.shift_id);
  out["plannedStart"] = optional_text_json(row.planned_start);
  out["plannedEnd"] = optional_text_json(row.planned_end);
  out["plannedMinutes"] = row.planned_minutes;
  out["clockIn"] = optional_text_json(row.clock_in);
  out["clockOut"] = optional_text_json(row.clock_out);
  out["workedMinutes"] = row.worked_minutes;
  out["lateMinutes"] = row.late_minutes;
  out["earlyMinutes"] = row.early_minutes;
  out["status"] = core::enum_word(kShiftMatchStatusWords, row.status);
  return out;
}

// The claim id and status are written as null when no live claim holds the day, so the keys are
// present in every row.
core::Json rota_overtime_to_json(const RotaOvertime& row) {
  core::Json out = core::Json::object();
  out["employeeId"] = row.employee_id;
  out["employeeName"] = row.employee_name;
  out["date"] = row.date;
  out["plannedMinutes"] = row.planned_minutes;
  out["workedMinutes"] = row.worked_minutes;
  out["overtimeMinutes"] = row.overtime_minutes;
  out["hoursMilli"] = row.hours_milli;
  out["class"] = overtime_class_word(row.overtime_class);
  out["eligible"] = row.eligible;
  out["claimable"] = row.claimable;
  out["claimId"] = optional_text_json(row.claim_id);
  out["claimStatus"] =
      row.claim_status ? core::Json(overtime_status_word(*row.claim_status)) : core::Json(nullptr);
  return out;
}

}  // namespace tavoro::db
