// What every country pack's tax working shares: its input (a chart, dated
// entries, a period) and its result (labelled lines, warnings, a due date), the
// tagged totals and the period profit read from the input, the projection of a
// part year to a full one, and the walk back from a due date to a working day.
// Pure values: a working reads only the data it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_type.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/raw_json.hpp"

namespace tavoro::core {

inline constexpr std::uint64_t kMaxWorkingAccounts = 100'000;
inline constexpr std::uint64_t kMaxWorkingEntries = 100'000;
// The latest day of the 365 ending on a period's end, counted back from it.
inline constexpr std::int64_t kTwelveMonthsBackDays = 364;
inline constexpr int kMaxDueDateMovesBack = 14;

inline constexpr std::string_view kNoPackTaxWorking =
    "This pack has no registered tax working. Read the tax ledger metric.";

// A working a pack offers and the period it is filed for ("month", "bimonth",
// "year").
struct TaxWorkingKind {
  std::string_view id;
  std::string_view period_kind;
};

struct WorkingAccount {
  std::string id;
  AccountType type = AccountType::Asset;
  std::optional<std::string> tax_tag;

  bool operator==(const WorkingAccount&) const = default;
};

struct WorkingEntryLine {
  std::string account_id;
  Amount amount = 0;  // debit positive

  bool operator==(const WorkingEntryLine&) const = default;
};

struct WorkingEntry {
  std::optional<std::string> id;
  std::string date;
  std::optional<std::string> source;
  std::vector<WorkingEntryLine> lines;

  bool operator==(const WorkingEntry&) const = default;
};

struct Period {
  std::optional<std::string> from;  // none: from the beginning
  std::string to;

  bool operator==(const Period&) const = default;
};

// A purchase of the period whose VAT the return cannot claim yet: the caller
// finds it among the rows its purchases file is made of, so the working claims
// what the file claims. `reason` is the pack's word for what the evidence lacks.
struct VatLeftOut {
  std::string name;
  std::string date;  // YYYY-MM-DD
  Amount vat = 0;
  std::string reason;

  bool operator==(const VatLeftOut&) const = default;
};

struct TaxWorkingInput {
  std::vector<WorkingAccount> accounts;
  std::vector<WorkingEntry> entries;
  Period period;
  std::optional<std::string> books_start;
  std::optional<std::vector<VatLeftOut>> input_vat_left_out;
  // Kept for the packs that read settings; neither pack here does.
  std::optional<RawJson> settings;
};

struct WorkingLine {
  std::string label;
  std::optional<Amount> amount;  // none for a line that only shows a rate
  std::optional<std::string> note;
  bool emphasis = false;

  bool operator==(const WorkingLine&) const = default;
};

// The three kinds of line a working lays out: a figure, the emphasised result,
// and a rate that has only its note.
WorkingLine amount_line(std::string_view label, Amount amount);
WorkingLine result_line(std::string_view label, Amount amount);
WorkingLine rate_line(std::string_view label, std::string note);

// A band of a pack's table whose upper bound is written in whole currency units
// (100 minor units each, as shillings and rand are).
TaxBand whole_unit_band(std::optional<Amount> up_to_units, std::int32_t rate_bps);

struct TaxWorkingResult {
  std::string title;
  Period period;
  std::vector<WorkingLine> lines;
  std::vector<std::string> warnings;
  std::optional<std::string> due_date;
  bool uses_unverified_rules = false;

  bool operator==(const TaxWorkingResult&) const = default;
};

// A pack's refusal as the callers of a working report it: OUT_OF_COVERAGE with
// the pack's own message.
EngineError tax_working_failure(const EngineError& cause);

// The sum, over the accounts carrying `tag`, of their movement in the entries
// dated `from` (or the beginning) to `to` inclusive, each in its natural sign.
// More than 100,000 accounts or entries: the input-size refusal.
Result<Amount> tax_tag_total(const TaxWorkingInput& input, std::string_view tag);
// The same over the 365 days ending on the period's end.
Result<Amount> tax_tag_total_12m(const TaxWorkingInput& input, std::string_view tag);
// The period's income less its expenses.
Result<Amount> period_profit(const TaxWorkingInput& input);

// The amount projected to a full year from the period's start, or from the
// books' start when the books started inside the period (annualise_amount).
Result<Annualised> project_to_full_year(const TaxWorkingInput& input, Amount amount);
// The warning of a projected figure, worded by where the counting started.
std::string_view projection_warning(bool books_started_inside);

// Basis points as a percentage in its shortest form: 300 "3", 150 "1.5".
std::string percent_text(std::uint32_t rate_bps);

// The year and month of a period end; a text they cannot be read from fails
// with INVALID_INPUT "Invalid year".
struct YearMonth {
  std::int32_t year = 0;
  std::uint32_t month = 0;
};
Result<YearMonth> period_end_month(std::string_view to);
// The month after; past December 9999 fails with INVALID_INPUT "Invalid year".
Result<YearMonth> month_after(YearMonth month);

// Moves the date back one day at a time, at most 14 times, while it is a
// Saturday, a Sunday, a holiday of its year (holiday_dates over the fixed and
// dated days), Good Friday or Easter Monday.
Result<std::string> back_to_working_day(std::string date,
                                        std::span<const std::string_view> fixed_holidays,
                                        std::span<const std::string_view> dated_holidays);

// The input from a JSON object {accounts, entries, period, booksStart?,
// inputVatLeftOut? [{name, date, vat, reason}], settings?}: accounts {id, type, taxTag?}, entries
// {id?, date, source?, lines
// [{accountId, amount}]}, period {from?, to}; accounts, entries and their lines
// may carry other members, which are ignored. A refusal is INVALID_INPUT
// kCheckFields.
Result<TaxWorkingInput> read_tax_working_input(const Json& value);
// Keys title, period, lines, warnings, dueDate, usesUnverifiedRules; absent
// optional members left out.
Json write_tax_working_result(const TaxWorkingResult& result);

}  // namespace tavoro::core
