/*
 * Checks clock parsing, the date in a zone, date words and clock formatting against fixed
 * instants, so results never depend on when or where the tests run. Most cases sit close to
 * midnight, where a wrong offset or rounding would change the date.
 */
#include "core/book_today.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavoro::core {
namespace {

// Errors are compared whole, code and message together.
const EngineError kBadZone{"INVALID_INPUT", "Choose a valid book time zone."};
const EngineError kBadClock{"INVALID_INPUT", "Invalid clock time."};

TEST(BookToday, ReadsRfc3339Instants) {
  struct Case {
    std::string_view text;
    std::int64_t seconds;
  };
  // The cases for 31 January 2024 are one instant written in several ways: other offsets,
  // lower-case letters, a space for the T and a fraction. All must give the same seconds.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2024-01-31T22:30:00Z", 1'706'740'200},
      {"2024-02-01T01:30:00+03:00", 1'706'740'200},
      {"2024-01-31T17:30:00-05:00", 1'706'740'200},
      {"2024-01-31t22:30:00.123456z", 1'706'740'200},
      {"2024-01-31 22:30:00Z", 1'706'740'200},
      {"1969-12-31T23:59:59Z", -1},
      {"2016-12-31T23:59:60Z", 1'483'228'799},  // a leap second stays on its day
  };
  for (const auto& c : cases) EXPECT_EQ(parse_rfc3339_seconds(c.text), c.seconds) << c.text;
  // Covers a missing offset or seconds, fields out of range, a one-digit offset hour, a dot
  // without digits, and extra text after the offset.
  for (std::string_view bad :
       {"", "2024-01-31", "2024-01-31T22:30:00", "2024-01-31T22:30Z", "2024-02-30T00:00:00Z",
        "2024-01-31T24:00:00Z", "2024-01-31T22:60:00Z", "2024-01-31T22:30:00+3:00",
        "2024-01-31T22:30:00+24:00", "2024-01-31T22:30:00.Z", "2024-01-31T22:30:00Zjunk",
        "2024-01-31T22:30:00+03:00 ", "2024-01-31X22:30:00Z"}) {
    EXPECT_EQ(parse_rfc3339_seconds(bad), std::nullopt) << bad;
  }
}

TEST(BookToday, TodayIsTheDateInTheBooksZone) {
  struct Case {
    std::string_view now;
    std::string_view zone;
    std::string_view today;
  };
  // Nairobi is three hours ahead of UTC, so 20:59:59Z is 23:59:59 there and still 31 January,
  // while 22:30Z is already 1 February.
  const Case cases[] = {
      {"2024-01-31T22:30:00Z", "Africa/Nairobi", "2024-02-01"},
      {"2024-01-31T20:59:59Z", "Africa/Nairobi", "2024-01-31"},
      {"2024-01-31T22:30:00Z", "UTC", "2024-01-31"},
      {"2024-02-01T01:30:00+03:00", "UTC", "2024-01-31"},
      {"2024-01-31T20:00:00-05:00", "Etc/UTC", "2024-02-01"},
      {"2024-01-31T22:30:00Z", "Africa/Asmera", "2024-02-01"},  // a link
      {"2024-07-01T23:30:00Z", "Europe/London", "2024-07-02"},  // summer time, UTC+1
      {"2024-01-01T23:30:00Z", "Europe/London", "2024-01-01"},  // winter, UTC
      {"2024-12-31T22:00:00Z", "Africa/Johannesburg", "2025-01-01"},
      {"2024-02-29T23:00:00Z", "Africa/Lagos", "2024-03-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(*books_today(c.now, c.zone), c.today) << c.now << c.zone;

  // Zone names must match exactly, including letter case and spaces.
  for (std::string_view zone : {"africa/nairobi", "AFRICA/NAIROBI", "", "Mars/Olympus", "utc",
                                "localtime", "Africa/Nairobi "}) {
    EXPECT_EQ(books_today("2024-01-31T22:30:00Z", zone).error(), kBadZone) << zone;
  }
  EXPECT_EQ(books_today("yesterday", "Africa/Nairobi").error(), kBadClock);
  // Without an offset the text names no single instant, so it is refused and not taken as UTC.
  EXPECT_EQ(books_today("2024-01-31T22:30:00", "Africa/Nairobi").error(), kBadClock);
  // The zone is checked first.
  EXPECT_EQ(books_today("garbage", "nowhere").error(), kBadZone);
  // The text is a readable instant, so the failure comes from turning the day into a date and
  // carries that step's message.
  EXPECT_EQ(books_today("0050-06-01T00:00:00Z", "UTC").error().message,
            "Date year must be between 0100 and 9999");
}

TEST(BookToday, DateWordsResolveInOrderOfFirstAppearance) {
  using Dates = std::vector<std::string>;
  // The clock is 01:30 on 1 February in Nairobi, so today is 2024-02-01 although the UTC date is
  // still 31 January.
  const auto resolve = [](const std::vector<std::string>& texts) {
    return resolve_date_words(texts, "2024-01-31T22:30:00Z", "Africa/Nairobi");
  };
  // The second "yesterday" adds nothing, as duplicates are dropped across texts as well as within
  // one.
  EXPECT_EQ(*resolve({"Paid Yesterday", "yesterday and TODAY"}),
            (Dates{"2024-01-31", "2024-02-01"}));
  // The order follows the texts, not the calendar: tomorrow comes first because it is written
  // first.
  EXPECT_EQ(*resolve({"ToMoRrOw, then today.", "yesterday tomorrow"}),
            (Dates{"2024-02-02", "2024-02-01", "2024-01-31"}));
  // Only whole ASCII words count; any non-word byte is a boundary.
  EXPECT_EQ(*resolve({"todays", "yesterday_", "2today", "to-day", "todaytoday", "tomorrows"}),
            Dates{});
  EXPECT_EQ(*resolve({"(today)"}), (Dates{"2024-02-01"}));
  // The two bytes before the word are an accented letter in UTF-8. Neither is an ASCII word
  // character, so the word still stands alone.
  EXPECT_EQ(*resolve({"\xC3\xA9today"}), (Dates{"2024-02-01"}));
  EXPECT_EQ(*resolve({"", "nothing here"}), Dates{});
  EXPECT_EQ(*resolve({}), Dates{});

  const std::vector<std::string> texts{"today"};
  // Zone and clock errors reach the caller unchanged.
  EXPECT_EQ(resolve_date_words(texts, "2024-01-31T22:30:00Z", "africa/nairobi").error(), kBadZone);
  EXPECT_EQ(resolve_date_words(texts, "31/01/2024", "Africa/Nairobi").error(), kBadClock);
  const std::vector<std::string> last_day{"today", "tomorrow"};
  // Today resolves but tomorrow is past the calendar, so the call fails as a whole and returns no
  // partial list.
  EXPECT_EQ(resolve_date_words(last_day, "9999-12-31T12:00:00Z", "UTC").error().message,
            "Enter a valid date in YYYY-MM-DD format");
}

TEST(BookToday, PackZones) {
  EXPECT_EQ(pack_time_zone("ke"), "Africa/Nairobi");
  EXPECT_EQ(pack_time_zone("za"), "Africa/Johannesburg");
  EXPECT_EQ(pack_time_zone("ng"), "Africa/Lagos");
  // Pack codes are case-sensitive, and an unknown one gives UTC, not an error.
  EXPECT_EQ(pack_time_zone("KE"), "UTC");
  EXPECT_EQ(pack_time_zone(""), "UTC");
}

TEST(FormatUtcMillis, WritesTheHostClockText) {
  struct Case {
    std::int64_t unix_ms;
    const char* text;
  };
  // Covers zero, milliseconds that need padding, an instant just before 1970 that belongs to the
  // previous day, and a leap day in a century year.
  const Case cases[] = {{0, "1970-01-01T00:00:00.000Z"},
                        {1706740200005, "2024-01-31T22:30:00.005Z"},
                        {-1, "1969-12-31T23:59:59.999Z"},
                        {951782400000, "2000-02-29T00:00:00.000Z"}};
  for (const auto& c : cases) EXPECT_EQ(format_utc_millis(c.unix_ms), c.text) << c.unix_ms;
  // The parser accepts the formatted text; the 5 ms are lost because it keeps whole seconds.
  EXPECT_EQ(parse_rfc3339_seconds(format_utc_millis(1706740200005)), 1706740200);
}

}  // namespace

}  // namespace tavoro::core
