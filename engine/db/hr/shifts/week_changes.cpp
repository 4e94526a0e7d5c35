// Whole-week work: copying a week into another, clearing one, publishing one.
#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/audit.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/attendance/people_by_day.hpp"
#include "db/hr/notices/hr_notices.hpp"
#include "db/hr/overtime/overtime_claims.hpp"
#include "db/hr/shifts/shift_store.hpp"
#include "db/hr/shifts/shifts.hpp"
#include "db/hr_links/date_room.hpp"

namespace tavoro::db {
namespace {

// Changes a whole week of shifts at once, within the branch scope the caller passes. Copying and
// clearing read the people by day and the shifts inside one write transaction, filter the shifts
// by each person's branch on the shift's day, then add or remove them one by one. Publishing takes
// the rota view of the week, records the week as published and sends the people on it a notice.
// Each of the three ends its write with an audit event, and the JSON functions at the end shape
// the results for replies.
const AuditAction kAuditHrShiftWeekCopied{"hr.shift_week.copied", kAuditOpen};
const AuditAction kAuditHrShiftWeekCleared{"hr.shift_week.cleared", kAuditOpen};
const AuditAction kAuditHrShiftWeekPublished{"hr.shift_week.published", kAuditOpen};

constexpr std::string_view kOtherBranchThatDay = "In another branch that day";

// Six days on, because the range is inclusive: a Monday start gives that week's Sunday.
core::Result<std::string> week_end(std::string_view week_start) {
  return core::add_days(week_start, 6);
}

// A week a write changes starts on a Monday and ends in the calendar's room.
core::Status check_written_week(std::string_view week_start) {
  // The Monday check comes first, so the end worked out below is a Sunday.
  TAVORO_TRY(check_week_start(week_start));
  const std::string sunday = TAVORO_TRY(week_end(week_start));
  return check_hr_date_room(sunday, "Choose a week that ends");
}

// The week's standing shifts of the people whose branch on each shift's day
// lies inside the scope.
core::Result<std::vector<StoredShift>> scoped_week_shifts(BooksContext& books,
                                                          std::string_view week_start,
                                                          PeopleByDay& people,
                                                          const BranchScope& scope) {
  // `people` must have been read for this same week, since it is asked for the branch on each
  // shift's date.
  const std::string sunday = TAVORO_TRY(week_end(week_start));
  std::vector<StoredShift> shifts =
      TAVORO_TRY(list_shifts_between(books, week_start, sunday, std::nullopt, true));
  std::vector<StoredShift> kept;
  for (StoredShift& shift : shifts) {
    // The branch is looked up per shift and not per person: someone who changes branch on
    // Wednesday can have Monday's shift left out and Thursday's kept.
    const bool inside = TAVORO_TRY(people.in_scope_on(scope, shift.employee_id, shift.date));
    if (inside) kept.push_back(std::move(shift));
  }
  return kept;
}

// Why a source shift is not copied to the date, if it is not.
std::optional<std::string_view> skip_reason(const HrEmployee& person, const StoredShift& source,
                                            const std::string& date, const LeaveDaySet& leave,
                                            const std::vector<StoredShift>& existing) {
  // The first reason that applies is the one reported: employment, then leave, then a matching
  // shift. Leave is matched on the person and the target date together.
  if (!employed_on(person, date)) return "Not employed that day";
  if (leave.contains({person.id, date})) return "On approved leave that day";
  for (const StoredShift& shift : existing) {
    // Only person, date, start and end count. A planned 09:00 to 17:00 shift blocks a copied one
    // with the same times even if its break, label or note differs; one from 09:00 to 16:00 does
    // not.
    if (shift.employee_id == person.id && shift.date == date &&
        shift.start_minute == source.start_minute && shift.end_minute == source.end_minute) {
      return "Already planned";
    }
  }
  return std::nullopt;
}

// Writes one copied shift under a new id. Times, break, template, label, colour and note come from
// the source, but the branch comes from `person`, who must be the employee as they stand on the
// target date.
core::Status copy_one(BooksContext& books, const StoredShift& source, const HrEmployee& person,
                      const std::string& date) {
  std::string id = TAVORO_TRY(new_id(books));
  const ShiftColumns columns{.id = std::move(id),
                             .employee_id = source.employee_id,
                             .date = date,
                             .start = source.start_minute,
                             .end = source.end_minute,
                             .break_minutes = source.break_minutes,
                             .overnight = source.overnight,
                             .template_id = source.template_id,
                             .label = source.label,
                             .colour = source.colour,
                             .branch_id = person.dims.branch,
                             .note = source.note};
  TAVORO_TRY(write_shift_row(books, columns, false));
  // `id` was moved into the columns, so the row is read back by columns.id. The stored form is
  // what the change mark and its text are made from.
  const StoredShift copied = TAVORO_TRY(load_shift(books, columns.id));
  return mark_changed_after_publish(books, copied, "was added, " + shift_times_text(copied));
}

// Gives the key a published week is stored under: "*" when the scope covers every branch, else the
// key of the scope's own branch. It returns a view, which publish_shift_week copies into a string
// before use.
std::string_view week_branch_key(const BranchScope& scope) {
  if (scope.every_branch) return "*";
  return shift_branch_key(scope.branch);
}

}  // namespace

core::Result<WeekChange> copy_shift_week(BooksContext& books, const CopyWeekInput& input,
                                         const BranchScope& scope) {
  TAVORO_TRY(check_written_week(input.from_week));
  TAVORO_TRY(check_written_week(input.to_week));
  if (input.from_week == input.to_week) {
    return std::unexpected(core::invalid_input("Choose a different week to copy into"));
  }
  // Both weeks start on a Monday, so the offset is a whole number of weeks and each shift keeps
  // its weekday. Copying two weeks ahead gives 14, and a Tuesday shift lands on a Tuesday.
  const std::int64_t offset = TAVORO_TRY(core::days_between(input.from_week, input.to_week));
  const std::string from_sunday = TAVORO_TRY(week_end(input.from_week));
  const std::string to_sunday = TAVORO_TRY(week_end(input.to_week));
  WeekChange change;
  // The people, the week copied from, the leave and the week copied into are
  // read inside the write, so a copy or clear at the same moment is seen,
  // never undone. Each shift goes by its person's branch on its own day: the
  // source's day to be copied, the new day to be written and kept there.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::unique_ptr<PeopleByDay> from =
        TAVORO_TRY(PeopleByDay::read(inner, input.from_week, from_sunday));
    const std::unique_ptr<PeopleByDay> to =
        TAVORO_TRY(PeopleByDay::read(inner, input.to_week, to_sunday));
    const std::vector<StoredShift> sources =
        TAVORO_TRY(scoped_week_shifts(inner, input.from_week, *from, scope));
    // Leave is read for people in scope on at least one day of the target week. Someone who is
    // never in scope there is turned away by the branch check in the loop.
    const std::vector<HrEmployee> target_people = TAVORO_TRY(to->in_scope_some_day(scope));
    const LeaveDaySet leave =
        TAVORO_TRY(approved_leave_days(inner, target_people, input.to_week, to_sunday));
    // Removal runs before `existing` is read. In the other order, the shifts being replaced would
    // still count as "Already planned" and block their own replacements.
    if (input.replace) {
      const std::vector<StoredShift> old_shifts =
          TAVORO_TRY(scoped_week_shifts(inner, input.to_week, *to, scope));
      for (const StoredShift& old : old_shifts) {
        TAVORO_TRY(remove_shift(inner, old, "Replaced by a copied week"));
        ++change.removed;
      }
    }
    const std::vector<StoredShift> existing =
        TAVORO_TRY(scoped_week_shifts(inner, input.to_week, *to, scope));
    for (const StoredShift& source : sources) {
      const std::string date = TAVORO_TRY(core::add_days(source.date, offset));
      const HrEmployee* person = TAVORO_TRY(to->on(source.employee_id, date));
      // A person the target week doesn't know at all ends the whole copy with an error. Someone
      // known but not employed that day is only skipped, with a reason.
      if (person == nullptr) return std::unexpected(core::storage_error());
      std::optional<std::string_view> reason = skip_reason(*person, source, date, leave, existing);
      // The scope is tested again here because `sources` was filtered by the branch on the source
      // day. A person who has moved since is reported as skipped, not planned into a branch
      // outside the scope.
      if (!reason && !employee_in_branch_scope(scope, *person)) reason = kOtherBranchThatDay;
      if (reason) {
        // A skip doesn't stop the copy: the caller gets the person, the target date and the
        // reason. The audit detail below holds only the created and removed counts.
        change.skipped.push_back(SkippedShift{source.employee_id, date, std::string(*reason)});
        continue;
      }
      TAVORO_TRY(copy_one(inner, source, *person, date));
      ++change.created;
    }
    const core::Json detail = {{"fromWeek", input.from_week},
                               {"toWeek", input.to_week},
                               {"branchId", core::optional_json(input.branch_id)},
                               {"created", change.created},
                               {"removed", change.removed}};
    return write_audit_log(inner, kAuditHrShiftWeekCopied, detail);
  }));
  return change;
}

core::Result<WeekChange> clear_shift_week(BooksContext& books, const RotaQuery& query,
                                          const BranchScope& scope) {
  TAVORO_TRY(check_written_week(query.week_start));
  const std::string sunday = TAVORO_TRY(week_end(query.week_start));
  WeekChange change;
  // Read inside the write: a second clear at the same moment finds the week
  // empty, and removes nothing twice. A shift goes by its person's branch on
  // its own day.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    const std::unique_ptr<PeopleByDay> people =
        TAVORO_TRY(PeopleByDay::read(inner, query.week_start, sunday));
    const std::vector<StoredShift> shifts =
        TAVORO_TRY(scoped_week_shifts(inner, query.week_start, *people, scope));
    for (const StoredShift& shift : shifts) {
      TAVORO_TRY(remove_shift(inner, shift, "Week cleared"));
      ++change.removed;
    }
    // Written even when no shift was found, with a removed count of 0.
    const core::Json detail = {{"weekStart", query.week_start},
                               {"branchId", core::optional_json(query.branch_id)},
                               {"removed", change.removed}};
    return write_audit_log(inner, kAuditHrShiftWeekCleared, detail);
  }));
  return change;
}

core::Result<PublishedWeek> publish_shift_week(BooksContext& books, const RotaQuery& query,
                                               const BranchScope& scope) {
  TAVORO_TRY(check_written_week(query.week_start));
  const std::string key(week_branch_key(scope));
  const RotaWeek week = TAVORO_TRY(rota_week_view(books, query));
  std::set<std::string> people;
  // The set holds each employee once, so someone with five shifts that week gets one notice and
  // counts as one person.
  for (const Shift& shift : week.shifts) people.insert(shift.stored.employee_id);
  PublishedWeek published{
      .week_start = query.week_start,
      .branch_id = key == "*" || key == "-" ? std::nullopt : std::optional<std::string>(key),
      .shifts = static_cast<std::uint32_t>(week.shifts.size()),
      .people = static_cast<std::uint32_t>(people.size()),
      .conflicts = week.conflicts};
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    published.published_at = TAVORO_TRY(clock_now_text(inner));
    // The id is built from the week and the branch key, so publishing the same pair again updates
    // the one row. Only the time and the publisher change then.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO shift_weeks(id,week_start,branch_key,published_at,published_by) "
        "VALUES(?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET published_at=excluded.published_at,"
        "published_by=excluded.published_by",
        {SqlValue(shift_week_id(query.week_start, key)), SqlValue(query.week_start), SqlValue(key),
         SqlValue(published.published_at), SqlValue(current_actor(inner).id)}));
    const std::string text =
        "Your shifts for the week of " + query.week_start + " are ready. Open Me to see them.";
    // The notices are posted inside the same write as the week's row, and an error on one of them
    // ends the write with that error.
    for (const std::string& employee_id : people) {
      const StoredEmployee employee = TAVORO_TRY(load_employee(inner, employee_id));
      TAVORO_TRY(
          post_hr_notice(inner, employee.data, employee.id, "shifts_published", text, kAuditOpen));
    }
    const core::Json detail = {{"weekStart", query.week_start},
                               {"branch", key == "*" ? core::Json(nullptr) : core::Json(key)},
                               {"shifts", published.shifts},
                               {"people", published.people}};
    return write_audit_log(inner, kAuditHrShiftWeekPublished, detail);
  }));
  return published;
}

core::Json week_change_to_json(const WeekChange& change) {
  core::Json out = core::Json::object();
  out["created"] = change.created;
  out["removed"] = change.removed;
  // The reference points into `out`, so it is taken after the other keys are set. With nothing
  // skipped, the reply holds an empty array, not null.
  core::Json& skipped = out["skipped"] = core::Json::array();
  for (const SkippedShift& one : change.skipped) skipped.push_back(skipped_shift_to_json(one));
  return out;
}

core::Json published_week_to_json(const PublishedWeek& published) {
  core::Json out = core::Json::object();
  out["weekStart"] = published.week_start;
  out["branchId"] = core::optional_json(published.branch_id);
  out["publishedAt"] = published.published_at;
  out["shifts"] = published.shifts;
  out["people"] = published.people;
  // Conflicts are reported with the published week; they don't stop it from being published.
  core::Json& conflicts = out["conflicts"] = core::Json::array();
  for (const RotaConflict& conflict : published.conflicts) {
    conflicts.push_back(rota_conflict_to_json(conflict));
  }
  return out;
}

}  // namespace tavoro::db
