// Rota conflicts: what the planner should see but that never stops planning.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {
namespace {

// Finds clashes among planned shifts and returns them as records; no shift is refused here. Spans
// are grouped by employee, each group is sorted and compared pair by pair, and each shift is then
// tested against approved leave and employment. The caller gets the leave set from
// approved_leave_days beforehand. A pair carries the date of its second shift in start order,
// which lets a caller drop pairs belonging wholly to an earlier day.
RotaConflict pair_conflict(const ShiftSpan& a, const ShiftSpan& b, std::string_view code,
                           std::string_view text) {
  return RotaConflict{a.employee_id, b.date, {a.id, b.id}, std::string(code), std::string(text)};
}

RotaConflict single_conflict(const ShiftSpan& a, std::string_view code, std::string_view text) {
  return RotaConflict{a.employee_id, a.date, {a.id}, std::string(code), std::string(text)};
}

void person_conflicts(std::vector<const ShiftSpan*>& group, const LeaveDaySet& leave_days,
                      const EmploymentTest& employed, std::vector<RotaConflict>& out) {
  // Equal starts fall back to the id, so the same shifts give the same pairs in the same order.
  std::ranges::sort(group, [](const ShiftSpan* a, const ShiftSpan* b) {
    return a->start != b->start ? a->start < b->start : a->id < b->id;
  });
  for (std::size_t i = 0; i < group.size(); ++i) {
    const ShiftSpan& a = *group[i];
    // Every later shift is compared, not just the next one, because a long shift can overlap
    // several.
    for (std::size_t j = i + 1; j < group.size(); ++j) {
      const ShiftSpan& b = *group[j];
      // Touching ends do not overlap: 480-840 and 840-1080 fail on 840 < 840, and on one date they
      // count as double booked instead. A pair gets one of the two codes, never both.
      if (a.start < b.end && b.start < a.end) {
        out.push_back(pair_conflict(a, b, "shift_overlap", "Two shifts overlap."));
      } else if (a.date == b.date) {
        out.push_back(pair_conflict(a, b, "shift_double_booked", "Two shifts on the same day."));
      }
    }
    // Only the date the shift is filed under is looked up, so a night shift running into a leave
    // day is not reported.
    if (leave_days.contains({a.employee_id, a.date})) {
      out.push_back(single_conflict(a, "shift_on_leave", "On approved leave that day."));
    }
    if (!employed(a.employee_id, a.date)) {
      out.push_back(single_conflict(a, "shift_not_employed", "Not employed on this date."));
    }
  }
}

}  // namespace

core::Result<LeaveDaySet> approved_leave_days(BooksContext& books,
                                              const std::vector<HrEmployee>& employees,
                                              std::string_view first, std::string_view last) {
  const LeavePiecesByPerson by_person =
      TAVORO_TRY(approved_leave_by_person_between(books, first, last));
  LeaveDaySet days;
  for (const HrEmployee& employee : employees) {
    const auto found = by_person.find(employee.id);
    if (found == by_person.end()) continue;
    // Two pieces of leave on one date leave a single entry in the set.
    for (const LeaveDayPiece& piece : found->second) days.emplace(employee.id, piece.date);
  }
  return days;
}

std::vector<RotaConflict> rota_conflicts(const std::vector<ShiftSpan>& spans,
                                         const LeaveDaySet& leave_days,
                                         const EmploymentTest& employed) {
  // The groups point into spans, which must not change while they are in use. The map's key order
  // makes the conflicts come out by employee id.
  std::map<std::string, std::vector<const ShiftSpan*>> by_person;
  for (const ShiftSpan& span : spans) by_person[span.employee_id].push_back(&span);
  std::vector<RotaConflict> conflicts;
  for (auto& [employee_id, group] : by_person) {
    person_conflicts(group, leave_days, employed, conflicts);
  }
  return conflicts;
}

core::Json rota_conflict_to_json(const RotaConflict& conflict) {
  core::Json out = core::Json::object();
  out["employeeId"] = conflict.employee_id;
  out["date"] = conflict.date;
  out["shiftIds"] = conflict.shift_ids;
  out["code"] = conflict.code;
  out["text"] = conflict.text;
  return out;
}

}  // namespace tavoro::db
