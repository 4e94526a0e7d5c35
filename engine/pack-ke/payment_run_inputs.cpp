#include "pack-ke/payment_run_inputs.hpp"

#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"

namespace tavoro::pack_ke {

std::string_view payment_method_word(PaymentMethod method) {
  return core::enum_word(kPaymentMethodWords, method);
}

std::optional<PaymentMethod> parse_payment_method(std::string_view word) {
  return core::parse_enum_word<PaymentMethod>(kPaymentMethodWords, word);
}

core::Result<PaymentMethod> read_payment_method_value(const core::Json& value) {
  return core::as_word<PaymentMethod, kPaymentMethodWords>(value);
}

}  // namespace tavoro::pack_ke

namespace tavoro::core {

constexpr auto record_fields(RecordTag<pack_ke::FailedPaymentRunLine>) {
  return fields(member<&pack_ke::FailedPaymentRunLine::bill_id, as_identifier>("billId"),
                member<&pack_ke::FailedPaymentRunLine::note, as_text>("note"));
}

constexpr auto record_fields(RecordTag<pack_ke::ConfirmPaymentRun>) {
  return fields(
      member<&pack_ke::ConfirmPaymentRun::run_id, as_identifier>("runId"),
      member<&pack_ke::ConfirmPaymentRun::failed,
             as_list<as_record<pack_ke::FailedPaymentRunLine>>>("failed", Presence::Optional),
      member<&pack_ke::ConfirmPaymentRun::confirmation_reference, as_text>(
          "confirmationReference"));
}

constexpr auto record_fields(RecordTag<pack_ke::DueBillsFilter>) {
  return fields(member<&pack_ke::DueBillsFilter::due_by, as_date>("dueBy"),
                member<&pack_ke::DueBillsFilter::supplier_id, as_text>("supplierId"),
                member<&pack_ke::DueBillsFilter::branch_id, as_text>("branchId"),
                member<&pack_ke::DueBillsFilter::minimum_amount, as_amount>("minimumAmount"));
}

}  // namespace tavoro::core

namespace tavoro::pack_ke {

core::Result<std::vector<FailedPaymentRunLine>> read_failed_lines_value(const core::Json& value) {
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
    failed.push_back(core::Json{{"billId", line.bill_id}, {"note", line.note}});
  }
  core::Json out = core::Json::object();
  out["runId"] = confirm.run_id;
  out["failed"] = std::move(failed);
  out["confirmationReference"] = confirm.confirmation_reference;
  return out;
}

}  // namespace tavoro::pack_ke
