// KRA's device initialisation data (the answer of selectInitInfo, or the record
// of an existing KRA client installation) and a set-up parked until it can be
// finished. Every member is required and always written, in declaration order.
// The three keys are secrets: a parked set-up keeps them as empty texts, and
// the keys wait in the credential store.
#pragma once

#include <cstdint>
#include <string>

#include "etims-agent/records/records.hpp"

namespace tavoro::etims {

struct InitInfoVO {
  std::string tin;
  std::string taxpr_nm;
  std::string bsns_actv;
  std::string bhf_id;
  std::string bhf_nm;
  std::string prvnc_nm;
  std::string dstrt_nm;
  std::string sctr_nm;
  std::string loc_desc;
  std::string hq_yn;
  std::string mgr_nm;
  std::string mgr_tel_no;
  std::string mgr_email;
  std::string dvc_id;
  std::string sdc_id;
  std::string mrc_no;
  std::string intrl_key;
  std::string sign_key;
  std::string cmc_key;
  std::int64_t last_sale_invc_no = 0;
  std::int64_t last_pchs_invc_no = 0;
  std::int64_t last_rcpt_no = 0;
  std::int64_t last_zreport_rpt_no = 0;
  std::string vat_ty_cd;
  bool operator==(const InitInfoVO&) const = default;
};

struct PendingSetup {
  std::string vault_id;
  std::string environment;
  std::string tin;
  std::string bhf_id;
  std::string serial;
  std::string install_date;  // "%d%m%Y", East Africa Time
  InitInfoVO info;           // its three keys empty
  bool operator==(const PendingSetup&) const = default;
};

const RecordShape& record_spec(RecordTag<InitInfoVO>);
const RecordShape& record_spec(RecordTag<PendingSetup>);

// The record with its keys taken out: what a parked set-up may keep.
InitInfoVO without_keys(InitInfoVO info);

}  // namespace tavoro::etims
