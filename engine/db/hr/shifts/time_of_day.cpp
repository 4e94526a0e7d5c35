// The time-of-day rules templates and shifts share.
#include <array>
#include <charconv>

#include "core/enum_words.hpp"
#include "core/unicode_text.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {
namespace {

// Turns "HH:MM" text into minutes since midnight and back, and works out from two such numbers how
// long a shift runs and how much of it is paid. paid_minutes builds on shift_length_minutes, so
// both refuse the same pairs of times. The colour words are looked up by enum value, so their
// order must follow ShiftColour.
constexpr std::array<std::string_view, 8> kColourWords{"slate", "blue",   "green", "amber",
                                                       "red",   "violet", "teal",  "pink"};

std::optional<std::uint32_t> two_digits(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + 2, value);
  // from_chars stops at the first non-digit without an error, so the end is checked too: "7a"
  // reads as 7 and is still refused.
  if (error != std::errc() || end != text.data() + 2) return std::nullopt;
  return value;
}

std::string padded(std::uint32_t value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string_view shift_colour_word(ShiftColour colour) {
  return kColourWords[static_cast<std::size_t>(colour)];
}

std::optional<ShiftColour> shift_colour_from_word(std::string_view word) {
  return core::parse_enum_word<ShiftColour>(kColourWords, word);
}

core::Result<std::uint32_t> parse_time_of_day(std::string_view text) {
  const std::string_view trimmed = core::trim_ascii_blanks(text);
  const std::size_t colon = trimmed.find(':');
  const std::optional<std::uint32_t> hours =
      colon == std::string_view::npos ? std::nullopt : two_digits(trimmed.substr(0, colon));
  // Minutes are read only when hours were, so a missing colon never reaches colon + 1. "07:30"
  // gives 7 * 60 + 30 = 450; "7:30" is refused.
  const std::optional<std::uint32_t> minutes =
      hours ? two_digits(trimmed.substr(colon + 1)) : std::nullopt;
  if (!minutes || *hours > 23 || *minutes > 59) {
    return std::unexpected(core::invalid_input("Enter times as HH:MM, such as 07:30"));
  }
  return *hours * 60 + *minutes;
}

std::string format_time_of_day(std::uint32_t minutes) {
  return padded(minutes / 60) + ":" + padded(minutes % 60);
}

core::Result<std::uint32_t> shift_length_minutes(std::uint32_t start, std::uint32_t end,
                                                 bool overnight) {
  if (overnight) {
    if (start < end) {
      return std::unexpected(core::invalid_input(
          "An overnight shift ends the next day, so its end time is at or before its start."));
    }
    // 22:00 to 06:00 is 360 + 1440 - 1320 = 480 minutes; equal times give a full day.
    return end + kMinutesInDay - start;
  }
  if (start >= end) {
    return std::unexpected(
        core::invalid_input("The shift ends at or before it starts. Mark it as overnight if it "
                            "ends the next day."));
  }
  return end - start;
}

core::Result<std::uint32_t> paid_minutes(std::uint32_t start, std::uint32_t end,
                                         std::uint32_t break_minutes, bool overnight) {
  const std::uint32_t length = TAVORO_TRY(shift_length_minutes(start, end, overnight));
  // Equality is refused as well, so at least one minute stays paid and the unsigned subtraction
  // can't wrap.
  if (break_minutes >= length) {
    return std::unexpected(core::invalid_input("The break must be shorter than the shift"));
  }
  return length - break_minutes;
}

std::string minutes_as_hours(std::uint64_t minutes) {
  const std::string hours = std::to_string(minutes / 60) + "h";
  const auto rest = static_cast<std::uint32_t>(minutes % 60);
  // 480 gives "8h", 485 gives "8h05".
  return rest == 0 ? hours : hours + padded(rest);
}

}  // namespace tavoro::db
