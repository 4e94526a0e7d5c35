// The shared side of the country packs' tax workings: totals over the given
// entries, the part-year projection, due-date working days and the JSON forms.
// Every sum is range-checked as it runs, so no total can wrap.
#include "core/tax_working.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/holidays.hpp"
#include "core/result.hpp"

namespace tavoro::core {
namespace {

constexpr std::string_view kInvalidYear = "Invalid year";
constexpr std::string_view kProjectedFromBooksStart =
    "Projected to a full year from the pace since your books started. The estimate firms up as "
    "the year goes on.";
constexpr std::string_view kProjectedYearToDate =
    "Year to date, projected to a full year at the same pace. The estimate firms up as the year "
    "goes on.";

// Each counted account with the factor that turns its debit-positive lines into
// the figure wanted.
using AccountFactors = std::unordered_map<std::string_view, Amount>;

// Walks the entries once and looks up each line's account in the factors, so one pass serves any
// number of accounts. Without a `from` the range is open at its start.
Result<Amount> factored_movement(const TaxWorkingInput& input, const AccountFactors& factors,
                                 std::optional<std::string_view> from, std::string_view to) {
  // The sizes are checked before the early return below, so an input over a limit is refused even
  // when no account counts.
  TAVORO_TRY(check_input_size(input.accounts.size(), kMaxWorkingAccounts));
  TAVORO_TRY(check_input_size(input.entries.size(), kMaxWorkingEntries));
  Amount total = 0;
  if (factors.empty()) return total;
  for (const WorkingEntry& entry : input.entries) {
    // Dates written YYYY-MM-DD sort as text in calendar order. Both ends are included.
    if ((from && !text_le(*from, entry.date)) || !text_le(entry.date, to)) continue;
    for (const WorkingEntryLine& line : entry.lines) {
      const auto found = factors.find(line.account_id);
      if (found == factors.end()) continue;
      // The factors made in this file are 1 or -1, so the product is no larger than the line. A
      // running total that leaves the allowed range ends the walk with an error, even if later
      // lines would bring it back.
      total = TAVORO_TRY(add_amounts(total, line.amount * found->second));
    }
  }
  return total;
}

// The keys are views of ids held in the input, so the map must not outlive it or be kept while its
// accounts change. Of two accounts with one id the first counts, since emplace does not overwrite.
AccountFactors tagged_accounts(const TaxWorkingInput& input, std::string_view tag) {
  AccountFactors factors;
  for (const WorkingAccount& account : input.accounts) {
    // An account without a tag differs from every tag, even an empty one.
    if (account.tax_tag != tag) continue;
    // A liability's line of -300 is a credit and counts as 300; an asset's line of 50 counts as
    // 50.
    factors.emplace(account.id, is_debit_normal(account.type) ? 1 : -1);
  }
  return factors;
}

bool is_holiday_or_weekend(std::string_view date, const std::set<std::string>& holidays,
                           std::string_view good_friday, std::string_view easter_monday,
                           int weekday) {
  return weekday == 0 || weekday == 6 || holidays.contains(std::string(date)) ||
         date == good_friday || date == easter_monday;
}

// ---- reading the input ------------------------------------------------------

template <class Record>
Result<Record> as_loose_record(const Json& value) {
  // Used for accounts, entries and entry lines, which may carry more members than a working needs.
  // The input object itself is read without it, so an unknown member there is refused.
  return read_record<Record>(value, UnknownMembers::Ignored);
}

Result<AccountType> as_account_type(const Json& value) {
  const std::string word = TAVORO_TRY(as_text(value));
  const std::optional<AccountType> type = parse_account_type(word);
  if (!type) return std::unexpected(fields_error());
  return *type;
}

}  // namespace

constexpr auto record_fields(RecordTag<WorkingAccount>) {
  using A = WorkingAccount;
  return fields(member<&A::id, as_text>("id"), member<&A::type, as_account_type>("type"),
                member<&A::tax_tag, as_text>("taxTag"));
}

constexpr auto record_fields(RecordTag<WorkingEntryLine>) {
  using L = WorkingEntryLine;
  return fields(member<&L::account_id, as_text>("accountId"),
                member<&L::amount, as_amount>("amount"));
}

// id and source are optional and may be left out. An impossible date such as 2024-02-30 is refused
// here, so for input read from JSON the text comparison in factored_movement meets real dates.
constexpr auto record_fields(RecordTag<WorkingEntry>) {
  using E = WorkingEntry;
  return fields(member<&E::id, as_text>("id"), member<&E::date, as_date>("date"),
                member<&E::source, as_text>("source"),
                member<&E::lines, as_list<as_loose_record<WorkingEntryLine>>>("lines"));
}

constexpr auto record_fields(RecordTag<Period>) {
  return fields(member<&Period::from, as_date>("from"), member<&Period::to, as_date>("to"));
}

constexpr auto record_fields(RecordTag<VatLeftOut>) {
  return fields(
      member<&VatLeftOut::name, as_text>("name"), member<&VatLeftOut::date, as_date>("date"),
      member<&VatLeftOut::vat, as_amount>("vat"), member<&VatLeftOut::reason, as_text>("reason"));
}

// A missing inputVatLeftOut stays none, which a working can tell apart from a list without rows.
constexpr auto record_fields(RecordTag<TaxWorkingInput>) {
  using I = TaxWorkingInput;
  return fields(member<&I::accounts, as_list<as_loose_record<WorkingAccount>>>("accounts"),
                member<&I::entries, as_list<as_loose_record<WorkingEntry>>>("entries"),
                member<&I::period, as_record<Period>>("period"),
                member<&I::books_start, as_date>("booksStart"),
                member<&I::input_vat_left_out, as_list<as_record<VatLeftOut>>>("inputVatLeftOut"),
                member<&I::settings, as_raw>("settings"));
}

EngineError tax_working_failure(const EngineError& cause) {
  return out_of_coverage(cause.message);
}

Result<Amount> tax_tag_total(const TaxWorkingInput& input, std::string_view tag) {
  const std::optional<std::string_view> from = input.period.from;
  return factored_movement(input, tagged_accounts(input, tag), from, input.period.to);
}

Result<Amount> tax_tag_total_12m(const TaxWorkingInput& input, std::string_view tag) {
  // The period's own start plays no part. An end of 2024-03-31 less 364 days gives 2023-04-02,
  // which makes 365 days with both ends counted.
  const std::string from = TAVORO_TRY(add_days(input.period.to, -kTwelveMonthsBackDays));
  return factored_movement(input, tagged_accounts(input, tag), from, input.period.to);
}

Result<Amount> period_profit(const TaxWorkingInput& input) {
  // Income shows credit positive and expenses debit positive, so income less
  // expenses is the negated sum of both kinds' lines.
  AccountFactors factors;
  for (const WorkingAccount& account : input.accounts) {
    if (account.type == AccountType::Income || account.type == AccountType::Expense) {
      // Sales of -1000 and costs of 400 give 1000 - 400 = 600; a loss comes out negative.
      factors.emplace(account.id, -1);
    }
  }
  const std::optional<std::string_view> from = input.period.from;
  return factored_movement(input, factors, from, input.period.to);
}

Result<Annualised> project_to_full_year(const TaxWorkingInput& input, Amount amount) {
  const std::optional<std::string_view> from = input.period.from;
  const std::optional<std::string_view> books_start = input.books_start;
  return annualise_amount(amount, input.period.to, from, books_start);
}

std::string_view projection_warning(bool books_started_inside) {
  return books_started_inside ? kProjectedFromBooksStart : kProjectedYearToDate;
}

// Works in whole numbers, so nothing is rounded: 125 splits into 1 and 25 hundredths and gives
// "1.25".
std::string percent_text(std::uint32_t rate_bps) {
  std::string text = std::to_string(rate_bps / 100);
  const std::uint32_t hundredths = rate_bps % 100;
  if (hundredths == 0) return text;
  text += '.';
  // The first decimal is written even when it is zero, as 5 must give "0.05". A zero in the second
  // place is dropped, so 150 gives "1.5".
  text += static_cast<char>('0' + hundredths / 10);
  if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  return text;
}

Result<YearMonth> period_end_month(std::string_view to) {
  const Result<CalendarDay> day = date_from_text(to);
  if (!day) return std::unexpected(invalid_input(kInvalidYear));
  return YearMonth{day->year, day->month};
}

Result<YearMonth> month_after(YearMonth month) {
  // Expects a month from 1 to 12. The year limit concerns December alone: November 9999 still
  // gives December 9999.
  if (month.month < 12) return YearMonth{month.year, month.month + 1};
  if (month.year >= kLastDateYear) return std::unexpected(invalid_input(kInvalidYear));
  return YearMonth{month.year + 1, 1};
}

Result<std::string> back_to_working_day(std::string date,
                                        std::span<const std::string_view> fixed_holidays,
                                        std::span<const std::string_view> dated_holidays) {
  // From Easter Monday 2024-04-01 the walk passes Sunday, Saturday and Good Friday and stops at
  // Thursday 2024-03-28, unless that is a given holiday. When the moves run out, the date reached
  // is returned without another check.
  for (int moved = 0; moved < kMaxDueDateMovesBack; ++moved) {
    const CalendarDay day = TAVORO_TRY(date_from_text(date));
    // Holidays and Easter are worked out anew on each turn, because a step back from 1 January
    // lands in the year before.
    const std::set<std::string> holidays =
        TAVORO_TRY(holiday_dates(day.year, fixed_holidays, dated_holidays));
    const std::string easter = TAVORO_TRY(easter_date(day.year));
    const std::string good_friday = TAVORO_TRY(add_days(easter, -2));
    const std::string easter_monday = TAVORO_TRY(add_days(easter, 1));
    const int weekday = TAVORO_TRY(weekday_number(date));
    if (!is_holiday_or_weekend(date, holidays, good_friday, easter_monday, weekday)) break;
    date = TAVORO_TRY(add_days(date, -1));
  }
  return date;
}

WorkingLine amount_line(std::string_view label, Amount amount) {
  return {std::string(label), amount, std::nullopt, false};
}

WorkingLine result_line(std::string_view label, Amount amount) {
  return {std::string(label), amount, std::nullopt, true};
}

WorkingLine rate_line(std::string_view label, std::string note) {
  return {std::string(label), std::nullopt, std::move(note), false};
}

TaxBand whole_unit_band(std::optional<Amount> up_to_units, std::int32_t rate_bps) {
  constexpr Amount kMinorPerUnit = 100;
  // No bound stays none, for a band open at the top; a bound of 24,000 units becomes 2,400,000
  // minor units.
  if (!up_to_units) return {std::nullopt, rate_bps};
  return {*up_to_units * kMinorPerUnit, rate_bps};
}

Result<TaxWorkingInput> read_tax_working_input(const Json& value) {
  return read_record<TaxWorkingInput>(value);
}

// Members come out in the order they are assigned, so moving these statements changes the text
// produced.
Json write_tax_working_result(const TaxWorkingResult& result) {
  Json period = Json::object();
  if (result.period.from) period["from"] = *result.period.from;
  period["to"] = result.period.to;
  Json lines = Json::array();
  for (const WorkingLine& line : result.lines) {
    Json out = Json::object();
    out["label"] = line.label;
    // amount is written for every line, as null where there is none, while note and emphasis
    // appear only when set.
    out["amount"] = line.amount ? Json(*line.amount) : Json(nullptr);
    if (line.note) out["note"] = *line.note;
    if (line.emphasis) out["emphasis"] = true;
    lines.push_back(std::move(out));
  }
  Json out = Json::object();
  out["title"] = result.title;
  out["period"] = std::move(period);
  out["lines"] = std::move(lines);
  out["warnings"] = result.warnings;
  if (result.due_date) out["dueDate"] = *result.due_date;
  out["usesUnverifiedRules"] = result.uses_unverified_rules;
  return out;
}

}  // namespace tavoro::core
