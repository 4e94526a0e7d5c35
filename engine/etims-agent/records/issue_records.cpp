#include "etims-agent/records/issue_records.hpp"

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {
namespace {
constexpr std::string_view kCloudPrefix = "cloud_";
constexpr std::size_t kCloudDigits = 40;
}  // namespace

TAVORO_ETIMS_SPEC(Issue, kNoneAsNull, kUnknownSkipped, field<&Issue::ref>("ref"),
                  field<&Issue::kind>("kind"), field<&Issue::original_ref>("originalRef"),
                  field<&Issue::input>("input"));
TAVORO_ETIMS_SPEC(Customer, kNoneLeftOut, kUnknownSkipped, field<&Customer::pin>("pin"),
                  field<&Customer::name>("name"));
TAVORO_ETIMS_SPEC(Line, kNoneLeftOut, kUnknownSkipped, field<&Line::name>("name"),
                  field<&Line::item_class_code>("itemClassCode"),
                  field<&Line::packaging_unit>("packagingUnit"),
                  field<&Line::quantity_unit>("quantityUnit"), field<&Line::tax_type>("taxType"),
                  field<&Line::quantity>("quantity"), field<&Line::unit_price>("unitPrice"),
                  field<&Line::line_total>("lineTotal"), field<&Line::line_tax>("lineTax"),
                  field<&Line::discount>("discount"), field<&Line::item_code>("itemCode"),
                  field<&Line::kind>("kind"));
TAVORO_ETIMS_SPEC(SaleInput, kNoneLeftOut, kUnknownSkipped,
                  field<&SaleInput::trader_invoice_number>("traderInvoiceNumber"),
                  field<&SaleInput::date>("date"), field<&SaleInput::payment_type>("paymentType"),
                  field<&SaleInput::customer>("customer"), field<&SaleInput::lines>("lines"));
TAVORO_ETIMS_SPEC(
    CreditNoteInput, kNoneLeftOut, kUnknownSkipped,
    field<&CreditNoteInput::trader_invoice_number>("traderInvoiceNumber"),
    field<&CreditNoteInput::original_trader_invoice_number>("originalTraderInvoiceNumber"),
    field<&CreditNoteInput::date>("date"), field<&CreditNoteInput::reason>("reason"),
    field<&CreditNoteInput::lines>("lines"), field<&CreditNoteInput::payment_type>("paymentType"),
    field<&CreditNoteInput::customer>("customer"));

bool is_cloud_ref(std::string_view ref) {
  if (ref.size() != kCloudPrefix.size() + kCloudDigits || !ref.starts_with(kCloudPrefix)) {
    return false;
  }
  for (const char c : ref.substr(kCloudPrefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace tavoro::etims
