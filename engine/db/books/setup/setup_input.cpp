// Reading company set-up's argument and the checks that come before the book.
#include "db/books/setup/setup_input.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/books/chart/account_words.hpp"
#include "db/books/rules/nested_record.hpp"

namespace tavoro::db {
namespace {

inline constexpr std::string_view kChooseStartDate = "Choose the date your books start";
inline constexpr std::string_view kSetupNeedsBusinessName = "Enter the business name";
inline constexpr std::string_view kChooseCurrencyAndYear =
    "Choose a valid currency and financial year start";
inline constexpr std::string_view kTooManyAccountsOrRules = "Too many accounts or rules";
inline constexpr std::size_t kMaxBusinessNameBytes = 256;
inline constexpr std::size_t kMaxPackIdBytes = 32;
inline constexpr std::size_t kMaxPackVersionBytes = 64;
// A year without 29 February: a year starting on that day would have no start
// in three years of four, and the period presets would fail in them.
inline constexpr std::string_view kYearStartProbeYear = "2023-";
inline constexpr std::array<std::string_view, 3> kSetupCurrencies = {"KES", "ZAR", "NGN"};

// The year start has no year of its own, so it is put after the probe year and parsed as a full
// date. "02-28" becomes "2023-02-28" and passes; "02-29" and "13-01" give dates that do not exist.
// Currencies must match exactly, so "kes" is refused.
bool valid_currency_and_year(const SetupInput& input) {
  const bool known_currency =
      std::ranges::find(kSetupCurrencies, input.currency) != kSetupCurrencies.end();
  const std::string year_start = std::string(kYearStartProbeYear) + input.fiscal_year_start;
  return known_currency && core::parse_iso_date(year_start).has_value();
}

}  // namespace

// Ties each JSON key to its member and to the reader that checks it. The type must be one of the
// known words: "asset" is read, while "cash", which is a role, is refused as a type.
constexpr auto record_fields(core::RecordTag<AccountTemplate>) {
  using R = AccountTemplate;
  return core::fields(core::member<&R::code, core::as_text>("code"),
                      core::member<&R::name, core::as_text>("name"),
                      core::member<&R::type, as_account_type>("type"),
                      core::member<&R::role, as_account_role>("role"),
                      core::member<&R::tax_tag, core::as_text>("taxTag"),
                      core::member<&R::parent, core::as_text>("parent"));
}

// The start date is checked as a real date while it is read. The year start is taken as plain
// text, because it lacks a year, and is left to valid_currency_and_year.
constexpr auto record_fields(core::RecordTag<SetupInput>) {
  using R = SetupInput;
  return core::fields(
      core::member<&R::name, core::as_text>("name"),
      core::member<&R::pack_id, core::as_text>("packId"),
      core::member<&R::pack_version, core::as_text>("packVersion"),
      core::member<&R::currency, core::as_text>("currency"),
      core::member<&R::fiscal_year_start, core::as_text>("fiscalYearStart"),
      core::member<&R::start_date, core::as_date>("startDate"),
      core::member<&R::accounts, core::as_list<as_nested_record<AccountTemplate>>>("accounts"),
      core::member<&R::rules, core::as_list<read_category_rule>>("rules"));
}

core::Result<SetupInput> read_setup_input(const core::Json& argument) {
  // A missing start date gets its own message before the general field check. A startDate that is
  // present but null passes this test and is refused by the record reader below.
  if (!argument.is_object() || !argument.contains("startDate")) {
    return std::unexpected(core::invalid_input(kChooseStartDate));
  }
  // Members outside the list above are refused at this level, so an input with an extra "country"
  // fails here.
  SetupInput input = TAVORO_TRY(core::read_checked_record<SetupInput>(argument));
  TAVORO_TRY(check_required_text(input.name, kMaxBusinessNameBytes, kSetupNeedsBusinessName));
  TAVORO_TRY(check_text_limit(input.pack_id, kMaxPackIdBytes));
  TAVORO_TRY(check_text_limit(input.pack_version, kMaxPackVersionBytes));
  if (!valid_currency_and_year(input)) {
    return std::unexpected(core::invalid_input(kChooseCurrencyAndYear));
  }
  // Lists of exactly the maximum length are accepted; one more item in either is refused.
  if (input.accounts.size() > kMaxSetupAccounts || input.rules.size() > kMaxSetupRules) {
    return std::unexpected(core::invalid_input(kTooManyAccountsOrRules));
  }
  // Comes after the count check, so an oversized list of rules is turned away before its rules are
  // examined.
  TAVORO_TRY(check_rules_for_matching(input.rules));
  // Trimming comes after the length check, so the limit applies to the name as sent, outer spaces
  // included. The trimmed view points into the name itself, so it is copied to a new string before
  // the name is overwritten.
  input.name = std::string(trim_white_space(input.name));
  return input;
}

}  // namespace tavoro::db
