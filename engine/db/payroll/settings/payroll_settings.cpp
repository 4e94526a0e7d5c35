/*
 * Moves payroll settings between JSON, stored text and the typed record, and keeps the book's copy
 * under one meta key. Text from the book and text from a run's row take the same path: parse, then
 * read the record by its field list. Saving works inwards, from the shape of the argument to
 * ranges and role words, and then to the accounts, which are looked up inside the write. Failures
 * are sorted by source: a stored document that does not read is reported as a bad database, and a
 * caller's argument as bad input.
 */
#include "db/payroll/settings/payroll_settings.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/account_role.hpp"
#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/payroll/payroll_reading.hpp"

namespace tavoro::db {

// The reader takes its member names and converters from this list, while payroll_settings_to_json
// writes the same six by hand. Change both together: a document with a member missing or unknown
// is refused, so saved settings would no longer load.
constexpr auto record_fields(core::RecordTag<PayrollSettings>) {
  using R = PayrollSettings;
  return core::list_fields(
      core::member<&R::approval_required, core::as_bool>("approvalRequired"),
      core::member<&R::mappings, payroll_detail::as_text_map>("mappings"),
      core::member<&R::weekly_periods, core::as_int<std::uint32_t>>("weeklyPeriods"),
      core::member<&R::daily_periods, core::as_int<std::uint32_t>>("dailyPeriods"),
      core::member<&R::short_run_basis, as_short_run_basis>("shortRunBasis"),
      core::member<&R::post_on, as_post_on>("postOn"));
}

core::Result<PayrollSettings> payroll_settings_from_json(const core::Json& value) {
  return payroll_detail::read_payroll_record<PayrollSettings>(value, "PayrollSettings");
}

core::Result<PayrollSettings> read_payroll_settings_text(std::string_view text) {
  const core::Json value = TAVORO_TRY(payroll_detail::parse_stored_json(text));
  return payroll_settings_from_json(value);
}

core::Json payroll_settings_to_json(const PayrollSettings& settings) {
  core::Json mappings = core::Json::object();
  for (const auto& [role, account] : settings.mappings) mappings[role] = account;
  core::Json out = core::Json::object();
  out["approvalRequired"] = settings.approval_required;
  out["mappings"] = std::move(mappings);
  out["weeklyPeriods"] = settings.weekly_periods;
  out["dailyPeriods"] = settings.daily_periods;
  // The enum's number is the index into the word table, here and for postOn, so the words must
  // stay in the order of the enumerators.
  out["shortRunBasis"] = kShortRunBasisWords[static_cast<std::size_t>(settings.short_run_basis)];
  out["postOn"] = kPostOnWords[static_cast<std::size_t>(settings.post_on)];
  return out;
}

core::Result<PayrollSettings> load_payroll_settings(BooksContext& books) {
  const std::optional<std::string> stored = TAVORO_TRY(get_meta_value(books, kPayrollSettingsKey));
  if (!stored) return PayrollSettings{};
  auto read = read_payroll_settings_text(*stored);
  // The reader's own error speaks of invalid input, which would blame the caller for a damaged
  // book, so it is replaced.
  if (!read) return std::unexpected(core::invalid_database());
  return std::move(*read);
}

core::Result<PayrollSettings> run_settings_from_row(const RowMap& row) {
  const std::string_view text = TAVORO_TRY(row_str(row, "settings_json"));
  auto read = read_payroll_settings_text(text);
  if (!read) return std::unexpected(core::invalid_database());
  return std::move(*read);
}

core::Result<PayrollSettings> save_payroll_settings(BooksContext& books,
                                                    const core::Json& argument) {
  TAVORO_TRY(core::check_command_input(argument));
  auto read = payroll_settings_from_json(argument);
  // Whichever member failed, the caller gets the one general message about fields.
  if (!read) return std::unexpected(core::fields_error());
  const PayrollSettings settings = std::move(*read);
  const auto periods_ok = [](std::uint32_t periods) {
    return periods >= 1 && periods <= kMaxPeriodsPerYear;
  };
  // Periods of 1 and 366 pass, 0 and 367 do not. The count of mappings is tested here too, before
  // any role is parsed, so 33 mappings get the message about periods whatever their roles are.
  if (!periods_ok(settings.weekly_periods) || !periods_ok(settings.daily_periods) ||
      settings.mappings.size() > kMaxSettingsMappings) {
    return std::unexpected(core::invalid_input("Choose 1–366 periods per year"));
  }
  for (const auto& [role, account] : settings.mappings) {
    if (!core::parse_account_role(role)) {
      return std::unexpected(core::invalid_input("Choose an account role"));
    }
  }
  // The text is made before the write begins, so a failure here leaves the stored settings
  // untouched.
  const std::string text = TAVORO_TRY(compact_json_text(payroll_settings_to_json(settings)));
  // The accounts are checked inside the write that stores the settings, so an
  // account archived meanwhile cannot be mapped.
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The first account that is missing or archived returns from the lambda before set_meta_value
    // is reached.
    for (const auto& [role, account] : settings.mappings) {
      TAVORO_TRY(get_active_account(ctx, account));
    }
    return set_meta_value(ctx, kPayrollSettingsKey, text);
  }));
  return settings;
}

}  // namespace tavoro::db
