/*
 * Reads stored attendance marks over a period and turns them into CSV text, whole or by page, and
 * into totals with warnings for each person. The CSV path settles permission, period and branch
 * scope, lists the employees, then reads the marks in one query and sorts them; a page's row
 * number is a position in that sorted list, rebuilt on each call. The summary path instead reads
 * the days person by person, beginning some days before the period so that a run of work or a week
 * already under way at the start is counted in full. Counts of days and hours are whole numbers in
 * thousandths.
 */
#include "db/hr/attendance/attendance_reports.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "core/book_dates.hpp"
#include "core/csv_cell.hpp"
#include "core/csv_rows.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/attendance/attendance_sheet.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/payroll/attendance/attendance_pay.hpp"

namespace tavoro::db {
namespace {

// Compared after a row has been appended, so a text of exactly this size is returned and one byte
// more refuses the request.
constexpr std::size_t kMaxAttendanceCsvBytes = 4'194'304;

// A leading apostrophe is how the export marks a guarded formula; one already
// in the text is doubled so it reads back as itself.
std::string kept_apostrophe(std::string text) {
  // 'A1 goes out as ''A1, while =A1 passes unchanged here and gets its single apostrophe when the
  // row is written.
  if (text.starts_with('\'')) text.insert(text.begin(), '\'');
  return text;
}

// A stored mark as the export writes it, and where its person stands in the
// people list.
struct MarkedDay {
  std::string date{};
  // An index into the employees vector given to marked_days, so that vector must stay alive and in
  // the same order while the marks are used.
  std::size_t person = 0;
  AttendanceStatus status = AttendanceStatus::Present;
  std::optional<std::uint32_t> hours_milli{};
  std::string note{};
};

// Reads columns 1 to 4 by position, in the order the SELECT in marked_days names them; column 0,
// the employee, is read there and arrives here as `person`. Reordering that SELECT means changing
// these numbers too.
core::Result<MarkedDay> marked_day_of(const ColumnRow& row, std::size_t person) {
  MarkedDay day{.person = person};
  day.date = TAVORO_TRY(row.text(1));
  const std::string_view status = TAVORO_TRY(row.text(2));
  const std::optional<AttendanceStatus> read =
      core::parse_enum_word<AttendanceStatus>(kAttendanceStatusWords, status);
  // A status word that does not parse fails the whole read instead of dropping the row, so an
  // export cannot silently miss a day.
  if (!read) return std::unexpected(core::storage_error());
  day.status = *read;
  if (!row.is_null(3)) {
    const std::int64_t hours = TAVORO_TRY(row.integer(3));
    // The range is checked before the cast, because 4294967296 would otherwise wrap to 0 hours.
    if (hours < 0 || hours > 4'294'967'295LL) return std::unexpected(core::storage_error());
    day.hours_milli = static_cast<std::uint32_t>(hours);
  }
  day.note = TAVORO_TRY(row.text(4));
  return day;
}

// The stored days of the period as the day sheets of its dates list them, one
// read for the whole period: by date, then in the people list's order, each of
// someone employed on the day and inside the scope. The sheets' suggested days
// are never stored, so none is here.
core::Result<std::vector<MarkedDay>> marked_days(BooksContext& books,
                                                 const std::vector<HrEmployee>& employees,
                                                 const BranchScope& scope, std::string_view start,
                                                 std::string_view end,
                                                 const std::optional<std::string>& employee_id) {
  // The keys are views into the ids held by `employees`, which outlives this map. People outside
  // the scope are left out, so a failed lookup below means that the row is not for this caller.
  std::map<std::string_view, std::size_t, std::less<>> place;
  for (std::size_t i = 0; i < employees.size(); ++i) {
    if (employee_in_branch_scope(scope, employees[i])) place.emplace(employees[i].id, i);
  }
  std::vector<MarkedDay> marked;
  // The two bare marks take parameters 1 and 2, and a null third parameter lets everyone's rows
  // through. There is no ORDER BY, since the people list's order is not known to the database.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT employee_id,date,status,hours_milli,note FROM attendance_days WHERE date>=? AND "
      "date<=? AND (?3 IS NULL OR employee_id=?3)",
      {std::string(start), std::string(end), sql_optional_text(employee_id)},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view employee = TAVORO_TRY(row.text(0));
        const auto found = place.find(employee);
        if (found == place.end()) return RowFlow::Continue;
        const std::string_view date = TAVORO_TRY(row.text(1));
        // Employment is tested against the mark's own date, so someone who is in the list can
        // still have single days skipped.
        if (!employed_on(employees[found->second], date)) return RowFlow::Continue;
        MarkedDay day = TAVORO_TRY(marked_day_of(row, found->second));
        marked.push_back(std::move(day));
        return RowFlow::Continue;
      }));
  // ISO dates sort as text in calendar order, and the index breaks ties by the people list. Pages
  // rely on this order: a later page repeats the read and the sort and then skips to its row.
  std::ranges::sort(marked, [](const MarkedDay& a, const MarkedDay& b) {
    return std::tie(a.date, a.person) < std::tie(b.date, b.person);
  });
  return marked;
}

// The sum is formed in 64 bits, so it cannot wrap before the cap is applied; a total that grows
// too large stays at 4294967295.
std::uint32_t add_capped(std::uint32_t total, std::uint64_t more) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(total + more, 0xFFFF'FFFFULL));
}

// The rest threshold: the book's default when it is a whole number, else one
// less than the pack's rest interval.
std::uint32_t rest_threshold(const pack_ke::HrPack& pack) {
  // A default that is negative, fractional or not a number is passed over, and the fallback
  // applies: a rest day every 7 days gives 6. A result of 0 from either source turns the rest
  // warning off.
  for (const pack_ke::HrDefault& entry : pack.defaults) {
    if (entry.key == "rest_warning_consecutive_days" && entry.value.is_number_unsigned()) {
      return entry.value.get<std::uint32_t>();
    }
  }
  return pack.rest_day_every > 0 ? pack.rest_day_every - 1U : 0U;
}

// Walks the dates one by one, keeping a running count of worked days and of the week's hours.
// `asked` says the query named this person, who then gets a summary of zeros where someone else
// without days gets none.
core::Result<std::optional<AttendanceSummary>> summarise(BooksContext& books,
                                                         const HrEmployee& employee,
                                                         const pack_ke::HrPack& pack,
                                                         std::string_view start,
                                                         std::string_view end, bool asked) {
  // At least seven days of lead include a date with weekday number 1, where the week's hours
  // restart, so the count is right by the time the period begins. A longer rest interval stretches
  // the lead to match.
  const std::int64_t lead = std::max<std::int64_t>(pack.rest_day_every, 7);
  const std::string from = TAVORO_TRY(core::add_days(start, -lead));
  const std::vector<AttendanceDay> days =
      TAVORO_TRY(attendance_days_between(books, employee.id, from, end));
  if (days.empty() && !asked) return std::nullopt;
  // Holds pointers into `days`, so that vector must not change while the map is in use.
  std::map<std::string, const AttendanceDay*, std::less<>> by_date;
  for (const AttendanceDay& day : days) by_date.emplace(day.date, &day);
  const std::uint32_t threshold = rest_threshold(pack);
  const std::uint32_t weekly_limit = pack.max_weekly_hours_milli;
  AttendanceSummary summary{.employee = employee};
  std::uint32_t in_a_row = 0;
  std::uint64_t week_hours = 0;
  bool rest_warned = false;
  bool hours_warned = false;
  const std::vector<std::string> dates = TAVORO_TRY(core::dates_between(from, end));
  // Dates without a mark are visited too, since an unmarked day has to break a run of worked days.
  for (const std::string& date : dates) {
    const auto found = by_date.find(date);
    const AttendanceDay* day = found == by_date.end() ? nullptr : found->second;
    const std::uint32_t worked = day ? worked_milli(day->status) : 0;
    const std::uint32_t hours = day && day->hours_milli ? *day->hours_milli : 0;
    const bool in_period = core::text_le(start, date);
    if (in_period) {
      summary.days_worked_milli = add_capped(summary.days_worked_milli, worked);
      summary.hours_milli = add_capped(summary.hours_milli, hours);
      // Only Absent counts as absence; an authorised absence adds nothing here.
      if (day && day->status == AttendanceStatus::Absent) {
        summary.absence_days_milli = add_capped(summary.absence_days_milli, 1000);
      }
    }
    // Runs outside the period check, so days worked in the lead count towards a run that continues
    // into the period. Any worked share above zero extends it.
    in_a_row = worked > 0 ? in_a_row + 1 : 0;
    const int weekday = TAVORO_TRY(core::weekday_number(date));
    // The reset comes before the addition, so this day's hours fall in the new week.
    if (weekday == 1) week_hours = 0;
    week_hours += hours;
    // The test is >= because a run may already be past the threshold when the period opens: with a
    // threshold of 6 and seven lead days worked, a worked first day makes 8 and warns at once. The
    // flag keeps it to one warning per summary.
    if (in_period && !rest_warned && threshold > 0 && in_a_row >= threshold) {
      rest_warned = true;
      summary.warnings.push_back(HrWarning{.code = "attendance_no_rest_day",
                                           .text = "Worked " + std::to_string(in_a_row) +
                                                   " days in a row up to " + date +
                                                   "; one rest day in seven is due.",
                                           .law = "EA s.27"});
    }
    // Reaching the limit exactly gives no warning. The comparison uses thousandths, while the text
    // shows whole hours.
    if (in_period && !hours_warned && weekly_limit > 0 && week_hours > weekly_limit) {
      hours_warned = true;
      summary.warnings.push_back(HrWarning{.code = "attendance_weekly_hours",
                                           .text = "Over " + std::to_string(weekly_limit / 1000) +
                                                   " hours in the week of " + date + ".",
                                           .law = "Regulation of Wages (General) Order"});
    }
  }
  return summary;
}

}  // namespace

core::Result<AttendanceCsvPage> attendance_csv(BooksContext& books, const HrQuery& query,
                                               std::optional<std::uint64_t> from_row) {
  TAVORO_TRY(require_hr_permission(books, "attendance.record"));
  // 365 is the distance from the first date to the last, which makes 366 days counting both.
  const auto [start, end] =
      TAVORO_TRY(attendance_period(books, query.start_date, query.end_date, 365));
  const std::optional<std::string> branch =
      query.dims ? query.dims->branch : std::optional<std::string>{};
  const BranchScope scope = TAVORO_TRY(hr_branch_scope(books, branch));
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, end));
  const std::vector<MarkedDay> marked =
      TAVORO_TRY(marked_days(books, employees, scope, start, end, query.employee_id));
  AttendanceCsvPage page;
  const std::uint64_t asked = from_row.value_or(0);
  if (asked == 0) page.text = "staff number,date,status,hours,note\r\n";
  // A row past the end starts an empty last page.
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(asked, marked.size()));
  // The position of the hours cell in the line built below; it has to move if the cells are
  // reordered.
  static constexpr std::array<std::size_t, 1> kHoursColumn{3};
  for (std::size_t at = first; at < marked.size(); ++at) {
    const MarkedDay& day = marked[at];
    const HrEmployee& employee = employees[day.person];
    // Someone without a staff number is written by id, and the import looks people up by either.
    const std::vector<std::vector<std::string>> line{{
        kept_apostrophe(employee.staff_number.value_or(employee.id)),
        day.date,
        std::string(attendance_status_word(day.status)),
        day.hours_milli ? format_milli(*day.hours_milli) : std::string{},
        kept_apostrophe(day.note),
    }};
    std::string written = TAVORO_TRY(core::write_csv_rows(line, kHoursColumn));
    written += "\r\n";
    // The `at > first` test lets a page take its first row whatever its size, so next_row always
    // moves forward and a reader that follows it reaches the end.
    if (from_row && page.text.size() + written.size() > kAttendanceCsvPageBytes && at > first) {
      page.next_row = at;
      return page;
    }
    page.text += written;
    // With pages, only a first row that is itself this large could get here, since a later one
    // would have started a new page.
    if (page.text.size() > kMaxAttendanceCsvBytes) {
      return std::unexpected(core::invalid_input(core::kTextTooLong));
    }
  }
  return page;
}

core::Result<std::vector<AttendanceSummary>> attendance_summary(BooksContext& books,
                                                                const HrQuery& query) {
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  const auto [start, end] =
      TAVORO_TRY(attendance_period(books, query.start_date, query.end_date, 399));
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const core::Dims wanted = query.dims.value_or(core::Dims{});
  std::vector<AttendanceSummary> summaries;
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, end));
  for (const HrEmployee& employee : employees) {
    // Filtering comes before summarise, so people who are left out cost no read of their days.
    if ((query.employee_id && *query.employee_id != employee.id) ||
        (wanted.branch && wanted.branch != employee.dims.branch) ||
        (wanted.department && wanted.department != employee.dims.department)) {
      continue;
    }
    std::optional<AttendanceSummary> summary =
        TAVORO_TRY(summarise(books, employee, pack, start, end, query.employee_id.has_value()));
    if (summary) summaries.push_back(std::move(*summary));
  }
  return summaries;
}

// Amounts stay in thousandths, and `warnings` is present as an empty array when there are none.
core::Json attendance_summaries_to_json(const std::vector<AttendanceSummary>& summaries) {
  core::Json out = core::Json::array();
  for (const AttendanceSummary& summary : summaries) {
    core::Json item = core::Json::object();
    item["employee"] =
        directory_employee_to_json(attendance_person(summary.employee, summary.employee.as_of));
    item["daysWorkedMilli"] = summary.days_worked_milli;
    item["absenceDaysMilli"] = summary.absence_days_milli;
    item["hoursMilli"] = summary.hours_milli;
    core::Json warnings = core::Json::array();
    for (const HrWarning& warning : summary.warnings)
      warnings.push_back(hr_warning_to_json(warning));
    item["warnings"] = std::move(warnings);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace tavoro::db
