// The Kenyan pack's payroll and HR rules in the core module: one month's
// statutory deductions from the set in effect on the pay date, and the HR pack
// as one record, so a screen previews a payslip or reads a leave rule without
// writing either again.
#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "pack-ke/hr_pack.hpp"
#include "pack-ke/payroll_statutory.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"

namespace tavoro::wasm::core_calls {
namespace {

// One monthly pay as a screen holds it. The taxable and NSSF gross default to
// the gross, as they are for a pay without benefits or exempt allowances.
struct StatutoryPay {
  core::Amount gross = 0;
  std::optional<core::Amount> insurance_premiums;
  std::optional<core::Amount> pension;
  std::optional<core::Amount> taxable_gross;
  std::optional<core::Amount> nssf_gross;
  std::optional<bool> resident;
  std::optional<core::Amount> disability_exempt;
};

constexpr auto record_fields(core::RecordTag<StatutoryPay>) {
  using P = StatutoryPay;
  return core::fields(core::member<&P::gross, read_amount_value>("gross"),
                      core::member<&P::insurance_premiums, read_amount_value>("insurancePremiums"),
                      core::member<&P::pension, read_amount_value>("pension"),
                      core::member<&P::taxable_gross, read_amount_value>("taxableGross"),
                      core::member<&P::nssf_gross, read_amount_value>("nssfGross"),
                      core::member<&P::resident, core::as_bool>("resident"),
                      core::member<&P::disability_exempt, read_amount_value>("disabilityExempt"));
}

}  // namespace

Result<Json> ke_statutory_deductions(const Json& args) {
  const StatutoryPay pay = TAVORO_TRY(core::read_record<StatutoryPay>(arg(args, 0)));
  const std::string pay_date = TAVORO_TRY(read_text(arg(args, 1)));
  const pack_ke::KePayrollRates rates = TAVORO_TRY(pack_ke::ke_payroll_rates_on(pay_date));
  const pack_ke::KeStatutoryInput input{
      .gross = pay.gross, .insurance_premiums = pay.insurance_premiums, .pension = pay.pension};
  const pack_ke::KePayrollResult result = TAVORO_TRY(pack_ke::ke_statutory_deductions(
      input, rates, pay.taxable_gross.value_or(pay.gross), pay.nssf_gross.value_or(pay.gross),
      pay.resident.value_or(true) ? pack_ke::KeResidency::Resident
                                  : pack_ke::KeResidency::NonResident,
      pay.disability_exempt.value_or(0)));
  Json warnings = Json::array();
  if (!rates.verified) warnings.push_back(pack_ke::kUnverifiedPayrollRatesWarning);
  return Json{{"result", pack_ke::serialize_ke_payroll_result(result)},
              {"warnings", std::move(warnings)}};
}

Result<Json> ke_hr_pack(const Json&) {
  return pack_ke::serialize_hr_pack(pack_ke::ke_hr_pack());
}

}  // namespace tavoro::wasm::core_calls
