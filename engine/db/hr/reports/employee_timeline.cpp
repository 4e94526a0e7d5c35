/*
 * Splits an employee's history at the event dates and keeps one derived state for each stretch,
 * filled in when a day in it is first asked for.
 */
#include "db/hr/reports/employee_timeline.hpp"

#include <algorithm>
#include <set>

#include "db/hr/events/employee_state.hpp"

namespace tavoro::db {

EmployeeTimeline::EmployeeTimeline(const StoredEmployee& employee,
                                   std::span<const EmployeeEvent> events)
    : employee_(employee), events_(events) {
  std::set<std::string_view> reversed;
  for (const EmployeeEvent& event : events) {
    if (event.input.kind == EventKind::Reversal && event.reverses_id) {
      reversed.insert(*event.reverses_id);
    }
    dates_.push_back(event.input.effective_date);
  }
  // A second pass, because the first has to gather every reversed id before any event can be
  // judged.
  for (const EmployeeEvent& event : events) {
    if (event.input.kind != EventKind::Reversal && !reversed.contains(event.id)) {
      standing_.push_back(&event);
    }
  }
  std::ranges::sort(dates_);
  const auto [first, last] = std::ranges::unique(dates_);
  dates_.erase(first, last);
  stretches_.resize(dates_.size() + 1);
}

const ServiceOnDay& EmployeeTimeline::on(std::string_view date) {
  // Counts the event dates up to and including the day. With events on 10 January and 1 March, 9
  // January gives stretch 0, 10 January 1 and 1 March 2, hence one more stretch than dates.
  const auto index =
      static_cast<std::size_t>(std::ranges::upper_bound(dates_, date) - dates_.begin());
  std::optional<ServiceOnDay>& stretch = stretches_[index];
  if (!stretch) {
    const DerivedState state =
        derive_employee_state(employee_.id, employee_.data, events_, date, false);
    stretch = ServiceOnDay{
        .spell_start = state.view.spell_start,
        .spell_end = state.spell_end,
        .first_spell_start = state.spells.empty()
                                 ? std::nullopt
                                 : std::optional<std::string>(state.spells.front().start),
        .dims = state.view.dims};
  }
  return *stretch;
}

bool EmployeeTimeline::in_service(std::string_view date) {
  const ServiceOnDay& day = on(date);
  // The last day of a spell still counts as in service.
  return day.spell_start <= date && !(day.spell_end && *day.spell_end < date);
}

}  // namespace tavoro::db
