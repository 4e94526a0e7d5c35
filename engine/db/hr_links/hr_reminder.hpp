// The HR reminder, one shape for every subsystem that reminds the people team
// (the HR reminders, the statutory calendar, the compliance prompts, leave).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace tavoro::db {

// Computed on request, never stored.
struct HrReminder {
  std::string code{};
  std::optional<std::string> employee_id{};  // none: the employer's own
  std::string due_on{};
  std::string text{};
  std::optional<std::string> law{};

  bool operator==(const HrReminder&) const = default;
};

// {code, employeeId, dueOn, text, law}, absent members as null.
core::Json hr_reminder_json(const HrReminder& reminder);
core::Json hr_reminders_json(const std::vector<HrReminder>& reminders);

}  // namespace tavoro::db
