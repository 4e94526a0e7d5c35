// The holiday calendar every count of working days reads: the country pack's
// holidays, worked out for the years asked for and never stored, overlaid by the
// book's holidays table, where a business adds its own days and archives or
// restates a pack holiday under the same date and name.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "pack-ke/hr_pack.hpp"

namespace tavoro::db {

struct Holiday {
  std::string date;
  std::string name;
  std::string source;  // pack, gazette or company
  bool archived = false;

  bool operator==(const Holiday&) const = default;
};

// From `first` to `last`, both included, by date then name. Pack holidays are
// worked out for the first date's year and at most the ten after it; stored rows
// of later years still count. Archived holidays only when asked for.
core::Result<std::vector<Holiday>> holidays_between(BooksContext& books, std::string_view first,
                                                    std::string_view last, bool with_archived);

// The dates on which a holiday that is not archived falls, two on one day
// counting once.
core::Result<std::set<std::string>> holiday_dates_between(BooksContext& books,
                                                          std::string_view first,
                                                          std::string_view last);

// Whether the calendar can be worked out from the rules in every year: the
// same derivation the readers run, over a leap year, a common one and the
// year of each gazetted day; INVALID_INPUT as a reader would refuse.
core::Status check_pack_holidays(const pack_ke::HolidayRules& rules);

// Whether a holiday that is not archived falls on the date: the one test of a
// single day that leave, attendance, overtime and the rota all use.
core::Result<bool> is_holiday(BooksContext& books, std::string_view date);

}  // namespace tavoro::db
