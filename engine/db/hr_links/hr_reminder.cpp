/*
 * Turns reminders into JSON objects with a fixed set of keys, one at a time or as an array in the
 * order given.
 */
#include "db/hr_links/hr_reminder.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

core::Json optional_json(const std::optional<std::string>& text) {
  // An explicit null keeps the key in the object, so readers find it whether or not there is a
  // value.
  return text ? core::Json(*text) : core::Json(nullptr);
}

}  // namespace

core::Json hr_reminder_json(const HrReminder& reminder) {
  core::Json out = core::Json::object();
  out["code"] = reminder.code;
  out["employeeId"] = optional_json(reminder.employee_id);
  out["dueOn"] = reminder.due_on;
  out["text"] = reminder.text;
  out["law"] = optional_json(reminder.law);
  return out;
}

core::Json hr_reminders_json(const std::vector<HrReminder>& reminders) {
  // Starts as an array so that an empty list gives [] and not null.
  core::Json out = core::Json::array();
  for (const HrReminder& reminder : reminders) out.push_back(hr_reminder_json(reminder));
  return out;
}

}  // namespace tavoro::db
