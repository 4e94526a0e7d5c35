/*
 * Converts a payroll line's editable input, and the HR snapshot that wraps such an input, to and
 * from JSON, and works out the basic pay from it. Reading is driven by the record_fields tables,
 * which pair each JSON key with a member and its reader. Writing is spelled out by hand, so a key
 * has to change in both places to survive a round trip.
 */
#include "db/payroll/lines/line_input.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_reading.hpp"

namespace tavoro::db {

inline constexpr auto as_payroll_figure = core::as_word<PayrollFigure, kPayrollFigureWords>;
inline constexpr auto as_payroll_items = &payroll_items_from_json;

constexpr auto record_fields(core::RecordTag<PayrollOverride>) {
  using R = PayrollOverride;
  return core::fields(core::member<&R::figure, as_payroll_figure>("figure"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::reason, core::as_text>("reason"));
}

constexpr auto record_fields(core::RecordTag<PayrollLineInput>) {
  using R = PayrollLineInput;
  return core::list_fields(
      core::member<&R::basic_pay, core::as_amount>("basicPay"),
      core::member<&R::basic_units_milli, core::as_int<std::uint32_t>>("basicUnitsMilli"),
      core::member<&R::items, as_payroll_items>("items"),
      core::member<&R::overrides, core::as_list<core::as_record<PayrollOverride>>>("overrides"),
      core::member<&R::hr_note, core::as_text>("hrNote"));
}

// The generated part is read by line_input_from_json, so a snapshot's input follows the same rules
// as the line's own.
constexpr auto record_fields(core::RecordTag<HrPayrollSnapshot>) {
  using R = HrPayrollSnapshot;
  return core::fields(core::member<&R::fingerprint, core::as_text>("fingerprint"),
                      core::member<&R::generated, &line_input_from_json>("generated"));
}

core::Result<PayrollLineInput> line_input_from_json(const core::Json& value) {
  return payroll_detail::read_payroll_record<PayrollLineInput>(value, "PayrollLineInput");
}

core::Result<PayrollLineInput> read_line_input_text(std::string_view text) {
  const core::Json value = TAVORO_TRY(payroll_detail::parse_stored_json(text));
  return line_input_from_json(value);
}

core::Json line_input_to_json(const PayrollLineInput& input) {
  core::Json items = core::Json::array();
  for (const PayrollItem& item : input.items) items.push_back(payroll_item_to_json(item));
  core::Json overrides = core::Json::array();
  for (const PayrollOverride& one : input.overrides) {
    core::Json out = core::Json::object();
    // The enum value is the index into the word table, so the table must keep the enum's order;
    // reading uses the same table.
    out["figure"] = kPayrollFigureWords[static_cast<std::size_t>(one.figure)];
    out["amount"] = one.amount;
    out["reason"] = one.reason;
    overrides.push_back(std::move(out));
  }
  core::Json out = core::Json::object();
  out["basicPay"] = input.basic_pay;
  // An absent unit count is written as null and not as a number, which keeps "not given" apart
  // from zero units.
  out["basicUnitsMilli"] =
      input.basic_units_milli ? core::Json(*input.basic_units_milli) : core::Json(nullptr);
  out["items"] = std::move(items);
  out["overrides"] = std::move(overrides);
  out["hrNote"] = input.hr_note ? core::Json(*input.hr_note) : core::Json(nullptr);
  return out;
}

core::Result<HrPayrollSnapshot> hr_snapshot_from_json(const core::Json& value) {
  return payroll_detail::read_payroll_record<HrPayrollSnapshot>(value, "HrPayrollSnapshot");
}

core::Json hr_snapshot_to_json(const HrPayrollSnapshot& snapshot) {
  core::Json out = core::Json::object();
  out["fingerprint"] = snapshot.fingerprint;
  out["generated"] = line_input_to_json(snapshot.generated);
  return out;
}

core::Result<core::Amount> line_basic_amount(const PayrollLineInput& input) {
  if (input.basic_pay < 0) {
    return std::unexpected(core::invalid_input("Enter a non-negative amount"));
  }
  // Units are in thousandths: 1500 stands for one and a half days or periods, and a missing count
  // is taken as 1000, one whole unit. Zero is accepted for both pay and units; a count above the
  // limit is refused before any rounding.
  const std::uint32_t units = input.basic_units_milli.value_or(1000);
  if (units > kMaxBasicUnitsMilli) {
    return std::unexpected(core::invalid_input("Enter at most 1,000 days or periods"));
  }
  return payroll_round_units(input.basic_pay, units);
}

bool is_hr_generated_item(std::string_view definition_id) {
  // These ids are matched whole, the ones below by prefix: "overtime:" followed by anything
  // matches, a bare "overtime" does not, and "unpaid_leave" would not be caught by "leave:".
  if (definition_id == "unpaid_leave" || definition_id == "sick_half_pay" ||
      definition_id == "absence") {
    return true;
  }
  for (const std::string_view prefix : {"overtime:", "arrears:", "leave:", "hr_adjustment:"}) {
    if (definition_id.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace tavoro::db
