// Reading company set-up's argument and the checks that come before the book.
#include "db/books/setup/setup_input.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/base/arg_record.hpp"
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
// A leap year, so that a year starting on 29 February reads as a real day.
inline constexpr std::string_view kYearStartProbeYear = "2024-";
inline constexpr std::array<std::string_view, 3> kSetupCurrencies = {"KES", "ZAR", "NGN"};

bool valid_currency_and_year(const SetupInput& input) {
  const bool known_currency =
      std::ranges::find(kSetupCurrencies, input.currency) != kSetupCurrencies.end();
  const std::string year_start = std::string(kYearStartProbeYear) + input.fiscal_year_start;
  return known_currency && core::parse_iso_date(year_start).has_value();
}

}  // namespace

constexpr auto record_fields(RecordTag<AccountTemplate>) {
  using R = AccountTemplate;
  return fields(member<&R::code, as_text>("code"), member<&R::name, as_text>("name"),
                member<&R::type, as_account_type>("type"),
                member<&R::role, as_account_role>("role"), member<&R::tax_tag, as_text>("taxTag"),
                member<&R::parent, as_text>("parent"));
}

constexpr auto record_fields(RecordTag<SetupInput>) {
  using R = SetupInput;
  return fields(member<&R::name, as_text>("name"), member<&R::pack_id, as_text>("packId"),
                member<&R::pack_version, as_text>("packVersion"),
                member<&R::currency, as_text>("currency"),
                member<&R::fiscal_year_start, as_text>("fiscalYearStart"),
                member<&R::start_date, as_date>("startDate"),
                member<&R::accounts, as_list<as_nested_record<AccountTemplate>>>("accounts"),
                member<&R::rules, as_list<read_category_rule>>("rules"));
}

core::Result<SetupInput> read_setup_input(const core::Json& argument) {
  if (!argument.is_object() || !argument.contains("startDate")) {
    return std::unexpected(core::invalid_input(kChooseStartDate));
  }
  SetupInput input = TAVORO_TRY(read_checked_record<SetupInput>(argument));
  TAVORO_TRY(check_required_text(input.name, kMaxBusinessNameBytes, kSetupNeedsBusinessName));
  TAVORO_TRY(check_text_limit(input.pack_id, kMaxPackIdBytes));
  TAVORO_TRY(check_text_limit(input.pack_version, kMaxPackVersionBytes));
  if (!valid_currency_and_year(input)) {
    return std::unexpected(core::invalid_input(kChooseCurrencyAndYear));
  }
  if (input.accounts.size() > kMaxSetupAccounts || input.rules.size() > kMaxSetupRules) {
    return std::unexpected(core::invalid_input(kTooManyAccountsOrRules));
  }
  TAVORO_TRY(check_rules_for_matching(input.rules));
  input.name = std::string(trim_white_space(input.name));
  return input;
}

}  // namespace tavoro::db
