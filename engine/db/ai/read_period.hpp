// The period an assistant read covers and the scope every read result
// carries: the requested period (a preset or dates), its resolution into
// concrete dates in the book's time zone and fiscal year, and the scope record
// with its JSON form. The books' own reads use the same records and rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/preview_record.hpp"
#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

enum class ReadPreset : std::uint8_t {
  Today,
  ThisMonth,
  LastMonth,
  ThisQuarter,
  LastQuarter,
  ThisFiscalYear,
  LastFiscalYear,
  YearToDate,
  AllTime,
};
inline constexpr std::array<std::string_view, 9> kReadPresetWords{
    "today",        "this_month",       "last_month",       "this_quarter",
    "last_quarter", "this_fiscal_year", "last_fiscal_year", "year_to_date",
    "all_time"};

// Dates stay text here: the period resolver checks them, with its own messages.
struct ReadPeriod {
  std::optional<ReadPreset> preset;
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool operator==(const ReadPeriod&) const = default;
};

inline constexpr auto as_read_preset = core::as_word<ReadPreset, kReadPresetWords>;

constexpr auto record_fields(core::RecordTag<ReadPeriod>) {
  return core::list_fields(core::member<&ReadPeriod::preset, as_read_preset>("preset"),
                           core::member<&ReadPeriod::from, core::as_text>("from"),
                           core::member<&ReadPeriod::to, core::as_text>("to"));
}

enum class PeriodSource : std::uint8_t { User, DefaultAllTime, Document };
inline constexpr std::array<std::string_view, 3> kPeriodSourceWords{"User", "DefaultAllTime",
                                                                    "Document"};

struct ResolvedReadPeriod {
  std::optional<std::string> from;  // none: the period has no start
  std::string to;
  PeriodSource source = PeriodSource::DefaultAllTime;

  bool operator==(const ResolvedReadPeriod&) const = default;
};

inline constexpr auto as_period_source = core::as_word<PeriodSource, kPeriodSourceWords>;

constexpr auto record_fields(core::RecordTag<ResolvedReadPeriod>) {
  return core::list_fields(core::member<&ResolvedReadPeriod::from, core::as_text>("from"),
                           core::member<&ResolvedReadPeriod::to, core::as_text>("to"),
                           core::member<&ResolvedReadPeriod::source, as_period_source>("source"));
}

// A ReadPeriod argument: unknown fields refused, as every query record.
core::Result<ReadPeriod> read_read_period(const core::Json& value);
// A ResolvedReadPeriod argument: `to` and `source` required, unknown fields
// ignored (the one query record that ignores them). Refusals are
// INVALID_INPUT core::kCheckFields.
core::Result<ResolvedReadPeriod> read_resolved_read_period(const core::Json& value);

inline constexpr std::string_view kReadPeriodError =
    "Enter valid dates or one period preset, using the book's time zone.";

// The dates of a period against a known today ("YYYY-MM-DD") and the company's
// fiscal year start ("MM-DD"). Malformed dates fail with the date check's
// message; a preset with dates, a start after the end, or a fiscal start that
// makes no date fails with INVALID_INPUT kReadPeriodError.
core::Result<ResolvedReadPeriod> resolve_period_dates(std::string_view today,
                                                      std::string_view fiscal_year_start,
                                                      const ReadPeriod& period);

// The same with today from the host clock in the zone of the assistant's book
// context (a context without one is STORAGE_ERROR) and the fiscal start of the
// company, both read through `call`. An unknown zone or an unreadable clock is
// the period error. No period at all reads as one with nothing set.
core::Result<ResolvedReadPeriod> resolve_read_period(BooksContext& books, const AiEngineCall& call,
                                                     const std::optional<ReadPeriod>& period);

// The scope of one read result.
struct ReadScope {
  ResolvedReadPeriod period;
  std::vector<std::string> filters_applied;
  std::uint64_t returned = 0;
  std::uint64_t total = 0;
  bool truncated = false;
  std::vector<std::string> narrow_by;
  std::string visibility;
  std::string book_revision;
  std::string read_at;
  std::string definition;

  bool operator==(const ReadScope&) const = default;
};

// {from (left out when none), to, source}.
core::Json write_resolved_period(const ResolvedReadPeriod& period);
// The keys in record order, snake_case.
core::Json write_read_scope(const ReadScope& scope);

// Adds "scope" to an object being built.
void put_read_scope_entry(core::Json& object, const ReadScope& scope);
// Adds `key` with {value_minor, display}, or null when there is no amount.
void put_read_money_entry(core::Json& object, std::string_view key,
                          const std::optional<changes::ReadMoney>& money);

}  // namespace tavoro::db
