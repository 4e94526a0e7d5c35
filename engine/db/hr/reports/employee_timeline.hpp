// One employee's service as the report reads it: where each spell starts and
// ends and which dimensions hold, on any day. A state only changes on an
// event's date, so it is derived once per stretch between event dates, and
// only for the stretches asked about.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "db/hr/events/employee_events.hpp"
#include "db/payroll/employees/employee_input.hpp"

namespace tavoro::db {

struct ServiceOnDay {
  std::string spell_start{};
  std::optional<std::string> spell_end{};
  std::optional<std::string> first_spell_start{};
  core::Dims dims{};
};

class EmployeeTimeline {
 public:
  // Both must outlive the timeline.
  EmployeeTimeline(const StoredEmployee& employee, std::span<const EmployeeEvent> events);

  const ServiceOnDay& on(std::string_view date);
  // Started by the day and not gone before it.
  bool in_service(std::string_view date);
  // The events that stand: neither reversals nor reversed.
  const std::vector<const EmployeeEvent*>& standing() const { return standing_; }

 private:
  const StoredEmployee& employee_;
  std::span<const EmployeeEvent> events_;
  std::vector<const EmployeeEvent*> standing_;
  std::vector<std::string> dates_;                      // distinct event dates, ascending
  std::vector<std::optional<ServiceOnDay>> stretches_;  // before dates_[0], then from each
};

}  // namespace tavoro::db
