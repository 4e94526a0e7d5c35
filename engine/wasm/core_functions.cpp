// The core module's function table.
#include "wasm/core_calls.hpp"

namespace tavoro::wasm {

// Gives run_module_request the table in which it looks up a handler by the name the page sends. A
// handler declared in core_calls.hpp can be called from the page once it has a row here. The span
// views an array with static storage, so callers may keep it after the call returns.
std::span<const ModuleFunction> core_functions() {
  using namespace core_calls;
  // The left side is the name callers send and the right side the C++ handler, so renaming a
  // handler leaves the page untouched, while changing a string breaks its callers. Being
  // constexpr, the table is built at compile time and needs no set-up before the first request.
  static constexpr ModuleFunction functions[] = {
      {"formatAmount", format_amount},
      {"parseAmount", parse_amount},
      {"assertMinor", assert_minor},
      {"applyRate", apply_rate},
      {"inclusiveTax", inclusive_tax},
      {"addDays", add_days},
      {"daysBetween", days_between},
      {"periodDays", period_days},
      {"periodFor", period_for},
      {"fiscalYearOf", fiscal_year_of},
      {"todayIso", today_iso},
      {"booksToday", books_today},
      {"isIsoDate", is_iso_date},
      {"valueAt", value_at},
      {"projectToYear", project_to_year},
      {"naturalBalance", natural_balance},
      {"balancesByAccount", balances_by_account},
      {"trialBalanceFromBalances", trial_balance_from_balances},
      {"profitAndLossFromBalances", profit_and_loss_from_balances},
      {"balanceSheetFromBalances", balance_sheet_from_balances},
      {"categorize", categorize},
      {"ruleKeyFrom", rule_key_from},
      {"toCsv", to_csv},
      {"vatRateChoices", vat_rate_choices},
      {"etimsTaxBand", etims_tax_band},
      {"saleTotals", sale_totals},
      {"itaxVatSales", itax_vat_sales},
      {"itaxVatPurchases", itax_vat_purchases},
      {"etimsPurchasesList", etims_purchases_list},
      {"taxWorksheet", tax_worksheet},
      {"purchaseEvidenceCheck", purchase_evidence_check},
      {"biiStatus", bii_status},
      {"disallowedTaxEstimate", disallowed_tax_estimate},
      {"supplierAskMessage", supplier_ask_message},
      {"sellerReminderMessage", seller_reminder_message},
      {"taxWorkings", tax_workings},
      {"taxWorking", tax_working},
      {"keStatutoryDeductions", ke_statutory_deductions},
      {"keHrPack", ke_hr_pack},
      {"generateRecoveryKey", generate_recovery_key},
      {"isRecoveryKeyForm", is_recovery_key_form},
      {"readBackupMeta", read_backup_meta},
  };
  // The span takes its length from the array, so a new row needs no count changed elsewhere.
  return functions;
}

}  // namespace tavoro::wasm
