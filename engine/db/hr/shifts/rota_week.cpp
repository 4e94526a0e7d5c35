// The rota week: the people, shifts, leave, rest days and holidays of one
// Monday-to-Sunday week, its conflicts and each person's planned hours against
// the country's weekly limit, and whether it is published.
#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/text_util.hpp"
#include "db/hr/leave_ledger/leave_reports.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr/views/employee_directory.hpp"
#include "db/hr_links/effective_pack.hpp"
#include "db/hr_links/holidays.hpp"

namespace tavoro::db {
namespace {

// Builds one week's rota as a RotaWeek and renders it either as a JSON tree or straight to text.
// rota_week_view checks access and the Monday, then picks the employees; the conflicts, hours,
// rest days and shifts all work from that list, so it must be settled first. Active shifts are
// read from the day before the week for the conflicts, and the week's own shifts are read again
// with removed ones for display. A step that fails ends the view with its error.
constexpr std::uint64_t kMilliPerUnit = 1000;
// About what a person (with two rest days and their hours) and a shift take in
// the reply's text, so that it is reserved once.
constexpr std::size_t kRotaPersonTextBytes = 400;
constexpr std::size_t kShiftTextBytes = 450;

// The day the rota's people are read for: a leaver whose last day falls in
// the week shows as leaving.
std::string_view week_end(const RotaWeek& week) {
  // Calling back() on an empty list is undefined, so a week without days falls back to its start.
  return week.days.empty() ? std::string_view(week.week_start) : std::string_view(week.days.back());
}

// On the rota: inside the scope and employed at some time in the week.
bool on_rota(const BranchScope& scope, const HrEmployee& employee, std::string_view monday,
             std::string_view sunday) {
  return employee_in_branch_scope(scope, employee) && in_service(employee.service, monday, sunday);
}

// The pack's weekly limit in minutes, and whether it applies at all.
struct WeeklyLimit {
  std::uint32_t minutes = 0;
  bool applies = false;
};

// The pack gives thousandths of an hour, multiplied in 64 bits before dividing: 45,000 x 60 =
// 2,700,000, which is 2,700 minutes. The cap on the scaled figure keeps the result within 32 bits.
// A limit under one whole minute does not apply: 16 thousandths scale to 960, below 1,000, so
// nobody is reported over it.
core::Result<WeeklyLimit> weekly_limit(BooksContext& books) {
  const pack_ke::HrPack pack = TAVORO_TRY(effective_hr_pack(books));
  const std::uint64_t scaled = std::uint64_t{pack.max_weekly_hours_milli} * 60;
  const std::uint64_t capped =
      std::min<std::uint64_t>(scaled, std::numeric_limits<std::uint32_t>::max());
  return WeeklyLimit{static_cast<std::uint32_t>(capped / kMilliPerUnit), scaled >= kMilliPerUnit};
}

// Gives seven dates with the Monday first, so back() is the Sunday that the view uses as the end
// of its reads.
core::Result<std::vector<std::string>> week_days(std::string_view monday) {
  std::vector<std::string> days;
  for (std::int64_t offset = 0; offset < 7; ++offset) {
    std::string day = TAVORO_TRY(core::add_days(monday, offset));
    days.push_back(std::move(day));
  }
  return days;
}

// Expects active shifts from the day before the week as well, and week.employees already filled.
// Adds the clashes between shifts first, then the weekly hours, so warnings about hours come last
// in the list.
core::Status add_conflicts(BooksContext& books, RotaWeek& week,
                           const std::vector<StoredShift>& active, const LeaveDaySet& leave) {
  std::map<std::string, const HrEmployee*> people;
  for (const HrEmployee& employee : week.employees) people.emplace(employee.id, &employee);
  const std::vector<ShiftSpan> spans = TAVORO_TRY(shift_spans(active));
  // A person outside the week's list counts as not employed.
  const auto employed = [&people](const std::string& employee_id, const std::string& date) {
    const auto found = people.find(employee_id);
    return found != people.end() && employed_on(*found->second, date);
  };
  for (RotaConflict& conflict : rota_conflicts(spans, leave, employed)) {
    // ISO dates sort as text, so this drops what belongs to the day before. For the week of
    // 2024-03-04, a shift from 22:00 on the 3rd to 06:00 overlapping one at 05:00 on the 4th is
    // kept, because the pair carries the later shift's date.
    if (conflict.date >= week.week_start) week.conflicts.push_back(std::move(conflict));
  }
  const WeeklyLimit limit = TAVORO_TRY(weekly_limit(books));
  week.max_weekly_minutes = limit.minutes;
  std::map<std::string, std::uint64_t> planned;
  for (const ShiftSpan& span : spans) {
    // A shift's paid minutes count whole on its own date, so a night shift from the Sunday before
    // adds nothing here, even for its hours after midnight.
    if (span.date >= week.week_start) planned[span.employee_id] += span.paid_minutes;
  }
  for (const HrEmployee& employee : week.employees) {
    // Indexing the map gives zero for someone without shifts, so every employee gets an hours row.
    const std::uint64_t minutes = planned[employee.id];
    // Reaching the limit is allowed: with 2,700 minutes, 2,700 passes and 2,701 is over.
    const bool over = limit.applies && minutes > limit.minutes;
    // The comparison used the full 64-bit total; only the reported figure is capped, so a huge
    // total cannot wrap round to a small one.
    week.hours.push_back(RotaHours{employee.id,
                                   static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                       minutes, std::numeric_limits<std::uint32_t>::max())),
                                   over});
    if (!over) continue;
    // No single shift causes this, so the shift list is empty and the conflict is dated on the
    // Monday.
    week.conflicts.push_back(RotaConflict{employee.id,
                                          week.week_start,
                                          {},
                                          "shift_weekly_hours",
                                          "Planned " + minutes_as_hours(minutes) +
                                              " this week, over the " +
                                              minutes_as_hours(limit.minutes) + " limit."});
  }
  return {};
}

core::Result<std::optional<std::string>> rota_published_at(BooksContext& books,
                                                           const RotaWeek& week,
                                                           const RotaQuery& query) {
  // A view of the whole business asks only for the every-branch publication. One branch publishing
  // its own week must not make the week look published for all. A view of one branch accepts
  // either kind through week_published_at.
  if (week.scope.every_branch && !query.branch_id) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT published_at FROM shift_weeks WHERE id=? AND published_at IS NOT NULL",
        {SqlValue(shift_week_id(week.week_start))}));
    if (!row) return std::nullopt;
    return row_text(*row, "published_at");
  }
  return week_published_at(books, week.week_start, week.scope.branch);
}

// Each day's weekday is found once for the week, not once a person.
core::Status add_rest_days(RotaWeek& week) {
  std::vector<std::uint8_t> weekdays;
  for (const std::string& day : week.days) {
    const int sunday_first = TAVORO_TRY(core::weekday_number(day));
    // Rest days are matched with Monday as 1 and Sunday as 7, while weekday_number gives Sunday as
    // 0. Without the change a Sunday rest day would never match.
    weekdays.push_back(static_cast<std::uint8_t>(sunday_first == 0 ? 7 : sunday_first));
  }
  for (const HrEmployee& employee : week.employees) {
    // Both lists share their positions, so the index that finds the weekday also finds the date.
    for (std::size_t at = 0; at < week.days.size(); ++at) {
      if (std::ranges::find(employee.rest_days, weekdays[at]) == employee.rest_days.end()) {
        continue;
      }
      week.rest_days.push_back(RotaDay{employee.id, week.days[at]});
    }
  }
  return {};
}

// Every shift of the people dated in the week, removed ones too, so a shift
// cancelled after publication still shows; and how many changed since.
core::Status add_week_shifts(BooksContext& books, RotaWeek& week,
                             const std::set<std::string>& ids) {
  // The week's shifts are its people's, whose records are already read.
  RotaLookups lookups;
  for (const HrEmployee& employee : week.employees) {
    lookups.names.emplace(employee.id, employee.input.name);
  }
  lookups.published_weeks = TAVORO_TRY(published_rota_weeks(books));
  // The final false asks for removed shifts too, and ids keeps the read to the people on this
  // rota.
  const std::vector<StoredShift> stored =
      TAVORO_TRY(list_shifts_between(books, week.week_start, week.days.back(), ids, false));
  for (const StoredShift& shift : stored) {
    // Counted from the stored row, so a removed shift that was marked after publication is
    // included.
    if (shift.changed_after_publish) ++week.changed_since_publish;
    Shift built = TAVORO_TRY(build_shift(lookups, shift));
    week.shifts.push_back(std::move(built));
  }
  return {};
}

}  // namespace

core::Result<RotaWeek> rota_week_view(BooksContext& books, const RotaQuery& query) {
  RotaWeek week;
  week.scope = TAVORO_TRY(require_rota_access(books, query.branch_id));
  // Must come before week_days, which counts seven days from whatever date it is given.
  TAVORO_TRY(check_week_start(query.week_start));
  week.week_start = query.week_start;
  week.days = TAVORO_TRY(week_days(query.week_start));
  const std::string sunday = week.days.back();
  // The people as the week's end finds them: a rehire's new job, a move's new
  // branch, and a leaver's last day within the week.
  std::vector<HrEmployee> everyone = TAVORO_TRY(list_hr_employees(books, sunday));
  std::set<std::string> ids;
  week.employees.reserve(everyone.size());
  for (HrEmployee& employee : everyone) {
    if (!on_rota(week.scope, employee, week.week_start, sunday)) continue;
    // The id is copied before the employee is moved from on the next line.
    ids.insert(employee.id);
    week.employees.push_back(std::move(employee));
  }
  // Numbered names read in their order: "Guard 2" before "Guard 10".
  std::ranges::stable_sort(week.employees, [](const HrEmployee& a, const HrEmployee& b) {
    // Neither name being less means they rank equal, and then the id decides, so people with the
    // same name keep a fixed order.
    if (natural_text_less(a.input.name, b.input.name)) return true;
    if (natural_text_less(b.input.name, a.input.name)) return false;
    return a.id < b.id;
  });
  // One day earlier, so a shift running past midnight into Monday is seen when overlaps are
  // checked.
  const std::string day_before = TAVORO_TRY(core::add_days(week.week_start, -1));
  const std::vector<StoredShift> active =
      TAVORO_TRY(list_shifts_between(books, day_before, sunday, ids, true));
  // Leave starts at the Monday, unlike the shifts, because conflicts of the day before are dropped
  // anyway and week.leave should list this week only.
  const LeaveDaySet leave =
      TAVORO_TRY(approved_leave_days(books, week.employees, week.week_start, sunday));
  for (const auto& [employee_id, date] : leave) week.leave.push_back(RotaDay{employee_id, date});
  TAVORO_TRY(add_conflicts(books, week, active, leave));
  TAVORO_TRY(add_rest_days(week));
  const std::set<std::string> holidays =
      TAVORO_TRY(holiday_dates_between(books, week.week_start, sunday));
  week.holidays.assign(holidays.begin(), holidays.end());
  week.published_at = TAVORO_TRY(rota_published_at(books, week, query));
  // Needs the ids gathered above. This second read differs from the active one: it starts on the
  // Monday and keeps removed shifts.
  TAVORO_TRY(add_week_shifts(books, week, ids));
  return week;
}

// A member added here must be added to rota_week_text as well, or the two renderings of one week
// will differ.
core::Json rota_week_to_json(const RotaWeek& week) {
  const auto days_json = [](const std::vector<RotaDay>& days) {
    core::Json list = core::Json::array();
    for (const RotaDay& day : days) {
      list.push_back(core::Json{{"employeeId", day.employee_id}, {"date", day.date}});
    }
    return list;
  };
  core::Json out = core::Json::object();
  out["weekStart"] = week.week_start;
  out["days"] = week.days;
  out["branchId"] = core::optional_json(week.scope.branch);
  // Each array is filled before the next member is added to the object, so the reference is not
  // used after the object has grown.
  core::Json& employees = out["employees"] = core::Json::array();
  for (const HrEmployee& employee : week.employees) {
    // The person is described as at the week's end, the same day the employees were read for.
    employees.push_back(directory_employee_to_json(hr_directory_person(employee, week_end(week))));
  }
  core::Json& shifts = out["shifts"] = core::Json::array();
  for (const Shift& shift : week.shifts) shifts.push_back(shift_to_json(shift));
  out["leave"] = days_json(week.leave);
  out["restDays"] = days_json(week.rest_days);
  out["holidays"] = week.holidays;
  core::Json& conflicts = out["conflicts"] = core::Json::array();
  for (const RotaConflict& conflict : week.conflicts) {
    conflicts.push_back(rota_conflict_to_json(conflict));
  }
  core::Json& hours = out["hours"] = core::Json::array();
  for (const RotaHours& person : week.hours) {
    hours.push_back(core::Json{{"employeeId", person.employee_id},
                               {"plannedMinutes", person.planned_minutes},
                               {"overLimit", person.over_limit}});
  }
  out["maxWeeklyMinutes"] = week.max_weekly_minutes;
  out["publishedAt"] = core::optional_json(week.published_at);
  out["changedSincePublish"] = week.changed_since_publish;
  return out;
}

// Member for member as rota_week_to_json; the few shifts and conflicts go in
// as their trees.
core::WrittenJson rota_week_text(const RotaWeek& week) {
  core::CompactJsonWriter out;
  // The sizes are estimates, so this saves regrowth and sets no limit on the text.
  out.reserve(week.employees.size() * kRotaPersonTextBytes + week.shifts.size() * kShiftTextBytes);
  // Both helpers write one whole array as the value of the key just written, so each call must
  // follow its key directly.
  const auto strings = [&out](const std::vector<std::string>& list) {
    out.begin_array();
    for (const std::string& one : list) out.string(one);
    out.end_array();
  };
  const auto days = [&out](const std::vector<RotaDay>& list) {
    out.begin_array();
    for (const RotaDay& day : list) {
      out.begin_object();
      out.key("employeeId");
      out.string(day.employee_id);
      out.key("date");
      out.string(day.date);
      out.end_object();
    }
    out.end_array();
  };
  out.begin_object();
  out.key("weekStart");
  out.string(week.week_start);
  out.key("days");
  strings(week.days);
  out.key("branchId");
  out.optional_string(week.scope.branch);
  out.key("employees");
  out.begin_array();
  for (const HrEmployee& employee : week.employees) {
    write_directory_employee(out, hr_directory_person(employee, week_end(week)));
  }
  out.end_array();
  out.key("shifts");
  out.begin_array();
  for (const Shift& shift : week.shifts) out.value(shift_to_json(shift));
  out.end_array();
  out.key("leave");
  days(week.leave);
  out.key("restDays");
  days(week.rest_days);
  out.key("holidays");
  strings(week.holidays);
  out.key("conflicts");
  out.begin_array();
  for (const RotaConflict& conflict : week.conflicts) out.value(rota_conflict_to_json(conflict));
  out.end_array();
  out.key("hours");
  out.begin_array();
  for (const RotaHours& person : week.hours) {
    out.begin_object();
    out.key("employeeId");
    out.string(person.employee_id);
    out.key("plannedMinutes");
    out.integer(person.planned_minutes);
    out.key("overLimit");
    out.boolean(person.over_limit);
    out.end_object();
  }
  out.end_array();
  out.key("maxWeeklyMinutes");
  out.integer(week.max_weekly_minutes);
  out.key("publishedAt");
  out.optional_string(week.published_at);
  out.key("changedSincePublish");
  out.integer(week.changed_since_publish);
  out.end_object();
  // Finishing consumes the writer, so nothing can be written after this.
  return std::move(out).finish();
}

}  // namespace tavoro::db
