#include "db/hr/home/home_bindings.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/home/home_people.hpp"
#include "db/hr/reminders/reminder_day.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> home_people_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  const std::optional<std::string> given =
      TAVORO_TRY(parse_optional_text_arg(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  const std::string day = TAVORO_TRY(reminder_day(books, given));
  const HomePeople home = TAVORO_TRY(home_people(books, day));
  return home_people_json(home);
}

}  // namespace

BindingTable hr_home_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"homePeople", home_people_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
