/*
 * Turns a clock text into an instant, shifts it by the zone's offset at that instant and takes the
 * date of the result as today. Date words in free text are then resolved as day shifts from that
 * date. The parsing helpers return nothing on a mismatch, which parse_rfc3339_seconds passes on
 * and books_today turns into an error. Formatting goes the other way, from milliseconds to a UTC
 * text the parser can read. No state is kept between calls.
 */
#include "core/book_today.hpp"

#include <algorithm>
#include <array>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/time_zone.hpp"

namespace tavoro::core {
namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kSecondsPerHour = 3'600;
constexpr std::int64_t kSecondsPerDay = 86'400;

// Reads fixed-width digits at text[pos...]; nothing when any is not a digit.
std::optional<std::int64_t> digits_at(std::string_view text, std::size_t pos, std::size_t width) {
  // Checked before the substr, so a short text gives nothing. Callers ask for 2 or 4 digits, far
  // from overflowing the value.
  if (pos + width > text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text.substr(pos, width)) {
    // Signs and spaces are refused as well, so "+3" is not read as a two-digit number.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A position past the end is simply no match, so callers can probe a short text without checking
// its length first.
bool char_at(std::string_view text, std::size_t pos, std::string_view allowed) {
  return pos < text.size() && allowed.find(text[pos]) != std::string_view::npos;
}

// "Z" or "+HH:MM"/"-HH:MM" ending the text, as seconds east of UTC.
std::optional<std::int64_t> read_offset(std::string_view text, std::size_t pos) {
  if (char_at(text, pos, "Zz"))
    return pos + 1 == text.size() ? std::optional<std::int64_t>{0} : std::nullopt;
  // The offset must be exactly six bytes and end the text, so "+3:00" and trailing characters are
  // refused. The npos that skip_fraction returns for a bad fraction also fails here, as char_at
  // finds nothing there.
  if (!char_at(text, pos, "+-") || pos + 6 != text.size() || !char_at(text, pos + 3, ":")) {
    return std::nullopt;
  }
  const auto hours = digits_at(text, pos + 1, 2);
  const auto minutes = digits_at(text, pos + 4, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const std::int64_t offset = *hours * kSecondsPerHour + *minutes * kSecondsPerMinute;
  // "+03:00" gives 10,800 and "-05:00" gives -18,000.
  return text[pos] == '-' ? -offset : offset;
}

// Returns the position after the fraction, or pos unchanged when there is none. A dot with no
// digit after it gives npos. The digits themselves are dropped, so instants are whole seconds.
std::size_t skip_fraction(std::string_view text, std::size_t pos) {
  if (!char_at(text, pos, ".")) return pos;
  std::size_t end = pos + 1;
  while (char_at(text, end, "0123456789")) ++end;
  return end > pos + 1 ? end : std::string_view::npos;
}

// Decides word boundaries. Bytes outside ASCII are not word characters, so a date word right after
// an accented letter still counts.
bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Only the first text is folded, so lower_word must already be in lower case. The four-iterator
// form of equal also compares lengths.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
  return std::equal(text.begin(), text.end(), lower_word.begin(), lower_word.end(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

// A word in lower case, as the comparison needs, and how many days it lies from today.
struct DateWord {
  std::string_view word;
  std::int64_t day_shift;
};

constexpr std::array<DateWord, 3> kDateWords{DateWord{"today", 0}, DateWord{"yesterday", -1},
                                             DateWord{"tomorrow", 1}};

// The date word starting at pos as a whole ASCII word, if any.
const DateWord* date_word_at(std::string_view text, std::size_t pos) {
  if (pos > 0 && is_word_char(text[pos - 1])) return nullptr;
  for (const DateWord& candidate : kDateWords) {
    const std::size_t end = pos + candidate.word.size();
    // Refuses a word cut off by the end of the text or running on into another word character, as
    // in "todays".
    if (end > text.size() || (end < text.size() && is_word_char(text[end]))) continue;
    if (equals_ignoring_ascii_case(text.substr(pos, candidate.word.size()), candidate.word)) {
      return &candidate;
    }
  }
  return nullptr;
}

// Appends to a list shared by all the texts, so a date already found in an earlier text is not
// added again.
Status add_words_of(std::string_view text, std::string_view today,
                    std::vector<std::string>& dates) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DateWord* found = date_word_at(text, pos);
    if (found == nullptr) {
      ++pos;
      continue;
    }
    // A shifted date outside the calendar ends the whole resolution with an error: "tomorrow"
    // fails when today is 9999-12-31.
    std::string date = TAVORO_TRY(add_days(today, found->day_shift));
    if (std::find(dates.begin(), dates.end(), date) == dates.end())
      dates.push_back(std::move(date));
    // Moves past the whole match. The next byte, if there is one, is a boundary.
    pos += found->word.size();
  }
  return {};
}

}  // namespace

// Reads each field at its fixed position and judges them together, so a short text fails through
// its missing fields.
std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text) {
  const auto year = digits_at(text, 0, 4);
  const auto month = digits_at(text, 5, 2);
  const auto day = digits_at(text, 8, 2);
  const auto hour = digits_at(text, 11, 2);
  const auto minute = digits_at(text, 14, 2);
  const auto second = digits_at(text, 17, 2);
  const bool separators = char_at(text, 4, "-") && char_at(text, 7, "-") &&
                          char_at(text, 10, "Tt ") && char_at(text, 13, ":") &&
                          char_at(text, 16, ":");
  if (!year || !month || !day || !hour || !minute || !second || !separators) return std::nullopt;
  const CalendarDay date{static_cast<std::int32_t>(*year), static_cast<std::uint32_t>(*month),
                         static_cast<std::uint32_t>(*day)};
  // A leap second (:60) is allowed and still belongs to its own day.
  if (!is_calendar_day(date) || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  // Position 19 is just after the seconds, where either a fraction or the offset begins.
  const auto offset = read_offset(text, skip_fraction(text, 19));
  if (!offset) return std::nullopt;
  // Second 60 counts as 59, so a leap second gets the same value as the second before it.
  const std::int64_t second_of_day =
      *hour * kSecondsPerHour + *minute * kSecondsPerMinute + std::min<std::int64_t>(*second, 59);
  // The offset is subtracted to get back to UTC: 01:30 at +03:00 is 5,400 - 10,800 = -5,400, which
  // is 22:30 on the day before.
  return days_from_civil(date) * kSecondsPerDay + second_of_day - *offset;
}

Result<std::string> books_today(std::string_view now_rfc3339, std::string_view zone) {
  // Checked before the clock, so when both are wrong the zone is the one reported.
  if (!is_known_time_zone(zone)) {
    return std::unexpected(invalid_input("Choose a valid book time zone."));
  }
  const auto instant = parse_rfc3339_seconds(now_rfc3339);
  // The offset is looked up for this very instant, as a zone with summer time has more than one.
  const auto offset = instant ? utc_offset_seconds(zone, *instant) : std::nullopt;
  if (!instant || !offset) return std::unexpected(invalid_input("Invalid clock time."));
  const std::int64_t local = *instant + *offset;
  // Floor division: instants before 1970 still fall on their own day.
  const std::int64_t day = local / kSecondsPerDay - (local % kSecondsPerDay < 0 ? 1 : 0);
  return date_from_days(day);
}

Result<std::vector<std::string>> resolve_date_words(std::span<const std::string> texts,
                                                    std::string_view now_rfc3339,
                                                    std::string_view zone) {
  // Worked out once, so every word is read against the same day. A bad zone or clock fails even
  // when there are no texts.
  const std::string today = TAVORO_TRY(books_today(now_rfc3339, zone));
  std::vector<std::string> dates;
  for (const std::string& text : texts) TAVORO_TRY(add_words_of(text, today, dates));
  return dates;
}

// Matches the lower-case code exactly; "KE" or an empty pack falls back to UTC.
std::string_view pack_time_zone(std::string_view pack) {
  if (pack == "ke") return "Africa/Nairobi";
  if (pack == "za") return "Africa/Johannesburg";
  if (pack == "ng") return "Africa/Lagos";
  return "UTC";
}

std::string format_utc_millis(std::int64_t unix_ms) {
  constexpr std::int64_t kDayMs = 86'400'000;
  // Rounds towards the earlier day for negative values: -1 gives day -1, which leaves 86,399,999
  // ms into that day, or 23:59:59.999.
  const std::int64_t days = unix_ms >= 0 ? unix_ms / kDayMs : -((-unix_ms + kDayMs - 1) / kDayMs);
  const std::int64_t in_day = unix_ms - days * kDayMs;
  const Result<std::string> date = date_from_days(days);
  // Outside the calendar the engine accepts, the text is one it refuses as a clock.
  std::string text = date ? *date : std::string("0000-00-00");
  const auto append_two = [&text](std::int64_t v) {
    if (v < 10) text.push_back('0');
    text += std::to_string(v);
  };
  text.push_back('T');
  append_two(in_day / 3'600'000);
  text.push_back(':');
  append_two(in_day / 60'000 % 60);
  text.push_back(':');
  append_two(in_day / 1000 % 60);
  text.push_back('.');
  const std::string millis = std::to_string(in_day % 1000);
  // Pads to three digits, so 5 ms is written as "005" and not read as half a second.
  text.append(3 - millis.size(), '0');
  text += millis;
  text.push_back('Z');
  return text;
}

}  // namespace tavoro::core
