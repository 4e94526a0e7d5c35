/*
 * Serves the calendar to callers by turning JSON arguments into calls on the calendar code and the
 * results back into JSON. Listing only reads, while saving and archiving share one body that opens
 * the write those functions expect to run in. Each body reads its argument before it checks the
 * permission, so a malformed argument is reported first.
 */
#include "db/hr/holidays/holidays_bindings.hpp"

#include <nlohmann/json.hpp>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/company/books_today.hpp"
#include "db/hr/holidays/holiday_writes.hpp"
#include "db/hr/leave_requests/leave_requests.hpp"
#include "db/hr_links/hr_access.hpp"

namespace tavoro::db {
namespace {

// Ten years and the leap days they may hold.
constexpr std::int64_t kMaxListDays = 3'660;

core::Result<core::Json> holidays_body(BooksContext& books, std::string_view,
                                       std::span<const core::Json> args) {
  const MyPeriodQuery period = TAVORO_TRY(read_optional_period(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.view"));
  std::string start;
  if (period.start_date) {
    start = *period.start_date;
  } else {
    // With no start, the list begins on 1 January of the books' current year. An end given alone
    // must not fall before that: with today in 2026, an end of 2024-06-30 is refused below.
    const std::string today = TAVORO_TRY(books_today(books));
    start = today.substr(0, 4) + "-01-01";
  }
  // The end defaults to the close of the start's year, not of the current one: a start of
  // 2025-07-01 alone lists up to 2025-12-31.
  const std::string end = period.end_date ? *period.end_date : start.substr(0, 4) + "-12-31";
  const std::int64_t span = TAVORO_TRY(core::days_between(start, end));
  // A single day has a span of 0 and passes.
  if (end < start || span > kMaxListDays) {
    return std::unexpected(core::invalid_input("Choose up to ten years, ending after the start"));
  }
  const std::vector<Holiday> holidays = TAVORO_TRY(holidays_between(books, start, end, true));
  core::Json out = core::Json::array();
  for (const Holiday& holiday : holidays) out.push_back(serialize_holiday(holiday));
  return out;
}

core::Result<core::Json> holiday_write_body(BooksContext& books, std::string_view method,
                                            std::span<const core::Json> args) {
  const Holiday holiday = TAVORO_TRY(read_holiday_input(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "hr.edit"));
  // The table below binds this body to two names, and the name called picks the action.
  const bool archive = method == "archiveHoliday";
  HolidayChange change;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& inner) -> core::Status {
    change = TAVORO_TRY(archive ? archive_holiday(inner, holiday) : save_holiday(inner, holiday));
    return {};
  }));
  return holiday_change_to_json(change);
}

}  // namespace

BindingTable hr_holidays_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"archiveHoliday", holiday_write_body},
      {"holidays", holidays_body},
      {"saveHoliday", holiday_write_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
