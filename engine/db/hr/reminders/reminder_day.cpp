/*
 * Settles which day an HR read looks from, falling back to the books' today when none is named.
 */
#include "db/hr/reminders/reminder_day.hpp"

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {

core::Result<std::string> reminder_day(BooksContext& books,
                                       const std::optional<std::string>& given) {
  if (!given) return books_today(books);
  return core::parse_iso_date(*given);
}

core::Result<std::string> hr_day_argument(BooksContext& books, const core::Json& argument) {
  // A malformed argument is reported before a missing permission, but a text that isn't a real
  // date only after it.
  const std::optional<std::string> given = TAVORO_TRY(parse_optional_text_arg(argument));
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  return reminder_day(books, given);
}

}  // namespace tavoro::db
