/*
 * Turns the sale, receipt and archive records into fixed JSON text and back, and sorts a free-text
 * refund reason into a code. The tables pair each struct member with its JSON name, and the shared
 * codec walks them for reading and writing alike, so one table decides both directions. Archive
 * nests the sale and receipt tables, and the sale nests the item table. Reading a stored sale goes
 * through the same path, with the codec's refusal swapped for a storage error. The reason lookup
 * is separate and works on a normalized copy of the text.
 */
#include "etims-agent/records/sale_bodies.hpp"

#include <array>

#include "core/unicode_text.hpp"
#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

// The order here is the order of the bytes written and of the values when an item is read from an
// array, so moving a line changes both. Only itemSeq is an integer; the amounts, quantities and
// rates are doubles, so two units are written 2.0 and not 2.
TAVORO_ETIMS_SPEC(
    TrnsSalesSaveItem, kNoneAsNull, kUnknownSkipped, field<&TrnsSalesSaveItem::item_seq>("itemSeq"),
    field<&TrnsSalesSaveItem::item_cd>("itemCd"),
    field<&TrnsSalesSaveItem::item_cls_cd>("itemClsCd"),
    field<&TrnsSalesSaveItem::item_nm>("itemNm"), field<&TrnsSalesSaveItem::bcd>("bcd"),
    field<&TrnsSalesSaveItem::pkg_unit_cd>("pkgUnitCd"), field<&TrnsSalesSaveItem::pkg>("pkg"),
    field<&TrnsSalesSaveItem::qty_unit_cd>("qtyUnitCd"), field<&TrnsSalesSaveItem::qty>("qty"),
    field<&TrnsSalesSaveItem::prc>("prc"), field<&TrnsSalesSaveItem::sply_amt>("splyAmt"),
    field<&TrnsSalesSaveItem::dc_rt>("dcRt"), field<&TrnsSalesSaveItem::dc_amt>("dcAmt"),
    field<&TrnsSalesSaveItem::isrcc_cd>("isrccCd"), field<&TrnsSalesSaveItem::isrcc_nm>("isrccNm"),
    field<&TrnsSalesSaveItem::isrc_rt>("isrcRt"), field<&TrnsSalesSaveItem::isrc_amt>("isrcAmt"),
    field<&TrnsSalesSaveItem::tax_ty_cd>("taxTyCd"),
    field<&TrnsSalesSaveItem::taxbl_amt>("taxblAmt"), field<&TrnsSalesSaveItem::tax_amt>("taxAmt"),
    field<&TrnsSalesSaveItem::tot_amt>("totAmt"));
// The five tax rates are integers and are written 16, while totItemCnt is a double and is written
// 2.0; changing a member's C++ type would therefore change the stored text. No member is optional,
// so texts with nothing to say are written as "" and must still be present on reading. itemList
// comes last and uses the item table above for each element.
TAVORO_ETIMS_SPEC(
    TrnsSalesSaveReq, kNoneAsNull, kUnknownSkipped, field<&TrnsSalesSaveReq::tin>("tin"),
    field<&TrnsSalesSaveReq::bhf_id>("bhfId"), field<&TrnsSalesSaveReq::invc_no>("invcNo"),
    field<&TrnsSalesSaveReq::org_invc_no>("orgInvcNo"),
    field<&TrnsSalesSaveReq::cust_tin>("custTin"), field<&TrnsSalesSaveReq::cust_nm>("custNm"),
    field<&TrnsSalesSaveReq::sales_ty_cd>("salesTyCd"),
    field<&TrnsSalesSaveReq::rcpt_ty_cd>("rcptTyCd"),
    field<&TrnsSalesSaveReq::pmt_ty_cd>("pmtTyCd"),
    field<&TrnsSalesSaveReq::rfd_rsn_cd>("rfdRsnCd"),
    field<&TrnsSalesSaveReq::sales_stts_cd>("salesSttsCd"),
    field<&TrnsSalesSaveReq::cfm_dt>("cfmDt"), field<&TrnsSalesSaveReq::sales_dt>("salesDt"),
    field<&TrnsSalesSaveReq::stock_rls_dt>("stockRlsDt"),
    field<&TrnsSalesSaveReq::cncl_req_dt>("cnclReqDt"), field<&TrnsSalesSaveReq::cncl_dt>("cnclDt"),
    field<&TrnsSalesSaveReq::rfd_dt>("rfdDt"), field<&TrnsSalesSaveReq::tot_item_cnt>("totItemCnt"),
    field<&TrnsSalesSaveReq::taxbl_amt_a>("taxblAmtA"),
    field<&TrnsSalesSaveReq::taxbl_amt_b>("taxblAmtB"),
    field<&TrnsSalesSaveReq::taxbl_amt_c>("taxblAmtC"),
    field<&TrnsSalesSaveReq::taxbl_amt_d>("taxblAmtD"),
    field<&TrnsSalesSaveReq::taxbl_amt_e>("taxblAmtE"),
    field<&TrnsSalesSaveReq::tax_rt_a>("taxRtA"), field<&TrnsSalesSaveReq::tax_rt_b>("taxRtB"),
    field<&TrnsSalesSaveReq::tax_rt_c>("taxRtC"), field<&TrnsSalesSaveReq::tax_rt_d>("taxRtD"),
    field<&TrnsSalesSaveReq::tax_rt_e>("taxRtE"), field<&TrnsSalesSaveReq::tax_amt_a>("taxAmtA"),
    field<&TrnsSalesSaveReq::tax_amt_b>("taxAmtB"), field<&TrnsSalesSaveReq::tax_amt_c>("taxAmtC"),
    field<&TrnsSalesSaveReq::tax_amt_d>("taxAmtD"), field<&TrnsSalesSaveReq::tax_amt_e>("taxAmtE"),
    field<&TrnsSalesSaveReq::tot_taxbl_amt>("totTaxblAmt"),
    field<&TrnsSalesSaveReq::tot_tax_amt>("totTaxAmt"), field<&TrnsSalesSaveReq::tot_amt>("totAmt"),
    field<&TrnsSalesSaveReq::prchr_acptc_yn>("prchrAcptcYn"),
    field<&TrnsSalesSaveReq::remark>("remark"), field<&TrnsSalesSaveReq::regr_id>("regrId"),
    field<&TrnsSalesSaveReq::regr_nm>("regrNm"), field<&TrnsSalesSaveReq::modr_id>("modrId"),
    field<&TrnsSalesSaveReq::modr_nm>("modrNm"), field<&TrnsSalesSaveReq::item_list>("itemList"));
// The invoice, receipt and report numbers are integers, and the rest are texts that must be
// present even when empty, such as jrnl or topMsg.
TAVORO_ETIMS_SPEC(
    TrnsSalesRcptSaveReq, kNoneAsNull, kUnknownSkipped, field<&TrnsSalesRcptSaveReq::tin>("tin"),
    field<&TrnsSalesRcptSaveReq::bhf_id>("bhfId"), field<&TrnsSalesRcptSaveReq::invc_no>("invcNo"),
    field<&TrnsSalesRcptSaveReq::org_invc_no>("orgInvcNo"),
    field<&TrnsSalesRcptSaveReq::cur_rcpt_no>("curRcptNo"),
    field<&TrnsSalesRcptSaveReq::tot_rcpt_no>("totRcptNo"),
    field<&TrnsSalesRcptSaveReq::cust_tin>("custTin"),
    field<&TrnsSalesRcptSaveReq::cust_mbl_no>("custMblNo"),
    field<&TrnsSalesRcptSaveReq::rpt_no>("rptNo"),
    field<&TrnsSalesRcptSaveReq::rcpt_pbct_dt>("rcptPbctDt"),
    field<&TrnsSalesRcptSaveReq::intrl_data>("intrlData"),
    field<&TrnsSalesRcptSaveReq::rcpt_sign>("rcptSign"), field<&TrnsSalesRcptSaveReq::jrnl>("jrnl"),
    field<&TrnsSalesRcptSaveReq::trde_nm>("trdeNm"), field<&TrnsSalesRcptSaveReq::adrs>("adrs"),
    field<&TrnsSalesRcptSaveReq::top_msg>("topMsg"),
    field<&TrnsSalesRcptSaveReq::btm_msg>("btmMsg"),
    field<&TrnsSalesRcptSaveReq::prchr_acptc_yn>("prchrAcptcYn"),
    field<&TrnsSalesRcptSaveReq::regr_id>("regrId"),
    field<&TrnsSalesRcptSaveReq::regr_nm>("regrNm"),
    field<&TrnsSalesRcptSaveReq::modr_id>("modrId"),
    field<&TrnsSalesRcptSaveReq::modr_nm>("modrNm"));
// originalRef is the one optional member of this table: absent or null both read as no value, and
// no value is written as null. Amounts here are whole cents, unlike the shillings inside the
// nested sale: amountCents 2500 goes with totAmt 25.0.
TAVORO_ETIMS_SPEC(Archive, kNoneAsNull, kUnknownSkipped, field<&Archive::doc>("doc"),
                  field<&Archive::sale>("sale"), field<&Archive::receipt>("receipt"),
                  field<&Archive::original_ref>("originalRef"),
                  field<&Archive::amount_cents>("amountCents"),
                  field<&Archive::tax_cents>("taxCents"), field<&Archive::issued_at>("issuedAt"));
// archive is a plain string member, so the caller writes the Archive to text first and the codec
// escapes its quotes; ref follows it.
TAVORO_ETIMS_SPEC(ArchiveRequest, kNoneAsNull, kUnknownSkipped,
                  field<&ArchiveRequest::archive>("archive"), field<&ArchiveRequest::ref>("ref"));

namespace {

// One refund code and the word fragments that select it. Fragments are lower case because they are
// searched for in lowered text; an upper-case letter here could not match.
struct ReasonRule {
  std::string_view code;
  std::array<std::string_view, 5> words;  // empty words never match
};

// In this order: "shortage" is a raw-material shortage before it can be "short",
// and "missing qty" a quantity before it can be "missing".
constexpr std::array<ReasonRule, 5> kReasonRules{{
    {"03", {"damag", "broken", "faulty", "defect", ""}},
    {"04", {"expir", "wast", "spoil", "rotten", ""}},
    {"05", {"raw material", "shortage", "", "", ""}},
    {"01", {"missing qty", "missing quantit", "short", "less than", ""}},
    {"02", {"missing", "wrong", "error", "mistake", "incorrect"}},
}};
// Codes a caller may give directly instead of a description. "06" is listed too, though it has no
// word rule.
constexpr std::array<std::string_view, 6> kReasonCodes{"01", "02", "03", "04", "05", "06"};
constexpr std::string_view kOtherReason = "06";

// Copies the text without its surrounding blanks and lowers A to Z only. Bytes of multi-byte UTF-8
// letters lie outside that range and pass through unchanged, so "  Goods DAMAGED " becomes "goods
// damaged".
std::string lowered_trimmed(std::string_view text) {
  text = core::trim_ascii_blanks(text);
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace

// Reads through the sale table and drops the codec's detailed message, so a missing member, a
// cut-off text and an empty text all give the same storage error. The record is moved out to avoid
// copying its item list.
AgentResult<TrnsSalesSaveReq> read_stored_sale_body(std::string_view sale_body) {
  auto sale = read_record_text<TrnsSalesSaveReq>(sale_body);
  if (!sale) return std::unexpected(EtimsAgentError::storage_error());
  return std::move(*sale);
}

// Returns a view of one of the constant tables, not of the local text, so the result stays valid
// after the call.
std::string_view refund_reason_code(std::string_view reason) {
  const std::string text = lowered_trimmed(reason);
  // An exact code wins before the words are tried: "  05  " trims to "05" and is returned as it
  // is, while "07" is no code, matches no word and ends as "06".
  for (const std::string_view code : kReasonCodes) {
    if (text == code) return code;
  }
  // The first rule with a hit ends the search, so "faulty and expired" gives "03" although "expir"
  // of "04" is in it too.
  for (const ReasonRule& rule : kReasonRules) {
    for (const std::string_view word : rule.words) {
      // The empty check is needed because find on an empty word succeeds at position 0, which
      // would make the first padded rule match every reason.
      if (!word.empty() && text.find(word) != std::string::npos) return rule.code;
    }
  }
  return kOtherReason;
}

}  // namespace tavoro::etims
