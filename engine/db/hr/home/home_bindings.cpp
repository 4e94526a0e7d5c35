/*
 * Binds homePeople to a body that settles the day, gathers the people block for it and returns it
 * as JSON.
 */
#include "db/hr/home/home_bindings.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/hr/home/home_people.hpp"
#include "db/hr/reminders/reminder_day.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> home_people_body(BooksContext& books, std::string_view,
                                          std::span<const core::Json> args) {
  // A missing argument means the books' today. The permission is checked later, in home_people, so
  // a bad date is refused first.
  const std::string day = TAVORO_TRY(hr_day_argument(books, argument_at(args, 0)));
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
