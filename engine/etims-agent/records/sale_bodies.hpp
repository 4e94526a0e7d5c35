// The two bodies KRA takes for every fiscal document (the sale record with one
// item per line, and the receipt record with the numbers, internal data and
// signature) and the cloud archive of a document. Every member is always
// written, in declaration order; amounts are shillings as numbers with a
// fraction (cents / 100). The texts stored in `sale_body` and `receipt_body`
// are written once and posted as they are, so their bytes are fixed here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/receipt_records.hpp"
#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

struct TrnsSalesSaveItem {
  std::int64_t item_seq = 0;
  std::string item_cd;
  std::string item_cls_cd;
  std::string item_nm;
  std::string bcd;
  std::string pkg_unit_cd;
  double pkg = 0;
  std::string qty_unit_cd;
  double qty = 0;
  double prc = 0;
  double sply_amt = 0;
  double dc_rt = 0;
  double dc_amt = 0;
  std::string isrcc_cd;
  std::string isrcc_nm;
  double isrc_rt = 0;
  double isrc_amt = 0;
  std::string tax_ty_cd;
  double taxbl_amt = 0;
  double tax_amt = 0;
  double tot_amt = 0;
  bool operator==(const TrnsSalesSaveItem&) const = default;
};

struct TrnsSalesSaveReq {
  std::string tin;
  std::string bhf_id;
  std::int64_t invc_no = 0;
  std::int64_t org_invc_no = 0;
  std::string cust_tin;
  std::string cust_nm;
  std::string sales_ty_cd;
  std::string rcpt_ty_cd;
  std::string pmt_ty_cd;
  std::string rfd_rsn_cd;
  std::string sales_stts_cd;
  std::string cfm_dt;
  std::string sales_dt;
  std::string stock_rls_dt;
  std::string cncl_req_dt;
  std::string cncl_dt;
  std::string rfd_dt;
  double tot_item_cnt = 0;
  double taxbl_amt_a = 0;
  double taxbl_amt_b = 0;
  double taxbl_amt_c = 0;
  double taxbl_amt_d = 0;
  double taxbl_amt_e = 0;
  std::int64_t tax_rt_a = 0;
  std::int64_t tax_rt_b = 0;
  std::int64_t tax_rt_c = 0;
  std::int64_t tax_rt_d = 0;
  std::int64_t tax_rt_e = 0;
  double tax_amt_a = 0;
  double tax_amt_b = 0;
  double tax_amt_c = 0;
  double tax_amt_d = 0;
  double tax_amt_e = 0;
  double tot_taxbl_amt = 0;
  double tot_tax_amt = 0;
  double tot_amt = 0;
  std::string prchr_acptc_yn;
  std::string remark;
  std::string regr_id;
  std::string regr_nm;
  std::string modr_id;
  std::string modr_nm;
  std::vector<TrnsSalesSaveItem> item_list;
  bool operator==(const TrnsSalesSaveReq&) const = default;
};

struct TrnsSalesRcptSaveReq {
  std::string tin;
  std::string bhf_id;
  std::int64_t invc_no = 0;
  std::int64_t org_invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::string cust_tin;
  std::string cust_mbl_no;
  std::int64_t rpt_no = 0;
  std::string rcpt_pbct_dt;
  std::string intrl_data;
  std::string rcpt_sign;
  std::string jrnl;
  std::string trde_nm;
  std::string adrs;
  std::string top_msg;
  std::string btm_msg;
  std::string prchr_acptc_yn;
  std::string regr_id;
  std::string regr_nm;
  std::string modr_id;
  std::string modr_nm;
  bool operator==(const TrnsSalesRcptSaveReq&) const = default;
};

struct Archive {
  EtimsReceiptDto doc;
  TrnsSalesSaveReq sale;
  TrnsSalesRcptSaveReq receipt;
  std::optional<std::string> original_ref;  // null for a sale
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  std::int64_t issued_at = 0;
  bool operator==(const Archive&) const = default;
};

// The body of "cloud/archive": the archive travels as one string, not nested.
struct ArchiveRequest {
  std::string archive;
  std::string ref;
  bool operator==(const ArchiveRequest&) const = default;
};

const RecordShape& record_spec(RecordTag<TrnsSalesSaveItem>);
const RecordShape& record_spec(RecordTag<TrnsSalesSaveReq>);
const RecordShape& record_spec(RecordTag<TrnsSalesRcptSaveReq>);
const RecordShape& record_spec(RecordTag<Archive>);
const RecordShape& record_spec(RecordTag<ArchiveRequest>);

// A document's stored `sale_body` read back for the journal and the day's
// reports; a body that does not read fails the whole view with STORAGE_ERROR.
AgentResult<TrnsSalesSaveReq> read_stored_sale_body(std::string_view sale_body);

// The registrant and modifier of every record the agent sends to KRA.
inline constexpr std::string_view kKraUserId = "tavoro";
inline constexpr std::string_view kKraUserName = "Tavoro";

// The KRA refund reason code of a credit note's reason: the first of the
// reason rules that matches the trimmed, lower-cased text, "06" when none does.
std::string_view refund_reason_code(std::string_view reason);

}  // namespace tavoro::etims
