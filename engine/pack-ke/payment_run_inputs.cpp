/*
 * Turns the JSON arguments of payment runs into typed records and writes a confirmation back as
 * JSON. Each `record_fields` overload pairs a struct's members with their JSON names and the
 * converter that checks them; the record reader picks the overload by the struct's tag. The public
 * readers are thin calls over those lists, so a change to what is accepted belongs in the lists.
 */
#include "pack-ke/payment_run_inputs.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"

namespace tavoro::pack_ke {

std::string_view payment_method_word(PaymentMethod method) {
  return core::enum_word(kPaymentMethodWords, method);
}

std::optional<PaymentMethod> parse_payment_method(std::string_view word) {
  // Uses the same word table as `payment_method_word`, so a word changed there changes what is
  // written and what is accepted together.
  return core::parse_enum_word<PaymentMethod>(kPaymentMethodWords, word);
}

core::Result<PaymentMethod> read_payment_method_value(const core::Json& value) {
  return core::as_word<PaymentMethod, kPaymentMethodWords>(value);
}

// The argument records, found by the record reader through their namespace.
constexpr auto record_fields(core::RecordTag<FailedPaymentRunLine>) {
  using core::as_identifier;
  using core::as_text;
  using core::member;
  // Neither member is marked optional, so a line without its note is refused, as is one without
  // its bill.
  return core::fields(member<&FailedPaymentRunLine::bill_id, as_identifier>("billId"),
                      member<&FailedPaymentRunLine::note, as_text>("note"));
}

constexpr auto record_fields(core::RecordTag<ConfirmPaymentRun>) {
  using core::as_identifier;
  using core::as_list;
  using core::as_record;
  using core::as_text;
  using core::member;
  using core::Presence;
  // The failed list is marked optional and stays empty when left out; the other two must be
  // present.
  return core::fields(
      member<&ConfirmPaymentRun::run_id, as_identifier>("runId"),
      member<&ConfirmPaymentRun::failed, as_list<as_record<FailedPaymentRunLine>>>(
          "failed", Presence::Optional),
      member<&ConfirmPaymentRun::confirmation_reference, as_text>("confirmationReference"));
}

constexpr auto record_fields(core::RecordTag<DueBillsFilter>) {
  using core::as_amount;
  using core::as_date;
  using core::as_text;
  using core::member;
  // The last three may be absent or null without being marked optional, and then stay unset. The
  // due date may not.
  return core::fields(member<&DueBillsFilter::due_by, as_date>("dueBy"),
                      member<&DueBillsFilter::supplier_id, as_text>("supplierId"),
                      member<&DueBillsFilter::branch_id, as_text>("branchId"),
                      member<&DueBillsFilter::minimum_amount, as_amount>("minimumAmount"));
}

core::Result<std::vector<FailedPaymentRunLine>> read_failed_lines_value(const core::Json& value) {
  // Reads lines by the same field list the confirmation uses, so a line passes or fails alike in
  // both places.
  return core::as_list<core::as_record<FailedPaymentRunLine>>(value);
}

core::Result<ConfirmPaymentRun> read_confirm_payment_run(const core::Json& argument) {
  return core::read_checked_record<ConfirmPaymentRun>(argument);
}

core::Result<DueBillsFilter> read_due_bills_filter(const core::Json& argument) {
  return core::read_checked_record<DueBillsFilter>(argument);
}

core::Json serialize_confirm_payment_run(const ConfirmPaymentRun& confirm) {
  core::Json failed = core::Json::array();
  for (const FailedPaymentRunLine& line : confirm.failed) {
    // The names here must match those in `record_fields`, or the output could not be read back.
    failed.push_back(core::Json{{"billId", line.bill_id}, {"note", line.note}});
  }
  core::Json out = core::Json::object();
  out["runId"] = confirm.run_id;
  // Written even when empty, so whoever reads the output always finds the member.
  out["failed"] = std::move(failed);
  out["confirmationReference"] = confirm.confirmation_reference;
  return out;
}

}  // namespace tavoro::pack_ke
