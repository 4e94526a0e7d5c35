/*
 * Moves payroll lines between their stored JSON text and PayrollLine, prepares a redacted form for
 * replies, and totals pay items over stored lines. The record_fields tables describe the line and
 * the Kenyan result with its nested groups for reading, while serialize_payroll_line and the
 * pack's own serializer do the writing. The totals build on the reader: a query picks the lines,
 * add_line_items reads each one and hands the matching items, signed, to a callback that adds them
 * up.
 */
#include "db/payroll/lines/payroll_line.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/record_text.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {
namespace {

// Computed records stored with a line skip the keys they do not know, so a
// line written with extra figures still reads.
template <class Record>
core::Result<Record> as_lenient_record(const core::Json& value) {
  auto read = core::read_record_detail<Record>(value, core::UnknownMembers::Ignored);
  // Which field failed is dropped here; the caller sees one general fields error.
  if (!read) return std::unexpected(core::fields_error());
  return std::move(*read);
}

}  // namespace
}  // namespace tavoro::db

namespace tavoro::pack_ke {

// The table sits in pack_ke because argument-dependent lookup on RecordTag<KePayeBand> searches
// the namespace of the band type; the same goes for the other result tables below.
constexpr auto record_fields(core::RecordTag<KePayeBand>) {
  using R = KePayeBand;
  return core::fields(core::member<&R::from, core::as_amount>("from"),
                      core::member<&R::up_to, core::as_amount>("upTo"),
                      core::member<&R::rate_bps, core::as_int<std::uint32_t>>("rateBps"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::tax, core::as_amount>("tax"));
}

constexpr auto record_fields(core::RecordTag<KePayrollResultNssf>) {
  using R = KePayrollResultNssf;
  return core::fields(core::member<&R::tier_i, core::as_amount>("tierI"),
                      core::member<&R::tier_ii, core::as_amount>("tierII"),
                      core::member<&R::employee, core::as_amount>("employee"),
                      core::member<&R::employer, core::as_amount>("employer"));
}

constexpr auto record_fields(core::RecordTag<KePayrollResultAhl>) {
  using R = KePayrollResultAhl;
  return core::fields(core::member<&R::employee, core::as_amount>("employee"),
                      core::member<&R::employer, core::as_amount>("employer"));
}

constexpr auto record_fields(core::RecordTag<KePayrollResultPension>) {
  using R = KePayrollResultPension;
  return core::fields(core::member<&R::paid, core::as_amount>("paid"),
                      core::member<&R::deductible, core::as_amount>("deductible"));
}

constexpr auto record_fields(core::RecordTag<KePayrollResultEmployer>) {
  using R = KePayrollResultEmployer;
  return core::fields(core::member<&R::nssf, core::as_amount>("nssf"),
                      core::member<&R::ahl, core::as_amount>("ahl"),
                      core::member<&R::nita, core::as_amount>("nita"),
                      core::member<&R::total, core::as_amount>("total"));
}

constexpr auto record_fields(core::RecordTag<KePayrollResult>) {
  using R = KePayrollResult;
  using db::as_lenient_record;
  // Nested groups go through as_lenient_record as well, so an unknown key inside nssf or a band is
  // skipped just like one at the top level.
  return core::fields(
      core::member<&R::gross, core::as_amount>("gross"),
      core::member<&R::nssf, as_lenient_record<KePayrollResultNssf>>("nssf"),
      core::member<&R::shif, core::as_amount>("shif"),
      core::member<&R::ahl, as_lenient_record<KePayrollResultAhl>>("ahl"),
      core::member<&R::pension, as_lenient_record<KePayrollResultPension>>("pension"),
      core::member<&R::taxable_pay, core::as_amount>("taxablePay"),
      core::member<&R::bands, core::as_list<as_lenient_record<KePayeBand>>>("bands"),
      core::member<&R::tax_before_relief, core::as_amount>("taxBeforeRelief"),
      core::member<&R::personal_relief, core::as_amount>("personalRelief"),
      core::member<&R::insurance_relief, core::as_amount>("insuranceRelief"),
      core::member<&R::paye, core::as_amount>("paye"),
      core::member<&R::total_deductions, core::as_amount>("totalDeductions"),
      core::member<&R::net_pay, core::as_amount>("netPay"),
      core::member<&R::employer, as_lenient_record<KePayrollResultEmployer>>("employer"),
      core::member<&R::employer_cost, core::as_amount>("employerCost"));
}

}  // namespace tavoro::pack_ke

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<PayrollLine>) {
  using R = PayrollLine;
  using core::member;
  // The input and the results bring their own readers, so how they treat unknown keys is settled
  // there and not by the setting used for the line. Adding a required key here makes lines stored
  // without it unreadable.
  return core::fields(
      member<&R::id, core::as_identifier>("id"), member<&R::run_id, core::as_identifier>("runId"),
      member<&R::employee, &employee_record_from_json>("employee"),
      member<&R::input, &line_input_from_json>("input"),
      member<&R::basic_amount, core::as_amount>("basicAmount"),
      member<&R::taxable_earnings, core::as_amount>("taxableEarnings"),
      member<&R::pensionable_earnings, core::as_amount>("pensionableEarnings"),
      member<&R::owner_occupied_interest, core::as_amount>("ownerOccupiedInterest"),
      member<&R::item_amounts, core::as_list<core::as_amount>>("itemAmounts"),
      member<&R::prior_line_ids, core::as_list<core::as_identifier>>("priorLineIds"),
      member<&R::calculated, &ke_result_from_json>("calculated"),
      member<&R::result, &ke_result_from_json>("result"),
      member<&R::voluntary_deductions, core::as_amount>("voluntaryDeductions"),
      member<&R::rates_effective_from, core::as_date>("ratesEffectiveFrom"),
      member<&R::warnings, core::as_text_list>("warnings"),
      member<&R::hr_snapshot, &hr_snapshot_from_json>("hrSnapshot"));
}

core::Result<KePayrollResult> ke_result_from_json(const core::Json& value) {
  return as_lenient_record<KePayrollResult>(value);
}

core::Json ke_result_to_json(const KePayrollResult& result) {
  // Writing is left to the pack while reading uses the tables above, so a renamed figure has to
  // change on both sides.
  return pack_ke::serialize_ke_payroll_result(result);
}

core::Result<PayrollLine> deserialize_payroll_line(std::string_view text) {
  // Read straight from the text; only a line that does not read so is parsed
  // into its value, which then decides.
  if (std::optional<PayrollLine> direct =
          core::read_record_text<PayrollLine>(text, {}, core::UnknownMembers::Ignored)) {
    return std::move(*direct);
  }
  // Failures from here on are replaced by a storage error, not passed on, so callers see the same
  // error whether the text is not JSON or has a wrong field.
  auto value = payroll_detail::parse_stored_json(text);
  if (!value) return std::unexpected(core::storage_error());
  auto line = core::read_record_detail<PayrollLine>(*value, core::UnknownMembers::Ignored);
  if (!line) return std::unexpected(core::storage_error());
  return std::move(*line);
}

core::Json serialize_payroll_line(const PayrollLine& line) {
  // A required member left out here would be stored without its key, and the line could then not
  // be read back.
  core::Json out = core::Json::object();
  out["id"] = line.id;
  out["runId"] = line.run_id;
  out["employee"] = employee_to_json(line.employee);
  out["input"] = line_input_to_json(line.input);
  out["basicAmount"] = line.basic_amount;
  out["taxableEarnings"] = line.taxable_earnings;
  out["pensionableEarnings"] = line.pensionable_earnings;
  out["ownerOccupiedInterest"] = line.owner_occupied_interest;
  out["itemAmounts"] = line.item_amounts;
  out["priorLineIds"] = line.prior_line_ids;
  out["calculated"] = ke_result_to_json(line.calculated);
  out["result"] = ke_result_to_json(line.result);
  out["voluntaryDeductions"] = line.voluntary_deductions;
  out["ratesEffectiveFrom"] = line.rates_effective_from;
  out["warnings"] = line.warnings;
  out["hrSnapshot"] =
      line.hr_snapshot ? hr_snapshot_to_json(*line.hr_snapshot) : core::Json(nullptr);
  return out;
}

core::Json payroll_line_reply(PayrollLine line, const GrantQuestion& holds) {
  // Redaction has to come before serializing. It edits the by-value parameter, so a caller that
  // passed a copy keeps the full employee details.
  redact_employee(line.employee, holds);
  return serialize_payroll_line(line);
}

namespace {

// Each wanted item of a stored line, with its amount signed (a deduction counts
// against).
template <typename Wanted, typename Add>
core::Status add_line_items(std::string_view text, const Wanted& wanted, const Add& add) {
  // The whole line is read, so a bad figure anywhere in it fails the call even if no item is
  // wanted.
  const PayrollLine line = TAVORO_TRY(deserialize_payroll_line(text));
  for (const PayrollItem& item : line.input.items) {
    // Testing the id first means an unwanted item whose amount cannot be worked out does not fail
    // the walk. The amount is worked out again from the item, not taken from the line's
    // item_amounts.
    if (!wanted(item.definition.id)) continue;
    const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
    // A deduction worth 500 is handed over as -500, an earning of 500 as 500. An id that occurs
    // twice in a line is handed over twice, and the first error from the callback ends the walk.
    TAVORO_TRY(
        add(item.definition.id, item.definition.kind == PayItemKind::Deduction ? -amount : amount));
  }
  return {};
}

}  // namespace

namespace {

core::Result<std::optional<core::Amount>> item_total_in_runs(
    BooksContext& books, std::string_view employee_id, std::string_view item_id,
    std::optional<std::string_view> leave_out_run_id, bool recorded_only) {
  // The pattern only narrows the rows; the exact id test below decides.
  const std::string pattern = "%\"" + std::string(item_id) + "\"%";
  // The quotes in the pattern keep an id from matching inside a longer one, but LIKE takes an
  // underscore in an id as any one character, so stray rows can come back. Binding 0 as the last
  // parameter switches the recorded condition off; binding 1 puts it in force on top of the status
  // filter.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.data_json,r.id AS run FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE l.employee_id=? AND r.status IN ('draft','approved','paid') AND "
      "r.reversal_entry_id IS NULL AND l.removed_at IS NULL AND l.data_json LIKE ? AND "
      "(?=0 OR " TAVORO_RUN_RECORDED ")",
      {SqlValue(std::string(employee_id)), SqlValue(pattern),
       SqlValue(std::int64_t{recorded_only ? 1 : 0})}));
  // Starts empty, not at zero: an earning of 300 and a deduction of 300 total 0, which differs
  // from no line holding the item.
  std::optional<core::Amount> total;
  for (const RowMap& row : rows) {
    const std::string_view run = TAVORO_TRY(row_str(row, "run"));
    // Skipping before the text is read means an unreadable line in the left-out run cannot fail
    // the total.
    if (leave_out_run_id && run == *leave_out_run_id) continue;
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    TAVORO_TRY(add_line_items(
        text, [&](const std::string& id) { return id == item_id; },
        [&](const std::string&, core::Amount signed_amount) -> core::Status {
          // TAVORO_TRY returns from the lambda here, not from the function; the error then travels
          // out through add_line_items and the outer TAVORO_TRY.
          total = TAVORO_TRY(money_add(total.value_or(0), signed_amount));
          return {};
        }));
  }
  return total;
}

}  // namespace

core::Result<std::optional<core::Amount>> item_total_in_live_runs(
    BooksContext& books, std::string_view employee_id, std::string_view item_id,
    std::optional<std::string_view> leave_out_run_id) {
  return item_total_in_runs(books, employee_id, item_id, leave_out_run_id, false);
}

core::Result<std::optional<core::Amount>> item_total_in_recorded_runs(
    BooksContext& books, std::string_view employee_id, std::string_view item_id,
    std::optional<std::string_view> leave_out_run_id) {
  return item_total_in_runs(books, employee_id, item_id, leave_out_run_id, true);
}

core::Status add_prefixed_items(std::string_view text, std::string_view item_prefix,
                                std::map<std::string, core::Amount>& totals) {
  // Can be called line after line with the same map: "leave:a" earning 200 in one line and
  // deducting 50 in the next leaves 150. An empty prefix takes in every item. After an error,
  // whatever was added before it stays in totals.
  return add_line_items(
      text, [&](const std::string& id) { return id.starts_with(item_prefix); },
      [&](const std::string& id, core::Amount signed_amount) -> core::Status {
        // A missing id is created at zero by operator[], so its first amount needs no special
        // case.
        core::Amount& total = totals[id];
        total = TAVORO_TRY(money_add(total, signed_amount));
        return {};
      });
}

}  // namespace tavoro::db
