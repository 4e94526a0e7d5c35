/*
 * Finds the dates written in a line and, where the line names a period, takes the first and last
 * of them as its bounds.
 */
#include "importers/stated_period.hpp"

#include "importers/reading.hpp"

namespace tavoro::importers {

std::vector<std::string> dates_in(std::string_view line) {
  std::vector<std::string> found;
  const auto words = split_words(line);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Longest run first, so "01 Mar 2026" is tried whole before "01 Mar" or "01"; a hit skips its
    // words, so none is read twice.
    for (std::size_t count = 3; count >= 1; --count) {
      if (i + count > words.size()) continue;
      std::string text;
      for (std::size_t j = i; j < i + count; ++j)
        text += std::string(j > i ? " " : "") + std::string(words[j]);
      if (auto date = read_date(text, DateOrder::DayMonthYear)) {
        found.push_back(std::move(*date));
        i += count - 1;
        break;
      }
    }
  }
  return found;
}

std::optional<StatedPeriod> stated_period(std::string_view line) {
  const std::string lower = lower_text(line);
  if (lower.find("statement period") == std::string::npos &&
      lower.find("time period") == std::string::npos) {
    return std::nullopt;
  }
  const auto dates = dates_in(line);
  // Text order is date order, as dates are yyyy-mm-dd.
  if (dates.size() < 2 || dates.back() < dates.front()) return std::nullopt;
  return StatedPeriod{dates.front(), dates.back()};
}

}  // namespace tavoro::importers
