/*
 * Works out, for each casual worker, how long the present run of continuous work has lasted and
 * what follows from it. The register picks the employees and builds one row for each; a row loads
 * the marks and holidays of its window, then feeds every day, oldest first, into a shared walk
 * that opens, bridges and ends runs. Dates, day counts and warnings are read from the walk only
 * after its last day. Days must go in by date order, because each one is judged by the state the
 * earlier ones left.
 */
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/book_dates.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/attendance/attendance_days.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/casuals/casual_workers.hpp"
#include "db/hr/leave_count/leave_count.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/holidays.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// A run that began before the window is counted from its first day worked inside it.
constexpr std::int64_t kCasualWindowDays = 400;

// The first day is the one that ended a run; the length counts calendar days from it until work
// resumes.
struct CasualBreak {
  std::string first{};
  std::uint32_t length = 0;
};

// The walk over the window's days: the run of continuous work still open at
// its end, and the breaks between runs.
struct CasualWalk {
  std::optional<std::string> run_start{};
  // The dates worked in the run, one entry for any share of a day above zero. It is cleared when
  // the next run starts, not when this one ends, so read it only while run_start is set.
  std::vector<std::string> run_worked{};
  std::uint32_t run_bridged_rest = 0;
  bool rest_bridged_since_work = false;
  // A break still waiting for work to resume. It joins the breaks only then, so an absence that
  // lasts to the window's end is never counted as one.
  std::optional<CasualBreak> pending{};
  std::vector<CasualBreak> breaks{};
  std::uint32_t last_three_months_milli = 0;
};

// Whether a day without work keeps the run open: a holiday or leave, and with
// the rule's leave a rest day, at most one in a row and one per six days worked.
bool bridges_run(CasualWalk& walk, const pack_ke::CasualRule& rule, const HrEmployee& employee,
                 std::string_view date, std::optional<AttendanceStatus> status, bool holiday) {
  // A mark of holiday or leave bridges whatever the rule says, while a holiday known only from the
  // calendar needs the rule's flag. Neither uses up a rest day.
  if (status == AttendanceStatus::Holiday || status == AttendanceStatus::Leave) return true;
  if (rule.counts_public_holidays && holiday) return true;
  const bool unmarked_rest = !status || status == AttendanceStatus::Rest;
  // Whole sixes only: 5 days worked allow no rest day, 6 allow one and 13 allow two. Six days from
  // Monday 22 January therefore let Sunday the 28th pass, and the count of bridged rests rises to
  // 1.
  const auto allowed = static_cast<std::uint32_t>(walk.run_worked.size() / 6);
  if (rule.counts_rest_days && unmarked_rest && rest_day_for(employee, date).value_or(false) &&
      !walk.rest_bridged_since_work && walk.run_bridged_rest < allowed) {
    // The test changes the walk, so it must be asked just once for each day.
    ++walk.run_bridged_rest;
    walk.rest_bridged_since_work = true;
    return true;
  }
  return false;
}

void walk_day(CasualWalk& walk, const pack_ke::CasualRule& rule, const HrEmployee& employee,
              const std::string& date, std::optional<AttendanceStatus> status, bool holiday,
              bool recent) {
  const std::uint32_t worked = status ? worked_milli(*status) : 0;
  if (recent) walk.last_three_months_milli += worked;
  if (worked > 0) {
    // The exchange empties pending as it hands the break over, so the same break is not stored
    // twice.
    if (walk.pending) walk.breaks.push_back(*std::exchange(walk.pending, std::nullopt));
    if (!walk.run_start) {
      walk.run_start = date;
      walk.run_worked.clear();
      walk.run_bridged_rest = 0;
    }
    walk.run_worked.push_back(date);
    walk.rest_bridged_since_work = false;
    return;
  }
  if (walk.run_start) {
    if (bridges_run(walk, rule, employee, date, status, holiday)) return;
    walk.run_start.reset();
    // With Wednesday and Thursday unworked and work again on Friday, the break starts on Wednesday
    // and the last line of this function raises its length to 2.
    walk.pending = CasualBreak{.first = date, .length = 1};
    return;
  }
  if (walk.pending) ++walk.pending->length;
}

HrWarning casual_warning(std::string code, std::string text, std::optional<std::string> law) {
  return HrWarning{.code = std::move(code),
                   .text = std::move(text),
                   .law = std::move(law),
                   .overridable = false};
}

// Needs an open run, since run_start is read without a test. Counting working days with a rule of
// 26, the date is the 26th entry, and stays empty until that day is worked; otherwise it is one
// month on, so 22 January gives 22 February.
core::Status conversion_dates(CasualRegisterRow& row, const CasualWalk& walk,
                              const pack_ke::CasualRule& rule, std::string_view as_at) {
  if (rule.working_days > 0 && rule.one_month_equivalent == "working_days") {
    if (walk.run_worked.size() >= rule.working_days) {
      row.converts_on = walk.run_worked[rule.working_days - 1];
    }
  } else {
    row.converts_on = TAVORO_TRY(add_months(*walk.run_start, 1));
  }
  // Dates as year-month-day sort as text in date order, and the conversion day itself already
  // counts as converted.
  row.converted_by_law = row.converts_on && core::text_le(*row.converts_on, as_at);
  const std::uint32_t months = std::max<std::uint32_t>(rule.full_terms_after_months, 1);
  row.full_terms_on = TAVORO_TRY(add_months(*walk.run_start, static_cast<std::int32_t>(months)));
  return {};
}

void conversion_warnings(CasualRegisterRow& row, const pack_ke::HrPack& pack,
                         std::string_view as_at) {
  if (row.converted_by_law) {
    row.warnings.push_back(casual_warning("casual_converted",
                                          "Converted by law (s.37(1)): monthly terms and " +
                                              std::to_string(pack.notice.monthly_days) +
                                              " days' notice.",
                                          "EA s.37(1)"));
  } else if (row.converts_on && row.continuous_days >= pack.casual.warn_days) {
    row.warnings.push_back(casual_warning("casual_converts_soon",
                                          "Converts on " + *row.converts_on + ".", "EA s.37(1)"));
  }
  if (row.full_terms_on && core::text_le(*row.full_terms_on, as_at)) {
    row.warnings.push_back(casual_warning(
        "casual_full_terms", "Full Employment Act terms apply (s.37(3)).", "EA s.37(3)"));
  }
}

}  // namespace

core::Result<CasualRegisterRow> casual_register_row(BooksContext& books, const HrEmployee& employee,
                                                    const pack_ke::HrPack& pack,
                                                    std::string_view as_at) {
  const pack_ke::CasualRule& rule = pack.casual;
  std::string window = TAVORO_TRY(core::add_days(as_at, -kCasualWindowDays));
  // Someone hired inside the window is walked from their start date; a start after the as-at date
  // leaves the row at its defaults.
  if (core::text_le(window, employee.input.start_date)) window = employee.input.start_date;
  CasualRegisterRow row{.employee = employee};
  if (!core::text_le(window, as_at)) return row;
  std::map<std::string, AttendanceStatus, std::less<>> marks;
  const std::vector<AttendanceDay> days =
      TAVORO_TRY(attendance_days_between(books, employee.id, window, as_at));
  for (const AttendanceDay& day : days) {
    // Should a date come twice, emplace keeps the first mark.
    marks.emplace(day.date, day.status);
  }
  const std::set<std::string> holidays = TAVORO_TRY(holiday_dates_between(books, window, as_at));
  const std::string three_months_back = TAVORO_TRY(add_months(as_at, -3));
  CasualWalk walk{};
  const std::vector<std::string> dates = TAVORO_TRY(core::dates_between(window, as_at));
  for (const std::string& date : dates) {
    const auto mark = marks.find(date);
    const std::optional<AttendanceStatus> status =
        mark == marks.end() ? std::nullopt : std::optional(mark->second);
    // The day exactly three months back is left out: as at 20 February, counting starts on 21
    // November.
    walk_day(walk, rule, employee, date, status, holidays.contains(date),
             !core::text_le(date, three_months_back));
  }
  row.days_last_three_months_milli = walk.last_three_months_milli;
  if (walk.run_start) {
    const std::int64_t run_days = TAVORO_TRY(core::days_between(*walk.run_start, as_at));
    // Both ends count: 22 January to 20 February is 29 days apart and gives 30, with bridged
    // Sundays included.
    row.continuous_days = static_cast<std::uint32_t>(run_days + 1);
    if (!rule.one_month_equivalent.empty()) {
      TAVORO_TRY(conversion_dates(row, walk, rule, as_at));
      conversion_warnings(row, pack, as_at);
    }
  }
  // Looked at even when no run is open, so this warning can stand on a row with zero continuous
  // days. Two finished short breaks that began within the three months are enough.
  const auto short_breaks = std::ranges::count_if(walk.breaks, [&](const CasualBreak& gap) {
    return !core::text_le(gap.first, three_months_back) && gap.length >= 1 &&
           gap.length <= rule.artificial_break_max_days;
  });
  if (short_breaks >= 2) {
    row.warnings.push_back(casual_warning(
        "casual_artificial_break",
        "Breaks of 1 to 2 days every few weeks; courts may treat this as continuous.",
        "EA s.37; case law"));
  }
  // Comes last because it qualifies the warnings before it; a row with none stays silent.
  if (!rule.verified && !row.warnings.empty()) {
    row.warnings.push_back(casual_warning("casual_rule_unverified",
                                          "Check this default: the one-month test is unconfirmed.",
                                          std::nullopt));
  }
  return row;
}

core::Result<std::vector<CasualRegisterRow>> casual_register(BooksContext& books,
                                                             const HrQuery& query) {
  TAVORO_TRY(require_hr_permission(books, "attendance.record"));
  const std::optional<std::string> branch =
      query.dims ? query.dims->branch : std::optional<std::string>{};
  const BranchScope scope = TAVORO_TRY(hr_branch_scope(books, branch));
  std::string as_at;
  if (query.as_at) {
    as_at = *query.as_at;
  } else {
    as_at = TAVORO_TRY(books_today(books));
  }
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  std::vector<CasualRegisterRow> rows;
  const std::vector<HrEmployee> employees = TAVORO_TRY(list_hr_employees(books, as_at));
  for (const HrEmployee& employee : employees) {
    // The filters run before the row is built, as each row reads up to 400 days of attendance.
    if (employee.input.employment_type != EmploymentType::Casual || !employed_on(employee, as_at) ||
        (query.employee_id && *query.employee_id != employee.id) ||
        !employee_in_branch_scope(scope, employee)) {
      continue;
    }
    CasualRegisterRow row = TAVORO_TRY(casual_register_row(books, employee, pack, as_at));
    rows.push_back(std::move(row));
  }
  return rows;
}

core::Json casual_register_to_json(const std::vector<CasualRegisterRow>& rows) {
  core::Json out = core::Json::array();
  for (const CasualRegisterRow& row : rows) {
    core::Json item = core::Json::object();
    item["employee"] =
        directory_employee_to_json(attendance_person(row.employee, row.employee.as_of));
    item["continuousDays"] = row.continuous_days;
    // Thousandths of a day, so 26 full days are 26000 and part days keep their share.
    item["daysLastThreeMonthsMilli"] = row.days_last_three_months_milli;
    item["convertsOn"] = row.converts_on ? core::Json(*row.converts_on) : core::Json(nullptr);
    item["convertedByLaw"] = row.converted_by_law;
    item["fullTermsOn"] = row.full_terms_on ? core::Json(*row.full_terms_on) : core::Json(nullptr);
    core::Json warnings = core::Json::array();
    for (const HrWarning& warning : row.warnings) warnings.push_back(hr_warning_to_json(warning));
    item["warnings"] = std::move(warnings);
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace tavoro::db
