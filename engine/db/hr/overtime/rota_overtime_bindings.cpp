// The rota's overtime methods: the clock held against the rota, the rota's
// overtime days, and claiming them, each over the people of the caller's
// branch scope for at most two months.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/attendance/branch_scope.hpp"
#include "db/hr/attendance/people_by_day.hpp"
#include "db/hr/overtime/overtime_scope.hpp"
#include "db/hr/overtime/rota_overtime_methods.hpp"
#include "db/hr/overtime/shift_overtime.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {

// Arguments shared by the attendance and overtime reads. The optional fields narrow the result: no
// branch leaves the caller's scope as it is, and no employee means everyone in it.
struct ShiftMatchQuery {
  std::string start_date{};
  std::string end_date{};
  std::optional<std::string> branch_id{};
  std::optional<std::string> employee_id{};
};

constexpr auto record_fields(core::RecordTag<ShiftMatchQuery>) {
  using R = ShiftMatchQuery;
  using core::member;
  return core::list_fields(member<&R::start_date, core::as_date>("startDate"),
                           member<&R::end_date, core::as_date>("endDate"),
                           member<&R::branch_id, core::as_text>("branchId"),
                           member<&R::employee_id, core::as_text>("employeeId"));
}

// An absent list and an empty list both mean everyone in scope.
struct RotaOvertimeClaimInput {
  std::string start_date{};
  std::string end_date{};
  std::optional<std::string> branch_id{};
  std::optional<std::vector<std::string>> employee_ids{};
};

constexpr auto record_fields(core::RecordTag<RotaOvertimeClaimInput>) {
  using R = RotaOvertimeClaimInput;
  using core::member;
  return core::list_fields(member<&R::start_date, core::as_date>("startDate"),
                           member<&R::end_date, core::as_date>("endDate"),
                           member<&R::branch_id, core::as_text>("branchId"),
                           member<&R::employee_ids, core::as_text_list>("employeeIds"));
}

namespace {

// Two months of 31 days, such as July and August; a difference of exactly 62 days is accepted.
constexpr std::int64_t kMaxRotaRangeDays = 62;
constexpr std::size_t kMaxClaimPeople = 5'000;

// The people of a range of days: those whose branch on some day of it lies
// inside the caller's scope, each row of theirs then kept by the branch of its
// own day.
struct RotaPeople {
  // The list alone is too wide: someone who changed branch during the range is in it for the whole
  // range. Rows built from it must pass through keep_in_scope before they are returned or claimed.
  BranchScope scope{};
  std::unique_ptr<PeopleByDay> by_day{};
  std::vector<HrEmployee> list{};

  // Leaves the rows of the days their person was outside the scope.
  template <class Row>
  core::Status keep_in_scope(std::vector<Row>& rows) const {
    // Kept rows are moved out one by one and stay in order. If a lookup fails midway the caller's
    // list is partly emptied, so it must be dropped along with the error.
    std::vector<Row> kept;
    for (Row& row : rows) {
      const bool inside = TAVORO_TRY(by_day->in_scope_on(scope, row.employee_id, row.date));
      if (inside) kept.push_back(std::move(row));
    }
    rows = std::move(kept);
    return {};
  }
};

// Every method here starts with this gate. The permission is checked before anything is read, and
// the range is bounded before the people of its days are loaded.
core::Result<RotaPeople> rota_people_in_range(BooksContext& books, std::string_view start,
                                              std::string_view end,
                                              const std::optional<std::string>& branch,
                                              const std::optional<std::string>& employee_id) {
  TAVORO_TRY(require_hr_permission(books, "attendance.record"));
  RotaPeople people;
  people.scope = TAVORO_TRY(hr_branch_scope(books, branch));
  const std::int64_t days = TAVORO_TRY(core::days_between(start, end));
  if (days < 0 || days > kMaxRotaRangeDays) {
    return std::unexpected(core::invalid_input("Choose up to two months, ending after the start"));
  }
  people.by_day = TAVORO_TRY(PeopleByDay::read(books, start, end));
  people.list = TAVORO_TRY(people.by_day->in_scope_some_day(people.scope));
  if (employee_id) {
    // An employee outside the scope, or one who doesn't exist, leaves an empty list and so an
    // empty answer, not an error.
    std::erase_if(people.list,
                  [&](const HrEmployee& employee) { return employee.id != *employee_id; });
  }
  return people;
}

// Why a day can't be claimed, or nothing when it can. The first reason that fits is given: a
// claimed day 10 minutes over reads "Already claimed", not "Under 15 minutes".
std::optional<std::string> skip_reason(const RotaOvertime& day) {
  if (day.claim_id) return "Already claimed";
  if (!day.claimable) return "Under 15 minutes";
  if (!day.eligible) return "Not eligible for overtime";
  return std::nullopt;
}

}  // namespace

// Matches each person's punches to their shifts, drops the rows of days spent outside the scope,
// then merges everyone into one list ordered by date, planned start and name.
core::Result<core::Json> shift_attendance_body(BooksContext& books, std::string_view,
                                               std::span<const core::Json> args) {
  const ShiftMatchQuery query =
      TAVORO_TRY(core::read_checked_record<ShiftMatchQuery>(argument_at(args, 0)));
  const RotaPeople people = TAVORO_TRY(rota_people_in_range(books, query.start_date, query.end_date,
                                                            query.branch_id, query.employee_id));
  const WallSeconds now = TAVORO_TRY(book_wall_now(books));
  const std::uint32_t grace = TAVORO_TRY(late_grace_minutes(books));
  std::vector<ShiftMatch> rows;
  for (const HrEmployee& employee : people.list) {
    std::vector<ShiftMatch> own = TAVORO_TRY(
        match_clock_to_rota(books, employee, query.start_date, query.end_date, now, grace));
    for (ShiftMatch& row : own) rows.push_back(std::move(row));
  }
  TAVORO_TRY(people.keep_in_scope(rows));
  // Rows with no planned start (unplanned time) come first within a day.
  std::ranges::stable_sort(rows, [](const ShiftMatch& a, const ShiftMatch& b) {
    return std::tie(a.date, a.planned_start, a.employee_name) <
           std::tie(b.date, b.planned_start, b.employee_name);
  });
  core::Json out = core::Json::array();
  for (const ShiftMatch& row : rows) out.push_back(shift_match_to_json(row));
  return out;
}

// Lists days that can't be claimed too; each carries its eligible and claimable flags and any live
// claim. They stay in the view's order, person by person and then by date.
core::Result<core::Json> rota_overtime_body(BooksContext& books, std::string_view,
                                            std::span<const core::Json> args) {
  const ShiftMatchQuery query =
      TAVORO_TRY(core::read_checked_record<ShiftMatchQuery>(argument_at(args, 0)));
  const RotaPeople people = TAVORO_TRY(rota_people_in_range(books, query.start_date, query.end_date,
                                                            query.branch_id, query.employee_id));
  std::vector<RotaOvertime> days =
      TAVORO_TRY(rota_overtime_view(books, people.list, query.start_date, query.end_date));
  TAVORO_TRY(people.keep_in_scope(days));
  core::Json out = core::Json::array();
  for (const RotaOvertime& day : days) out.push_back(rota_overtime_to_json(day));
  return out;
}

// Claims every claimable day in the range and reports the rest with a reason. The days are worked
// out once before any write, and each one's link and person are read again inside its own write.
core::Result<core::Json> claim_rota_overtime_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const RotaOvertimeClaimInput input =
      TAVORO_TRY(core::read_checked_record<RotaOvertimeClaimInput>(argument_at(args, 0)));
  TAVORO_TRY(check_hr_date_room(input.start_date));
  TAVORO_TRY(check_hr_date_room(input.end_date));
  RotaPeople in_range = TAVORO_TRY(
      rota_people_in_range(books, input.start_date, input.end_date, input.branch_id, std::nullopt));
  std::vector<HrEmployee>& people = in_range.list;
  const std::vector<std::string> chosen = input.employee_ids.value_or(std::vector<std::string>{});
  // Counts the list as sent, so repeated ids count each time.
  if (chosen.size() > kMaxClaimPeople) {
    return std::unexpected(core::invalid_input("Choose up to 5,000 people at once"));
  }
  if (!chosen.empty()) {
    // The choice can only narrow the people in scope. A chosen id that isn't among them is dropped
    // and does not appear in the skipped list.
    std::erase_if(people, [&](const HrEmployee& employee) {
      return std::ranges::find(chosen, employee.id) == chosen.end();
    });
  }
  std::vector<RotaOvertime> days =
      TAVORO_TRY(rota_overtime_view(books, people, input.start_date, input.end_date));
  // Has to come before the claim loop, or days worked while the person was outside the scope would
  // be claimed.
  TAVORO_TRY(in_range.keep_in_scope(days));
  core::Json claims = core::Json::array();
  core::Json skipped = core::Json::array();
  const auto skip = [&](const RotaOvertime& day, std::string reason) {
    skipped.push_back(skipped_shift_to_json(SkippedShift{
        .employee_id = day.employee_id, .date = day.date, .reason = std::move(reason)}));
  };
  for (const RotaOvertime& day : days) {
    if (const std::optional<std::string> reason = skip_reason(day)) {
      skip(day, *reason);
      continue;
    }
    const std::string note = "From the rota: planned " + minutes_as_hours(day.planned_minutes) +
                             ", worked " + minutes_as_hours(day.worked_minutes) + ".";
    // Filled inside the write and read only after the write has succeeded.
    OvertimeClaim made;
    // The person is read again in the day's write: their spells as the claim
    // is written, not as the rota found them.
    const core::Status done = write_transaction(books, [&](BooksContext& inner) -> core::Status {
      const HrEmployee person =
          TAVORO_TRY(load_overtime_employee(inner, day.employee_id, day.date));
      made = TAVORO_TRY(claim_rota_overtime_day(inner, person, day, note));
      return {};
    });
    // Invalid input concerns this one day, such as a claim made by someone else since the view was
    // read. The day is reported as skipped with that message and the loop goes on.
    if (!done && done.error().code == "INVALID_INPUT") {
      skip(day, done.error().message);
      continue;
    }
    // Any other error ends the whole call, and the caller then gets no list of the claims already
    // made.
    TAVORO_TRY(done);
    claims.push_back(overtime_claim_to_json(made));
  }
  core::Json out = core::Json::object();
  out["claims"] = std::move(claims);
  out["skipped"] = std::move(skipped);
  return out;
}

}  // namespace tavoro::db
