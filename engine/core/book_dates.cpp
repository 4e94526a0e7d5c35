// The shared book date helpers, over the calendar of core/dates.
#include "core/book_dates.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tavoro::core {
namespace {

// Length of a "YYYY-MM-DD" text, used only to reserve space.
constexpr std::size_t kBookDateBytes = 10;

// The whole of `digits` as a number of type T, or none.
template <class T>
std::optional<T> read_whole(std::string_view digits) {
  T value{};
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  // A number followed by other bytes is refused, not cut short. An empty view fails too, which is
  // how a part missing from a short text ends up as its default.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The bytes [from, from + count) of the text, or nothing past its end.
std::string_view part(std::string_view text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return {};
  return text.substr(from, count);
}

// Month numbers 12 and above count 31 days here; the date check refuses them.
std::uint32_t clamp_month_length(std::int64_t year, std::uint32_t month) {
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  if (month != 2) return 31;
  // Century years are leap only when divisible by 400: 2000 has a 29 February, 2100 has not.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return leap ? 29 : 28;
}

// The width is a minimum: 999 becomes "0999", while 10000 keeps its five digits and so is refused
// later as a date.
void append_date_field(std::string& out, std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

Result<std::vector<std::string>> dates_between(std::string_view start, std::string_view end) {
  TAVORO_TRY(parse_iso_date(start));
  TAVORO_TRY(parse_iso_date(end));
  // Both ends have been parsed by now, so a malformed date is reported with its own message before
  // the range is judged.
  const std::int64_t span_days = TAVORO_TRY(days_between(start, end));
  if (span_days < 0 || span_days > kMaxDateRangeDays) {
    return std::unexpected(invalid_input(kDateRangeMessage));
  }
  std::vector<std::string> dates;
  dates.reserve(static_cast<std::size_t>(span_days) + 1);
  dates.emplace_back(start);
  // The list ends with span_days + 1 entries, as both ends count. A span of 0 skips the loop and
  // returns just the start.
  while (dates.size() <= static_cast<std::size_t>(span_days)) {
    std::string next = TAVORO_TRY(next_date(dates.back()));
    dates.push_back(std::move(next));
  }
  return dates;
}

Result<std::string> next_date(std::string_view date) {
  return add_days(date, 1);
}

CalendarDay split_iso_date(std::string_view date) {
  CalendarDay parts;
  // The year is read as signed, so "-999" is a number here, while month and day are unsigned and a
  // minus sign sends them to their defaults.
  parts.year = read_whole<std::int32_t>(part(date, 0, 4)).value_or(parts.year);
  parts.month = read_whole<std::uint32_t>(part(date, 5, 2)).value_or(parts.month);
  parts.day = read_whole<std::uint32_t>(part(date, 8, 2)).value_or(parts.day);
  return parts;
}

Result<std::string> clamped_date(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  // The upper limit is applied first, then the lower one: day 31 of February 2023 becomes 28, day
  // 0 becomes 1.
  day = std::max(std::min(day, clamp_month_length(year, month)), 1u);
  std::string text;
  text.reserve(kBookDateBytes);
  const auto magnitude = static_cast<std::uint64_t>(year);
  if (year < 0) text += '-';  // never a date; the check below says so
  // Negating in unsigned arithmetic keeps the smallest 64-bit year defined, where negating the
  // signed value would overflow.
  append_date_field(text, year < 0 ? 0 - magnitude : magnitude, 4);
  text += '-';
  append_date_field(text, month, 2);
  text += '-';
  append_date_field(text, day, 2);
  // The month is written unchecked above, so this parse is what refuses month 0 or 13 and years
  // out of range.
  return parse_iso_date(text);
}

std::optional<std::string> json_text_date(std::string_view text) {
  const Json value = core::parse_json(text);
  if (!value.is_object()) return std::nullopt;  // a discarded parse is no object
  const auto date = value.find("date");
  if (date == value.end() || !date->is_string()) return std::nullopt;
  auto parsed = parse_iso_date(date->get_ref<const std::string&>());
  // The parse error is dropped here, while optional_date_member passes it on to its caller.
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

Result<std::optional<std::string>> optional_date_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string()) return std::nullopt;
  std::string date = TAVORO_TRY(parse_iso_date(member->get_ref<const std::string&>()));
  return date;
}

}  // namespace tavoro::core
