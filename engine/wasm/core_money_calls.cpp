// Money and date computations of the core module: thin readers over the
// engine core's own rules.
#include <nlohmann/json.hpp>
#include <vector>

#include "core/amount_text.hpp"
#include "core/arg_record.hpp"
#include "core/book_today.hpp"
#include "core/dates.hpp"
#include "core/etims_band.hpp"
#include "core/fiscal_period.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "core/vat_amount.hpp"
#include "core/vat_rates.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"

namespace tavoro::wasm::core_calls {
namespace {

// Stands in when the caller's options name no locale.
constexpr std::string_view kDefaultLocale = "en-KE";
// Returned by today_iso, whose three numbers never pass through the date parser that words its own
// refusals.
constexpr std::string_view kBadDate = "Enter a valid date in YYYY-MM-DD format";

// Checks the type first and the calendar date second, so handlers built on it hand the core a
// parsed date and not raw text.
Result<std::string> read_date(const Json& value) {
  const std::string text = TAVORO_TRY(read_text(value));
  return core::parse_iso_date(text);
}

// Null means no date was given. An empty string is not null, so it goes on to the parser like
// other text.
Result<std::optional<std::string>> read_optional_date(const Json& value) {
  if (value.is_null()) return std::nullopt;
  std::string date = TAVORO_TRY(read_date(value));
  return date;
}

// Falls back to the core's default start, the same constant PeriodOptions uses, so fiscal_year_of
// and period_for agree when the caller says nothing.
Result<std::string> read_fiscal_year_start(const Json& value) {
  return read_text_or(value, core::kDefaultFiscalYearStart);
}

// The defaults here are what a caller gets for an option left out, as both members are marked
// optional below.
struct FormatOptions {
  std::string locale = std::string(kDefaultLocale);
  bool with_symbol = false;
};

constexpr auto record_fields(core::RecordTag<FormatOptions>) {
  using O = FormatOptions;
  return core::fields(
      core::member<&O::locale, core::as_text>("locale", core::Presence::Optional),
      core::member<&O::with_symbol, core::as_bool>("withSymbol", core::Presence::Optional));
}

// The separator is kept as the caller's word; parse_amount turns it into the core's type and
// refuses a word it does not know.
struct ParseOptions {
  // Has to remain a word that core::parse_decimal_separator accepts, or calls without options
  // would fail.
  std::string decimal_separator = "auto";
};

constexpr auto record_fields(core::RecordTag<ParseOptions>) {
  return core::fields(core::member<&ParseOptions::decimal_separator, core::as_text>(
      "decimalSeparator", core::Presence::Optional));
}

// Read by period_for alone; fiscal_year_of takes its start as a plain argument.
struct PeriodOptions {
  std::string fiscal_year_start = std::string(core::kDefaultFiscalYearStart);
};

constexpr auto record_fields(core::RecordTag<PeriodOptions>) {
  return core::fields(core::member<&PeriodOptions::fiscal_year_start, core::as_text>(
      "fiscalYearStart", core::Presence::Optional));
}

// The period of a projection: its end required, its start optional.
struct ProjectionPeriod {
  // Both ends are raw text here. project_to_year parses them, so this record by itself does not
  // promise real dates.
  std::string to;
  std::optional<std::string> from;
};

// Neither member is marked optional; from may be missing because its field is a std::optional.
constexpr auto record_fields(core::RecordTag<ProjectionPeriod>) {
  using P = ProjectionPeriod;
  return core::fields(core::member<&P::to, core::as_text>("to"),
                      core::member<&P::from, core::as_text>("from"));
}

// A dated table row: where it starts, and where it sits in the caller's list.
struct DatedRow {
  // The start date is all the core's search gets to see of the caller's row.
  std::string start_date;
  // Leads from the row that was found back to the caller's full JSON row in value_at.
  std::size_t position = 0;
};

}  // namespace

// Amount and currency are required and the options may be left out. The core does the formatting
// and decides whether the currency and locale are acceptable.
Result<Json> format_amount(const Json& args) {
  const core::Amount amount = TAVORO_TRY(read_amount_value(arg(args, 0)));
  const std::string currency = TAVORO_TRY(read_text(arg(args, 1)));
  const auto options = TAVORO_TRY(read_options<FormatOptions>(arg(args, 2)));
  std::string text =
      TAVORO_TRY(core::format_amount_text(amount, currency, options.locale, options.with_symbol));
  return text;
}

Result<Json> parse_amount(const Json& args) {
  const std::string text = TAVORO_TRY(read_text(arg(args, 0)));
  const std::string currency = TAVORO_TRY(read_text(arg(args, 1)));
  const auto options = TAVORO_TRY(read_options<ParseOptions>(arg(args, 2)));
  // Checked before the amount is parsed, so an unknown separator gives the check-fields error and
  // not a complaint about the amount text.
  const auto separator = core::parse_decimal_separator(options.decimal_separator);
  if (!separator) return std::unexpected(core::fields_error());
  const core::Amount amount = TAVORO_TRY(core::parse_amount_text(text, currency, *separator));
  return amount;
}

// Returns the amount unchanged; the work is in the reader, which turns a value that is not a whole
// minor amount into an error.
Result<Json> assert_minor(const Json& args) {
  const core::Amount amount = TAVORO_TRY(read_amount_value(arg(args, 0)));
  return amount;
}

// The rate is in basis points, so 8% is passed as 800. The core's result can be an error, which is
// passed on in place of a number.
Result<Json> apply_rate(const Json& args) {
  const core::Amount amount = TAVORO_TRY(read_amount_value(arg(args, 0)));
  const std::int64_t rate_bps = TAVORO_TRY(read_integer(arg(args, 1)));
  const core::Amount applied = TAVORO_TRY(core::apply_rate_bps(amount, rate_bps));
  return applied;
}

// Reads the same two arguments as apply_rate but uses the core's separate rule for tax already
// inside the amount, so the two must not be swapped.
Result<Json> inclusive_tax(const Json& args) {
  const core::Amount amount = TAVORO_TRY(read_amount_value(arg(args, 0)));
  const std::int64_t rate_bps = TAVORO_TRY(read_integer(arg(args, 1)));
  const core::Amount tax = TAVORO_TRY(core::inclusive_tax_bps(amount, rate_bps));
  return tax;
}

// The date is parsed before the day count is read, so with both wrong the date error is returned.
Result<Json> add_days(const Json& args) {
  const std::string date = TAVORO_TRY(read_date(arg(args, 0)));
  const std::int64_t days = TAVORO_TRY(read_integer(arg(args, 1)));
  std::string moved = TAVORO_TRY(core::add_days(date, days));
  return moved;
}

// Both dates are parsed here, from first and then to, before the core subtracts them.
Result<Json> days_between(const Json& args) {
  const std::string from = TAVORO_TRY(read_date(arg(args, 0)));
  const std::string to = TAVORO_TRY(read_date(arg(args, 1)));
  const std::int64_t days = TAVORO_TRY(core::days_between(from, to));
  return days;
}

// Passes the texts on unparsed, unlike days_between, so it is core::period_day_count that answers
// for badly written dates.
Result<Json> period_days(const Json& args) {
  const std::string from = TAVORO_TRY(read_text(arg(args, 0)));
  const std::string to = TAVORO_TRY(read_text(arg(args, 1)));
  const std::int64_t days = TAVORO_TRY(core::period_day_count(from, to));
  return days;
}

// The locale option is accepted for the callers' sake; periods do not depend on it.
Result<Json> period_for(const Json& args) {
  // The kind is settled before the date is read, so an unknown word is reported as such even when
  // the date is bad too.
  const std::string word = TAVORO_TRY(read_text(arg(args, 0)));
  const auto kind = core::parse_period_kind(word);
  if (!kind) return std::unexpected(core::invalid_input(core::kInvalidPeriodKind));
  const std::string date = TAVORO_TRY(read_text(arg(args, 1)));
  const auto options = TAVORO_TRY(read_options<PeriodOptions>(arg(args, 2)));
  // The fiscal year start is passed for every kind of period, and the core decides whether it
  // matters.
  const core::DateRange period =
      TAVORO_TRY(core::period_so_far(*kind, date, options.fiscal_year_start));
  return core::to_json(period);
}

// The start is optional, the date is not. The answer is the year's range in the same JSON form
// period_for gives.
Result<Json> fiscal_year_of(const Json& args) {
  const std::string date = TAVORO_TRY(read_text(arg(args, 0)));
  const std::string start = TAVORO_TRY(read_fiscal_year_start(arg(args, 1)));
  const core::DateRange year = TAVORO_TRY(core::fiscal_year_of(date, start));
  return core::to_json(year);
}

// Builds the date from the caller's year, month and day, so no time zone is applied here. Months
// count from 1, which means January is 1 and 0 is refused.
Result<Json> today_iso(const Json& args) {
  const std::int64_t year = TAVORO_TRY(read_integer(arg(args, 0)));
  const std::int64_t month = TAVORO_TRY(read_integer(arg(args, 1)));
  const std::int64_t day = TAVORO_TRY(read_integer(arg(args, 2)));
  // Tested on the 64-bit values, before the casts below. Cast first, a month of 4294967297 would
  // wrap to 1 and pass as January.
  const bool in_range = year >= core::kFirstDateYear && year <= core::kLastDateYear && month >= 1 &&
                        month <= 12 && day >= 1 && day <= 31;
  // Out-of-range input is replaced with zeros so the casts never narrow a value that does not fit;
  // such a day is refused just below.
  const core::CalendarDay calendar_day{static_cast<std::int32_t>(in_range ? year : 0),
                                       static_cast<std::uint32_t>(in_range ? month : 0),
                                       static_cast<std::uint32_t>(in_range ? day : 0)};
  // The range test lets 30 February through, since 30 is a possible day number; is_calendar_day is
  // what refuses it.
  if (!in_range || !core::is_calendar_day(calendar_day)) {
    return std::unexpected(core::invalid_input(kBadDate));
  }
  std::string today = TAVORO_TRY(core::date_from_days(core::days_from_civil(calendar_day)));
  return today;
}

// The interface's "today" of a book, by the engine's own rule: the book's zone,
// else its pack's zone, read at the host's instant.
Result<Json> books_today(const Json& args) {
  const std::string now = TAVORO_TRY(read_text(arg(args, 0)));
  const Json& zone_arg = arg(args, 1);
  const Json& pack_arg = arg(args, 2);
  std::string zone;
  // A null zone leaves the text empty, so null and an empty string both lead to the pack's zone.
  if (!zone_arg.is_null()) zone = TAVORO_TRY(read_text(zone_arg));
  if (zone.empty()) {
    std::string pack;
    // With no pack either, the empty name is still passed to core::pack_time_zone, which then
    // decides the zone.
    if (!pack_arg.is_null()) pack = TAVORO_TRY(read_text(pack_arg));
    zone = core::pack_time_zone(pack);
  }
  std::string today = TAVORO_TRY(core::books_today(now, zone));
  return today;
}

// Answers false for a number, null or other value that is not a string, where the date handlers
// would return an error. The type test must stay first, because get_ref throws when the value
// holds another type.
Result<Json> is_iso_date(const Json& args) {
  const Json& value = arg(args, 0);
  return value.is_string() && core::parse_iso_date(value.get_ref<const std::string&>()).has_value();
}

// Picks the row of a dated table that applies on the date and returns it whole, with members this
// code knows nothing about. The search runs on a small copy of start dates and positions.
Result<Json> value_at(const Json& args) {
  const Json* rows = TAVORO_TRY(read_list(arg(args, 0)));
  const std::string date = TAVORO_TRY(read_text(arg(args, 1)));
  // Comes before the reserve and the loop, so a list over the limit costs no memory or reading.
  TAVORO_TRY(core::check_input_size(rows->size(), core::kMaxDatedRows));
  std::vector<DatedRow> dated;
  dated.reserve(rows->size());
  for (std::size_t i = 0; i < rows->size(); ++i) {
    // A startDate that is not text fails the whole call, even if another row would have been the
    // answer.
    std::string start_date = TAVORO_TRY(read_text(member((*rows)[i], "startDate")));
    dated.push_back({std::move(start_date), i});
  }
  const DatedRow found = TAVORO_TRY(core::row_in_effect(dated, date));
  // Indexes by the stored position, which stays right in whatever order the search looks at the
  // rows.
  return (*rows)[found.position];
}

// Projects an amount over a period to a full year. The period may be a wider record, as unknown
// members are ignored.
Result<Json> project_to_year(const Json& args) {
  const core::Amount amount = TAVORO_TRY(read_amount_value(arg(args, 0)));
  const auto period =
      TAVORO_TRY(core::read_record<ProjectionPeriod>(arg(args, 1), core::UnknownMembers::Ignored));
  // The end, the start and the alternative start are parsed in this order, so the first bad one
  // gives the error.
  const std::string end = TAVORO_TRY(core::parse_iso_date(period.to));
  std::optional<std::string> start;
  if (period.from) start = TAVORO_TRY(core::parse_iso_date(*period.from));
  const auto alt_start = TAVORO_TRY(read_optional_date(arg(args, 2)));
  const core::Annualised projected =
      TAVORO_TRY(core::annualise_amount(amount, end, start, alt_start));
  // Besides the amount, the caller learns whether it was annualised and whether the alternative
  // start was used, and can say so beside the figure.
  return Json{{"amount", projected.amount},
              {"annualised", projected.annualised},
              {"fromAltStart", projected.from_alt_start}};
}

// The rated VAT classes the pack offers on the day, each with its rate, so a form
// offers the classes and rates of the core's tables and no others.
Result<Json> vat_rate_choices(const Json& args) {
  // Read as plain text; whether the pack is known is left to the core's table.
  const std::string pack = TAVORO_TRY(read_text(arg(args, 0)));
  const std::string date = TAVORO_TRY(read_date(arg(args, 1)));
  const std::vector<core::VatRateChoice> choices = TAVORO_TRY(core::vat_rate_choices(pack, date));
  // Starts as an explicit array so that no choices are answered as an empty list; a default Json
  // would be null.
  Json list = Json::array();
  for (const core::VatRateChoice& choice : choices) {
    list.push_back(
        {{"class", core::tax_class_word(choice.tax_class)}, {"rateBps", choice.rate_bps}});
  }
  return list;
}

// The class may be null, the rate may not. An answer of null is a valid result, meaning no band
// fits, and differs from an error.
Result<Json> etims_tax_band(const Json& args) {
  const std::optional<std::string> word = TAVORO_TRY(read_optional_text(arg(args, 0)));
  const std::int64_t rate_bps = TAVORO_TRY(read_integer(arg(args, 1)));
  std::optional<core::TaxClass> tax_class;
  if (word) {
    tax_class = core::parse_tax_class(*word);
    // An unknown word is refused here; passing it on as no class could yield a band for a class
    // the caller misspelt.
    if (!tax_class) return std::unexpected(core::fields_error());
  }
  const std::optional<std::string_view> band = core::etims_band_of(tax_class, rate_bps);
  // The band is a view, so it is copied into a string that the JSON value can own.
  return band ? Json(std::string(*band)) : Json(nullptr);
}

}  // namespace tavoro::wasm::core_calls
