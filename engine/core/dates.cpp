/*
 * Checks and formats calendar dates and does arithmetic on them. Day arithmetic turns text into a
 * count of days since 1970-01-01 through parse_iso_date, date_from_text and day_number, and comes
 * back through date_from_days. Month arithmetic uses a different count, year * 12 + month - 1, so
 * crossing a year's end is plain addition. The two counts must not be mixed. No state is kept
 * between calls, and a refused input comes back as an error carrying one of the messages below.
 */
#include "core/dates.hpp"

#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::string_view kDateForm = "Enter a valid date in YYYY-MM-DD format";
constexpr std::string_view kDateYear = "Date year must be between 0100 and 9999";
constexpr std::string_view kInvalidDate = "Invalid date";
constexpr std::string_view kOutsideRange = "Date is outside the supported range";
constexpr std::string_view kPeriodDay =
    "Enter valid dates or one period preset, using the book's time zone.";

// 64 bits wide, so products with narrower years are also computed in 64 bits.
constexpr std::int64_t kMonthsPerYear = 12;
constexpr std::size_t kDateBytes = 10;
constexpr std::size_t kFirstDash = 4;
constexpr std::size_t kSecondDash = 7;
// The range of the standard calendar types (years -32767 to 32767), kept so day
// arithmetic fails alike whatever library a build has.
constexpr std::int64_t kLibraryYearLimit = 32767;

// Days since 1970-01-01 of a proleptic Gregorian day (H. Hinnant's days_from_civil,
// counting 400-year eras from 0000-03-01 so leap days fall at era ends).
constexpr std::int64_t civil_to_days(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  // Years are counted from March, so January and February belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are moved down first: year -1 falls in era
  // -1, not 0. This keeps year_of_era within 0 to 399.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<std::uint32_t>(year - era * 400);
  // March is month 0 here, and (153 * m + 2) / 5 gives the days before month m. For 1970-01-01, m
  // is 10 and day_of_year 306; with era 4 and year_of_era 369, day_of_era is 135080, and 4 *
  // 146097 + 135080 - 719468 is 0.
  const std::uint32_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::uint32_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

constexpr std::int64_t kFirstSupportedDay = civil_to_days(-kLibraryYearLimit, 1, 1);
constexpr std::int64_t kLastSupportedDay = civil_to_days(kLibraryYearLimit, 12, 31);

// The inverse of civil_to_days; callers keep days within the supported range.
CalendarDay days_to_civil(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<std::uint32_t>(days - era * 146097);
  // Removes the leap days passed so far, so that dividing by 365 gives the year. The last day of
  // an era, 146096, becomes 145999 and yields 399 rather than 400.
  const std::uint32_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::uint32_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::uint32_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::uint32_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  // Shifted months 0 to 9 are March to December; 10 and 11 are January and February, for which the
  // next line adds back the year that civil_to_days took off.
  const std::uint32_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
  return CalendarDay{static_cast<std::int32_t>(year), month, day};
}

bool is_leap_year(std::int64_t year) {
  // 2000 and 2024 are leap years; 1900 is not.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

}  // namespace

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  constexpr std::uint32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month indexes the table, so it must be 1 to 12. is_calendar_day tests the month before it
  // calls here.
  return month == 2 && is_leap_year(year) ? 29 : kLengths[month - 1];
}

namespace {

void append_padded(std::string& out, std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  // Pads but never cuts: 7 at width 2 becomes "07", while a value already wider than width is
  // written whole.
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Callers keep the year within 0 to 9999.
std::string month_label(std::int64_t year, std::int64_t month) {
  std::string out;
  append_padded(out, static_cast<std::uint64_t>(year), 4);
  out += '-';
  append_padded(out, static_cast<std::uint64_t>(month), 2);
  return out;
}

}  // namespace

std::string format_date(const CalendarDay& day) {
  std::string out = month_label(day.year, day.month);
  out += '-';
  append_padded(out, day.day, 2);
  return out;
}

Result<std::string> day_month_year_text(std::string_view date) {
  static constexpr std::string_view short_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const CalendarDay day = TAVORO_TRY(date_from_text(date));
  std::string out = std::to_string(day.day);
  out += ' ';
  out += short_months[day.month - 1];
  out += ' ';
  out += std::to_string(day.year);
  return out;
}

namespace {

bool is_date_digit(char c) {
  return c >= '0' && c <= '9';
}

std::uint32_t read_number(std::string_view digits) {
  std::uint32_t value = 0;
  // Has no check for digits or overflow; callers pass short slices of text that has_date_form has
  // accepted.
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

bool has_date_form(std::string_view text) {
  if (text.size() != kDateBytes) return false;
  for (std::size_t i = 0; i < kDateBytes; ++i) {
    const bool dash_place = i == kFirstDash || i == kSecondDash;
    if (dash_place ? text[i] != '-' : !is_date_digit(text[i])) return false;
  }
  return true;
}

Result<std::int64_t> day_number(std::string_view date) {
  const CalendarDay day = TAVORO_TRY(date_from_text(date));
  return days_from_civil(day);
}

Result<std::string> with_period_error(Result<std::string> result) {
  // Replaces whatever error came in, so period functions report one message.
  if (!result) return std::unexpected(invalid_input(kPeriodDay));
  return result;
}

std::int64_t floor_div(std::int64_t numerator, std::int64_t divisor) {
  // C++ division truncates toward zero, so a negative numerator with a remainder needs one less:
  // -1 over 12 gives -1, not 0. This holds for positive divisors; the callers use 7 and 12.
  const std::int64_t q = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? q - 1 : q;
}

}  // namespace

bool is_calendar_day(const CalendarDay& day) {
  return day.month >= 1 && day.month <= 12 && day.day >= 1 &&
         day.day <= days_in_month(day.year, day.month);
}

std::int64_t days_from_civil(const CalendarDay& day) {
  return civil_to_days(day.year, day.month, day.day);
}

Result<std::string> parse_iso_date(std::string_view text) {
  // The form comes first because the reads below rely on fixed positions and digits. The year is
  // tested before the calendar, so a date that fails both reports its year. "2023-02-29" has the
  // right form but is refused by the calendar check.
  if (!has_date_form(text)) return std::unexpected(invalid_input(kDateForm));
  const CalendarDay day{static_cast<std::int32_t>(read_number(text.substr(0, 4))),
                        read_number(text.substr(5, 2)), read_number(text.substr(8, 2))};
  if (day.year < kFirstDateYear) return std::unexpected(invalid_input(kDateYear));
  if (!is_calendar_day(day)) return std::unexpected(invalid_input(kDateForm));
  return std::string(text);
}

Result<CalendarDay> date_from_text(std::string_view date) {
  // Hides which check failed: callers see a single message instead of the one from parse_iso_date.
  if (!parse_iso_date(date)) return std::unexpected(invalid_input(kInvalidDate));
  return CalendarDay{static_cast<std::int32_t>(read_number(date.substr(0, 4))),
                     read_number(date.substr(5, 2)), read_number(date.substr(8, 2))};
}

Result<std::string> date_from_days(std::int64_t days_since_epoch) {
  // Must come before the conversion, which narrows the year to 32 bits. Days inside this wide
  // range can still fail on their year below, with a different message.
  if (days_since_epoch < kFirstSupportedDay || days_since_epoch > kLastSupportedDay) {
    return std::unexpected(invalid_input(kOutsideRange));
  }
  const CalendarDay day = days_to_civil(days_since_epoch);
  if (day.year < kFirstDateYear) return std::unexpected(invalid_input(kDateYear));
  // A five-digit year has no place in the 10-byte form.
  if (day.year > kLastDateYear) return std::unexpected(invalid_input(kDateForm));
  return format_date(day);
}

Result<std::string> add_days(std::string_view date, std::int64_t days) {
  // start comes from a four-digit year, so subtracting it from the limits below cannot overflow.
  const std::int64_t start = TAVORO_TRY(day_number(date));
  // Checked before adding, so a huge count cannot overflow.
  if (days < kFirstSupportedDay - start || days > kLastSupportedDay - start) {
    return std::unexpected(invalid_input(kOutsideRange));
  }
  return date_from_days(start + days);
}

Result<std::int64_t> days_between(std::string_view from, std::string_view to) {
  const std::int64_t first = TAVORO_TRY(day_number(from));
  const std::int64_t second = TAVORO_TRY(day_number(to));
  // Counts steps, not days touched: 2024-02-28 to 2024-03-01 gives 2, equal dates give 0, and a
  // second date before the first gives a negative number.
  return second - first;
}

Result<int> weekday_number(std::string_view date) {
  // The result runs from 0 for Sunday to 6 for Saturday, also before 1970 thanks to floor_div. Day
  // 3, 1970-01-04, gives 3 - 7 + 4 = 0.
  const std::int64_t days = TAVORO_TRY(day_number(date));
  // 1970-01-01 was a Thursday (4).
  return static_cast<int>(days - floor_div(days + 4, 7) * 7 + 4);
}

bool text_le(std::string_view a, std::string_view b) {
  // Byte order equals calendar order for YYYY-MM-DD texts, as their fields have fixed widths and
  // run from year to day. Neither text is checked here.
  return a <= b;
}

Result<std::vector<std::string>> month_labels_back(std::int32_t base_year, std::uint32_t base_month,
                                                   std::uint32_t count) {
  // For 2024, month 2 and count 3, base is 24289 and first is 24287, giving 2023-12, 2024-01 and
  // 2024-02, oldest first.
  const std::int64_t base = std::int64_t{base_year} * kMonthsPerYear + base_month - 1;
  const std::int64_t first = base - count + 1;
  const bool base_ok = base_month >= 1 && base_month <= 12 && base_year <= kLastDateYear;
  // With a count of 0, first lies after base, so its lower bound is skipped and the list is empty;
  // base itself must still pass. For other counts this bound keeps the indexes positive, as the
  // plain / and % below need.
  if (!base_ok || (count > 0 && first < std::int64_t{kFirstDateYear} * kMonthsPerYear)) {
    return std::unexpected(invalid_input(kOutsideRange));
  }
  std::vector<std::string> labels;
  labels.reserve(count);
  for (std::int64_t index = first; index <= base; ++index) {
    labels.push_back(month_label(index / kMonthsPerYear, index % kMonthsPerYear + 1));
  }
  return labels;
}

std::optional<std::uint32_t> month_count(std::string_view text) {
  // Only the first seven bytes are read, so "2024-02" and "2024-02-29" both give 24289, and
  // whatever follows the month goes unchecked.
  if (text.size() < 7 || text[4] != '-') return std::nullopt;
  std::uint32_t year = 0;
  std::uint32_t month = 0;
  for (std::size_t at = 0; at < 7; ++at) {
    if (at == 4) continue;
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    std::uint32_t& part = at < 4 ? year : month;
    part = part * 10 + static_cast<std::uint32_t>(text[at] - '0');
  }
  if (month < 1 || month > 12) return std::nullopt;
  return static_cast<std::uint32_t>(year * kMonthsPerYear + month - 1);
}

std::string month_of_count(std::uint32_t count) {
  // Undoes month_count: 24289 gives year 2024 and remainder 1, which is month 2.
  return month_label(count / kMonthsPerYear, count % kMonthsPerYear + 1);
}

Result<std::string> period_day(std::int64_t year, std::int64_t month, std::int64_t day) {
  const bool in_range = year >= kFirstDateYear && year <= kLastDateYear && month >= 1 &&
                        month <= 12 && day >= 1 && day <= 31;
  // The narrowing casts receive only values already in range; otherwise zeros are used, and the
  // in_range test refuses them.
  const CalendarDay candidate{static_cast<std::int32_t>(in_range ? year : 0),
                              static_cast<std::uint32_t>(in_range ? month : 0),
                              static_cast<std::uint32_t>(in_range ? day : 0)};
  if (!in_range || !is_calendar_day(candidate)) {
    return std::unexpected(invalid_input(kPeriodDay));
  }
  return format_date(candidate);
}

Result<std::string> month_start_shifted(std::int64_t year, std::int64_t month, std::int64_t shift) {
  // Bounds first so the month index below cannot overflow.
  constexpr std::int64_t kShiftLimit = 1'000'000;
  if (month < 1 || month > 12 || year < -kLibraryYearLimit || year > kLibraryYearLimit ||
      shift < -kShiftLimit || shift > kShiftLimit) {
    return std::unexpected(invalid_input(kPeriodDay));
  }
  // Year 2024, month 1 and shift -1 give 24287, which splits into year 2023 and month 12.
  // floor_div keeps the month within 1 to 12 even for a negative index, and period_day then judges
  // the year.
  const std::int64_t index = year * kMonthsPerYear + month - 1 + shift;
  const std::int64_t shifted_year = floor_div(index, kMonthsPerYear);
  return period_day(shifted_year, index - shifted_year * kMonthsPerYear + 1, 1);
}

Result<std::string> day_before(std::string_view date) {
  // An invalid date and a step before the first supported year both end in the same period
  // message.
  return with_period_error(add_days(date, -1));
}

Result<std::optional<std::string>> optional_period_date(std::optional<std::string_view> text) {
  // An absent date is a success holding no value, which callers must tell apart from an error.
  if (!text) return std::optional<std::string>{};
  std::string date = TAVORO_TRY(parse_iso_date(*text));
  return std::optional<std::string>{std::move(date)};
}

}  // namespace tavoro::core
