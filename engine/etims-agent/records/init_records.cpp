/*
 * Ties the device initialisation record and the parked set-up to their JSON keys, and strips the
 * three keys from an initialisation record. A PendingSetup nests an InitInfoVO and writes it
 * through that record's own spec. Nothing in the specs drops the keys, so a caller has to pass the
 * record through `without_keys` before placing it in a PendingSetup.
 */
#include "etims-agent/records/init_records.hpp"

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

// None of these members is optional, so a missing or null one fails the read, while an unknown key
// is skipped. The key members are listed like the rest and are written out whenever they hold
// text.
TAVORO_ETIMS_SPEC(InitInfoVO, kNoneAsNull, kUnknownSkipped, field<&InitInfoVO::tin>("tin"),
                  field<&InitInfoVO::taxpr_nm>("taxprNm"),
                  field<&InitInfoVO::bsns_actv>("bsnsActv"), field<&InitInfoVO::bhf_id>("bhfId"),
                  field<&InitInfoVO::bhf_nm>("bhfNm"), field<&InitInfoVO::prvnc_nm>("prvncNm"),
                  field<&InitInfoVO::dstrt_nm>("dstrtNm"), field<&InitInfoVO::sctr_nm>("sctrNm"),
                  field<&InitInfoVO::loc_desc>("locDesc"), field<&InitInfoVO::hq_yn>("hqYn"),
                  field<&InitInfoVO::mgr_nm>("mgrNm"), field<&InitInfoVO::mgr_tel_no>("mgrTelNo"),
                  field<&InitInfoVO::mgr_email>("mgrEmail"), field<&InitInfoVO::dvc_id>("dvcId"),
                  field<&InitInfoVO::sdc_id>("sdcId"), field<&InitInfoVO::mrc_no>("mrcNo"),
                  field<&InitInfoVO::intrl_key>("intrlKey"),
                  field<&InitInfoVO::sign_key>("signKey"), field<&InitInfoVO::cmc_key>("cmcKey"),
                  field<&InitInfoVO::last_sale_invc_no>("lastSaleInvcNo"),
                  field<&InitInfoVO::last_pchs_invc_no>("lastPchsInvcNo"),
                  field<&InitInfoVO::last_rcpt_no>("lastRcptNo"),
                  field<&InitInfoVO::last_zreport_rpt_no>("lastZreportRptNo"),
                  field<&InitInfoVO::vat_ty_cd>("vatTyCd"));
TAVORO_ETIMS_SPEC(PendingSetup, kNoneAsNull, kUnknownSkipped,
                  field<&PendingSetup::vault_id>("vaultId"),
                  field<&PendingSetup::environment>("environment"),
                  field<&PendingSetup::tin>("tin"), field<&PendingSetup::bhf_id>("bhfId"),
                  field<&PendingSetup::serial>("serial"),
                  field<&PendingSetup::install_date>("installDate"),
                  field<&PendingSetup::info>("info"));

namespace {
// Through a volatile pointer, so the zeros are stored before the text is emptied.
void wipe_init_key(std::string& key) {
  volatile char* bytes = key.data();
  for (std::size_t i = 0; i < key.size(); ++i) bytes[i] = 0;
  // clear() only sets the length to zero and would leave the old characters in the buffer, so it
  // comes after the overwrite. It also has to come last because the loop takes its bound from
  // size().
  key.clear();
}
}  // namespace

// Takes the record by value and wipes that copy. A caller passing a named record still holds the
// keys in its own and has to deal with them there.
InitInfoVO without_keys(InitInfoVO info) {
  wipe_init_key(info.intrl_key);
  wipe_init_key(info.sign_key);
  wipe_init_key(info.cmc_key);
  return info;
}

}  // namespace tavoro::etims
