/*
 * Lists the members of a receipt and of its tax bands for the shared codec, and joins a device
 * identifier and a receipt number into the invoice number text.
 */
#include "etims-agent/records/receipt_records.hpp"

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

TAVORO_ETIMS_SPEC(TaxSummaryItem, kNoneAsNull, kUnknownSkipped,
                  field<&TaxSummaryItem::tax_type>("taxType"),
                  field<&TaxSummaryItem::taxable>("taxable"), field<&TaxSummaryItem::tax>("tax"));
// The order of the rows is the order of the written text and of the values in the array form, so
// moving one changes the text of receipts written from then on.
TAVORO_ETIMS_SPEC(
    EtimsReceiptDto, kNoneAsNull, kUnknownSkipped, field<&EtimsReceiptDto::ref>("ref"),
    field<&EtimsReceiptDto::kind>("kind"), field<&EtimsReceiptDto::invc_no>("invcNo"),
    field<&EtimsReceiptDto::cur_rcpt_no>("curRcptNo"),
    field<&EtimsReceiptDto::tot_rcpt_no>("totRcptNo"), field<&EtimsReceiptDto::sdc_id>("sdcId"),
    field<&EtimsReceiptDto::mrc_no>("mrcNo"),
    field<&EtimsReceiptDto::cu_invoice_number>("cuInvoiceNumber"),
    field<&EtimsReceiptDto::receipt_date_time>("receiptDateTime"),
    field<&EtimsReceiptDto::rcpt_sign>("rcptSign"),
    field<&EtimsReceiptDto::intrl_data>("intrlData"), field<&EtimsReceiptDto::qr_url>("qrUrl"),
    field<&EtimsReceiptDto::tax_summary>("taxSummary"),
    field<&EtimsReceiptDto::delivery>("delivery"), field<&EtimsReceiptDto::error>("error"));

std::string cu_invoice_number(std::string_view sdc_id, std::int64_t cur_rcpt_no) {
  std::string text(sdc_id);
  text += '/';
  // Plain decimal without padding: 7 after KRACU0100000001 gives KRACU0100000001/7.
  text += std::to_string(cur_rcpt_no);
  return text;
}

}  // namespace tavoro::etims
