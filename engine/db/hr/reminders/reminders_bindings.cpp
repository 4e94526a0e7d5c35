/*
 * Connects the hrReminders method name to the reminder list: the first argument is parsed into a
 * query, the list is worked out and turned into JSON. A query that doesn't parse fails before any
 * reminder is worked out.
 */
#include "db/hr/reminders/reminders_bindings.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/reminders/hr_reminders.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> hr_reminders_body(BooksContext& books, std::string_view,
                                           std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<HrReminder> reminders = TAVORO_TRY(hr_reminders(books, query));
  return hr_reminders_json(reminders);
}

}  // namespace

BindingTable hr_reminders_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"hrReminders", hr_reminders_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
