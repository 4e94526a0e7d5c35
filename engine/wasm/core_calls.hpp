// The computations the core module offers the screens, one handler per function
// name: money and dates, books and reports. Each reads its positional arguments
// and answers a JSON value or an engine error.
#pragma once

#include <span>

#include "core/error.hpp"
#include "core/json.hpp"
#include "wasm/module_request.hpp"

namespace tavoro::wasm::core_calls {

using core::Json;
using core::Result;

// Money and dates.
Result<Json> format_amount(const Json& args);
Result<Json> parse_amount(const Json& args);
Result<Json> assert_minor(const Json& args);
Result<Json> apply_rate(const Json& args);
Result<Json> inclusive_tax(const Json& args);
Result<Json> add_days(const Json& args);
Result<Json> days_between(const Json& args);
Result<Json> period_days(const Json& args);
Result<Json> period_for(const Json& args);
Result<Json> fiscal_year_of(const Json& args);
Result<Json> today_iso(const Json& args);
Result<Json> books_today(const Json& args);
Result<Json> is_iso_date(const Json& args);
Result<Json> value_at(const Json& args);
Result<Json> project_to_year(const Json& args);

// Books and reports.
Result<Json> natural_balance(const Json& args);
Result<Json> balances_by_account(const Json& args);
Result<Json> trial_balance_from_balances(const Json& args);
Result<Json> profit_and_loss_from_balances(const Json& args);
Result<Json> balance_sheet_from_balances(const Json& args);
Result<Json> categorize(const Json& args);
Result<Json> rule_key_from(const Json& args);
Result<Json> to_csv(const Json& args);

// Tax.
Result<Json> vat_rate_choices(const Json& args);
// A sale line's KRA tax band from its VAT class (or null) and rate; null when none.
Result<Json> etims_tax_band(const Json& args);
Result<Json> tax_workings(const Json& args);
Result<Json> tax_working(const Json& args);

// Sales documents.
Result<Json> sale_totals(const Json& args);

// The Kenyan pack's payroll and HR rules.
Result<Json> ke_statutory_deductions(const Json& args);
Result<Json> ke_hr_pack(const Json& args);

// The Kenyan pack's iTax files and purchase evidence.
Result<Json> itax_vat_sales(const Json& args);
Result<Json> itax_vat_purchases(const Json& args);
Result<Json> etims_purchases_list(const Json& args);
Result<Json> tax_worksheet(const Json& args);
Result<Json> purchase_evidence_check(const Json& args);
Result<Json> bii_status(const Json& args);
Result<Json> disallowed_tax_estimate(const Json& args);
Result<Json> supplier_ask_message(const Json& args);
Result<Json> seller_reminder_message(const Json& args);

// Backups: what needs neither secret.
Result<Json> generate_recovery_key(const Json& args);
Result<Json> is_recovery_key_form(const Json& args);
Result<Json> read_backup_meta(const Json& args);

}  // namespace tavoro::wasm::core_calls

namespace tavoro::wasm {

// Every function of the core module, by the name the page calls it.
std::span<const ModuleFunction> core_functions();

}  // namespace tavoro::wasm
