// The member values of the sale and receipt requests and the receipt record.
// Amounts go to KRA as shillings (cents / 100); the receipt record's tax
// summary stays in cents.
#include "etims-agent/station/sale_requests.hpp"

#include <array>

#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/json/text_chars.hpp"
#include "etims-agent/time/kra_time.hpp"

namespace tavoro::etims {
namespace {

constexpr std::string_view kNormalSale = "N";
constexpr std::string_view kSaleReceipt = "S";
constexpr std::string_view kRefundReceipt = "R";
constexpr std::string_view kApprovedSale = "02";
constexpr std::string_view kNotAccepted = "N";
constexpr std::string_view kServiceKind = "service";
// Indexed like `DocumentTotals::bands`, A to E: B is taxed at 16 percent, E at 8, the others at 0.
constexpr std::array<std::int64_t, kTaxBands> kBandRatesPercent{0, 16, 0, 0, 8};

double shillings(std::int64_t cents) {
  return static_cast<double>(cents) / 100.0;
}

// discount / gross as a percentage with two decimals, the hundredths rounded half up.
double discount_rate(const LineAmounts& amounts) {
  // A line without a gross amount has no rate, and the division below would be by zero.
  if (amounts.gross == 0) return 0;
  using u128 = unsigned __int128;
  const u128 gross = static_cast<u128>(amounts.gross);
  // Works in hundredths of a percent with integers; adding `gross` over a doubled divisor rounds
  // half up. A discount of 200 on 300 gives (4,000,000 + 300) / 600 = 6,667, so 66.67. The 128-bit
  // type leaves room for the factor of 20,000. The casts are unsigned, so both amounts must not be
  // negative.
  const u128 basis_points =
      (2 * static_cast<u128>(amounts.discount) * 10'000 + gross) / (2 * gross);
  return static_cast<double>(static_cast<std::int64_t>(basis_points)) / 100.0;
}

// One line that is not a service is enough. A line without a kind counts as goods, and a document
// without lines moves nothing.
bool moves_stock(std::span<const Line> lines) {
  for (const Line& line : lines) {
    if (line.kind.value_or("") != kServiceKind) return true;
  }
  return false;
}

TrnsSalesSaveItem sale_item(const Line& line, const LineAmounts& amounts, std::size_t index,
                            std::span<const std::string> item_codes) {
  TrnsSalesSaveItem item;
  // KRA's sequence starts at 1, the index at 0.
  item.item_seq = static_cast<std::int64_t>(index + 1);
  // `item_codes` runs parallel to the document's lines and wins over the line's own code. It may
  // be shorter than the lines: the rest fall back to their own code, or to an empty one.
  item.item_cd = index < item_codes.size() ? item_codes[index] : line.item_code.value_or("");
  item.item_cls_cd = line.item_class_code;
  // Blanks are trimmed before the cut, so that they do not use up the characters allowed.
  item.item_nm = take_chars(core::trim_ascii_blanks(line.name), kMaxItemNameChars);
  item.pkg_unit_cd = line.packaging_unit;
  item.pkg = line.quantity;
  item.qty_unit_cd = line.quantity_unit;
  item.qty = line.quantity;
  // A line priced by its total has its unit price worked back from the gross amount: 1,000 cents
  // for 3 units is 10 / 3 shillings, sent unrounded.
  item.prc =
      line.line_total ? shillings(amounts.gross) / line.quantity : shillings(line.unit_price);
  item.sply_amt = shillings(amounts.gross);
  item.dc_rt = discount_rate(amounts);
  item.dc_amt = shillings(amounts.discount);
  item.tax_ty_cd = line.tax_type;
  item.taxbl_amt = shillings(amounts.taxable);
  item.tax_amt = shillings(amounts.tax);
  item.tot_amt = shillings(amounts.net);
  return item;
}

// Used by both requests, so that the sale and its receipt name the customer in the same normalized
// form. No PIN gives an empty text.
std::string customer_pin_of(const DocumentInput& document) {
  return document.customer_pin ? normalize_kra_pin(*document.customer_pin) : std::string();
}

}  // namespace

// Everything that can refuse the document as a whole (date, payment type, totals) is checked
// before the request is filled. Only the input is read and nothing is stored, so a failure leaves
// nothing to undo.
AgentResult<TrnsSalesSaveReq> build_sale_request(const SaleRequestInput& input) {
  const DocumentInput& document = input.document;
  const auto sales_dt = parse_document_date(document.date);
  if (!sales_dt)
    return std::unexpected(EtimsAgentError::invalid_input(std::string(kDocumentNeedsDate)));
  const std::string_view payment_code = TAVORO_TRY(parse_payment_type(document.payment_type));
  const DocumentTotals totals = TAVORO_TRY(document_band_totals(document.lines));
  const bool credit = input.kind == DocKind::CreditNote;

  TrnsSalesSaveReq sale;
  sale.tin = input.station.tin;
  sale.bhf_id = input.station.bhf_id;
  sale.invc_no = input.numbers.invc_no;
  sale.org_invc_no = input.original_invc_no;
  sale.cust_tin = customer_pin_of(document);
  sale.cust_nm = take_chars(core::trim_ascii_blanks(document.customer_name.value_or("")),
                            kMaxCustomerNameChars);
  sale.sales_ty_cd = kNormalSale;
  sale.rcpt_ty_cd = credit ? kRefundReceipt : kSaleReceipt;
  sale.pmt_ty_cd = payment_code;
  // The refund reason, the refund time and the remark are filled for a credit note only; on a sale
  // they are sent empty.
  sale.rfd_rsn_cd = credit ? refund_reason_code(document.reason.value_or("")) : "";
  sale.sales_stts_cd = kApprovedSale;
  sale.cfm_dt = input.rcpt_pbct_dt;
  sale.sales_dt = *sales_dt;
  // The stock release time is the receipt's own time, or empty when every line is a service.
  sale.stock_rls_dt = moves_stock(document.lines) ? input.rcpt_pbct_dt : "";
  sale.rfd_dt = credit ? input.rcpt_pbct_dt : "";
  sale.tot_item_cnt = static_cast<double>(document.lines.size());
  // These three tables let one loop fill fifteen separately named members. Their order must stay A
  // to E, as in `totals.bands` and kBandRatesPercent, or amounts land in the wrong band.
  double* const taxable[] = {&sale.taxbl_amt_a, &sale.taxbl_amt_b, &sale.taxbl_amt_c,
                             &sale.taxbl_amt_d, &sale.taxbl_amt_e};
  std::int64_t* const rates[] = {&sale.tax_rt_a, &sale.tax_rt_b, &sale.tax_rt_c, &sale.tax_rt_d,
                                 &sale.tax_rt_e};
  double* const tax[] = {&sale.tax_amt_a, &sale.tax_amt_b, &sale.tax_amt_c, &sale.tax_amt_d,
                         &sale.tax_amt_e};
  for (std::size_t band = 0; band < kTaxBands; ++band) {
    *taxable[band] = shillings(totals.bands[band].taxable);
    *rates[band] = kBandRatesPercent[band];
    *tax[band] = shillings(totals.bands[band].tax);
  }
  // Taken from the document's totals in cents and converted once, rather than added up from the
  // shilling values, which would gather floating-point error.
  sale.tot_taxbl_amt = shillings(totals.taxable);
  sale.tot_tax_amt = shillings(totals.tax);
  sale.tot_amt = shillings(totals.amount);
  sale.prchr_acptc_yn = kNotAccepted;
  sale.remark = credit ? take_chars(document.reason.value_or(""), kMaxRemarkChars) : "";
  sale.regr_id = kKraUserId;
  sale.regr_nm = kKraUserName;
  sale.modr_id = kKraUserId;
  sale.modr_nm = kKraUserName;
  sale.item_list.reserve(document.lines.size());
  for (std::size_t i = 0; i < document.lines.size(); ++i) {
    // The amounts of each line are worked out again here, as the totals above do not carry them. A
    // line that fails drops the whole request.
    const LineAmounts amounts = TAVORO_TRY(check_line_total_and_vat(document.lines[i]));
    sale.item_list.push_back(sale_item(document.lines[i], amounts, i, input.item_codes));
  }
  return sale;
}

// Takes its invoice number, original invoice number and time from the same input as
// build_sale_request, so the two requests agree when both get the same input. The signature and
// internal data arrive finished and are copied as they are.
TrnsSalesRcptSaveReq build_receipt_request(const SaleRequestInput& input,
                                           std::string_view intrl_data,
                                           std::string_view rcpt_sign) {
  TrnsSalesRcptSaveReq receipt;
  receipt.tin = input.station.tin;
  receipt.bhf_id = input.station.bhf_id;
  receipt.invc_no = input.numbers.invc_no;
  receipt.org_invc_no = input.original_invc_no;
  receipt.cur_rcpt_no = input.numbers.cur_rcpt_no;
  receipt.tot_rcpt_no = input.numbers.tot_rcpt_no;
  receipt.cust_tin = customer_pin_of(input.document);
  receipt.rpt_no = input.numbers.rpt_no;
  receipt.rcpt_pbct_dt = input.rcpt_pbct_dt;
  receipt.intrl_data = intrl_data;
  receipt.rcpt_sign = rcpt_sign;
  receipt.trde_nm = take_chars(input.station.taxpayer_name, kMaxTradeNameChars);
  receipt.prchr_acptc_yn = kNotAccepted;
  receipt.regr_id = kKraUserId;
  receipt.regr_nm = kKraUserName;
  receipt.modr_id = kKraUserId;
  receipt.modr_nm = kKraUserName;
  return receipt;
}

// Collects the values already computed for the document, without signing or numbering anything
// itself.
EtimsReceiptDto build_receipt_record(const ReceiptRecordInput& input) {
  EtimsReceiptDto record;
  record.ref = input.ref;
  record.kind = input.kind;
  record.invc_no = input.numbers.invc_no;
  record.cur_rcpt_no = input.numbers.cur_rcpt_no;
  record.tot_rcpt_no = input.numbers.tot_rcpt_no;
  record.sdc_id = input.station.sdc_id;
  record.mrc_no = input.station.mrc_no;
  record.cu_invoice_number = cu_invoice_number(input.station.sdc_id, input.numbers.cur_rcpt_no);
  record.receipt_date_time = format_local_datetime(input.issued_at);
  record.rcpt_sign = input.rcpt_sign;
  record.intrl_data = input.intrl_data;
  record.qr_url = input.qr_url;
  for (std::size_t band = 0; band < kTaxBands; ++band) {
    const BandTotals& totals = input.totals.bands[band];
    // Bands without any amount are left out, but one with a taxable amount and no tax stays: 500
    // cents in band D gives an entry with tax 0.
    if (totals.taxable == 0 && totals.tax == 0) continue;
    // The band index is cast straight to the tax type, so the enum's values must follow the band
    // order from 0. The amounts stay in cents here.
    record.tax_summary.push_back(
        TaxSummaryItem{static_cast<EtimsTaxType>(band), totals.taxable, totals.tax});
  }
  // A new record starts out as queued; nothing here contacts KRA.
  record.delivery = "queued";
  return record;
}

}  // namespace tavoro::etims
