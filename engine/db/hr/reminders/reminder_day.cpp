#include "db/hr/reminders/reminder_day.hpp"

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"

namespace tavoro::db {

core::Result<std::string> reminder_day(BooksContext& books,
                                       const std::optional<std::string>& given) {
  if (!given) return books_today(books);
  return core::parse_iso_date(*given);
}

}  // namespace tavoro::db
