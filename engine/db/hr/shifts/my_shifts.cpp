// The employee's own shifts: only weeks published for them, and a shift
// cancelled after publication stays listed as removed.
#include "db/hr/shifts/my_shifts.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/books/company/books_today.hpp"

namespace tavoro::db {
namespace {

// Settles the period asked for, reads one employee's stored shifts in it and keeps those the
// employee may see. The start is settled before the end because a missing end is counted from it:
// 2024-03-04 gives 2024-03-17.
constexpr std::int64_t kDefaultDays = 13;
constexpr std::int64_t kLongestDays = 62;

}  // namespace

core::Result<std::vector<Shift>> my_published_shifts(BooksContext& books,
                                                     const HrEmployee& employee,
                                                     const MyPeriodQuery& period) {
  std::string start;
  if (period.start_date) {
    start = *period.start_date;
  } else {
    start = TAVORO_TRY(books_today(books));
  }
  std::string end;
  if (period.end_date) {
    end = *period.end_date;
  } else {
    end = TAVORO_TRY(core::add_days(start, kDefaultDays));
  }
  const std::int64_t days = TAVORO_TRY(core::days_between(start, end));
  // The gap may be 0, a single day, but an end before the start is refused.
  if (days < 0 || days > kLongestDays) {
    return std::unexpected(core::invalid_input("Choose up to two months, ending after the start"));
  }
  const RotaLookups lookups = TAVORO_TRY(rota_lookups(books));
  std::vector<Shift> shifts;
  const std::vector<StoredShift> stored_shifts =
      TAVORO_TRY(list_shifts_between(books, start, end, std::set<std::string>{employee.id}, false));
  for (const StoredShift& stored : stored_shifts) {
    // A removed shift stays only if it was marked as changed after publication; one removed while
    // still a draft is left out.
    if (!stored.active && !stored.changed_after_publish) continue;
    Shift shift = TAVORO_TRY(build_shift(lookups, stored));
    // The published flag is known only once build_shift has set the shift against the lookups.
    if (shift.published) shifts.push_back(std::move(shift));
  }
  return shifts;
}

}  // namespace tavoro::db
