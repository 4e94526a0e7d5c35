/*
 * Turns millisecond instants into the calendar fields of Kenyan time and back, without consulting
 * the system's time zone. The writers share one conversion that adds the offset before splitting
 * the day, and the parser subtracts the same offset at the end. The day range reuses the parser,
 * so it refuses whatever the parser refuses.
 */
#include "etims-agent/time/kra_time.hpp"

#include <chrono>
#include <cstdio>

namespace tavoro::etims {
namespace {

using std::chrono::days;
using std::chrono::milliseconds;
using std::chrono::sys_days;

struct CivilTime {
  int year, month, day, hour, minute, second;
};

// The instants the calendar can name; any other is read as 1970-01-01T00:00Z.
constexpr std::int64_t kFirstCivilMs =
    std::chrono::duration_cast<milliseconds>(
        sys_days{std::chrono::year::min() / 1 / 1}.time_since_epoch())
        .count();
// The start of the calendar's last year, so instants inside that year are already out of range and
// the three hours added later cannot leave the calendar.
constexpr std::int64_t kLastCivilMs =
    std::chrono::duration_cast<milliseconds>(
        sys_days{std::chrono::year::max() / 1 / 1}.time_since_epoch())
        .count();

CivilTime kenya_civil(std::int64_t ms) {
  if (ms < kFirstCivilMs || ms >= kLastCivilMs) ms = 0;
  const milliseconds local{ms + kKenyaOffsetMs};
  // Floor keeps the time of day from going negative: for ms = -10'800'001, local is -1, the day is
  // 31 December 1969 and in_day is 86'399, or 23:59:59.
  const auto day = std::chrono::floor<days>(local);
  const std::chrono::year_month_day date{sys_days{day}};
  const std::int64_t in_day = (local - day).count() / 1000;
  return CivilTime{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(in_day / 3600),
                   static_cast<int>(in_day / 60 % 60),
                   static_cast<int>(in_day % 60)};
}

// The caller must have checked that at + count lies inside the text. With at most four digits the
// int cannot overflow.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string format_kra_datetime(std::int64_t ms) {
  const CivilTime t = kenya_civil(ms);
  char out[32];
  std::snprintf(out, sizeof out, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return out;
}

std::string format_kra_day(std::int64_t ms) {
  return format_kra_datetime(ms).substr(0, 8);
}

std::string format_local_datetime(std::int64_t ms) {
  const CivilTime t = kenya_civil(ms);
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return out;
}

std::optional<std::int64_t> parse_kra_datetime(std::string_view text) {
  if (text.size() != 14) return std::nullopt;
  const auto year = digits(text, 0, 4), month = digits(text, 4, 2), day = digits(text, 6, 2),
             hour = digits(text, 8, 2), minute = digits(text, 10, 2), second = digits(text, 12, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // 30 February and month 13 fail here, before sys_days would turn them into some other day. A
  // second of 60 is refused too.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  const std::int64_t local_ms =
      std::chrono::duration_cast<milliseconds>(sys_days{date}.time_since_epoch()).count() +
      ((*hour * 60LL + *minute) * 60 + *second) * 1000;
  // "20250301030000" gives 1'740'798'000'000 as local time, less 10'800'000 is 1'740'787'200'000.
  return local_ms - kKenyaOffsetMs;
}

std::optional<std::pair<std::int64_t, std::int64_t>> kra_day_range(std::string_view text) {
  if (text.size() < 8) return std::nullopt;
  // Appending midnight makes the fourteen characters the parser demands; "20250301" gives
  // 1'740'776'400'000 up to, but not including, 1'740'862'800'000.
  const auto start = parse_kra_datetime(std::string(text.substr(0, 8)) + "000000");
  if (!start) return std::nullopt;
  return std::pair{*start, *start + kDayMs};
}

}  // namespace tavoro::etims
