// HR's writes to the holiday calendar: adding a gazetted or company day (or
// putting back an archived one) and archiving a holiday, pack ones included.
// Either recounts the approved working-day leave that covers the date, so the
// leave ledger follows the calendar.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/hr/employees/hr_warning.hpp"
#include "db/hr_links/holidays.hpp"

namespace tavoro::db {

struct HolidayChange {
  Holiday holiday{};
  std::uint32_t adjusted_requests = 0;
  std::vector<HrWarning> warnings{};
};

// After the input check: {date, name, source, archived}, all required, or an
// array of the four; else the fields error.
core::Result<Holiday> read_holiday_input(const core::Json& argument);

core::Json serialize_holiday(const Holiday& holiday);
// {holiday, adjustedRequests, warnings}.
core::Json holiday_change_to_json(const HolidayChange& change);

// "25 Dec", "1 Jun".
core::Result<std::string> holiday_day_label(std::string_view date);

// Inside the caller's write. The sent `archived` is not used: a save always
// puts the holiday on the calendar.
core::Result<HolidayChange> save_holiday(BooksContext& books, const Holiday& holiday);
core::Result<HolidayChange> archive_holiday(BooksContext& books, const Holiday& holiday);

// Each approved working-day request covering the date rebooked against the
// calendar as it now stands, each in a nested write with its own sync claim;
// gives how many got a ledger correction.
core::Result<std::uint32_t> recount_leave_for_holiday(BooksContext& books, std::string_view date,
                                                      std::string_view note);

}  // namespace tavoro::db
