// The period an assistant read covers: a preset or explicit dates resolved into
// concrete dates in the book's time zone and fiscal year. The books' metrics
// use it before the assistant's reads land; the rules are the assistant's.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "db/base/books_context.hpp"
#include "db/books/metrics/read_query.hpp"

namespace tavoro::db {

enum class PeriodSource : std::uint8_t { User, DefaultAllTime, Document };
inline constexpr std::array<std::string_view, 3> kPeriodSourceWords{"User", "DefaultAllTime",
                                                                    "Document"};

struct ResolvedReadPeriod {
  std::optional<std::string> from;  // none: the period has no start
  std::string to;
  PeriodSource source = PeriodSource::DefaultAllTime;

  bool operator==(const ResolvedReadPeriod&) const = default;
};

inline constexpr std::string_view kReadPeriodError =
    "Enter valid dates or one period preset, using the book's time zone.";

// The dates of a period against a known today ("YYYY-MM-DD") and the company's
// fiscal year start ("MM-DD"). Malformed dates fail with the date check's
// message; a preset with dates, a start after the end, or a fiscal start that
// makes no date fails with INVALID_INPUT kReadPeriodError.
core::Result<ResolvedReadPeriod> resolve_period_dates(std::string_view today,
                                                      std::string_view fiscal_year_start,
                                                      const ReadPeriod& period);

// The same with today from the host clock in the book's zone and the fiscal
// start of the company record ("No company" without one). No period at all
// reads as one with nothing set.
core::Result<ResolvedReadPeriod> resolve_read_period(BooksContext& books,
                                                     const std::optional<ReadPeriod>& period);

}  // namespace tavoro::db
