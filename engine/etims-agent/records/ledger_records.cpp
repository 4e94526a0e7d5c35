/*
 * Ties the ledger records to their JSON form and teaches the codec to carry install tokens. Each
 * spec lists pairs of struct field and JSON name, and that list serves reading and writing alike,
 * so a name changed here changes what is accepted as well as what is sent. List order matters too:
 * it is the order members are written in and the order values take in the array form. Nested
 * records such as Lease inside LedgerState are handled through their own specs. The SecretText
 * codec stands ahead of the specs because a specialization must be declared before the first use
 * that would instantiate it.
 */
#include "etims-agent/records/ledger_records.hpp"

#include "etims-agent/records/record_codec.hpp"

namespace tavoro::etims {

// A token read from a reply goes straight into memory that is wiped on release.
template <>
struct ValueCodec<SecretText> {
  // Reads a token out of an already parsed value. It leans on the string codec, so a token accepts
  // just what a plain string member accepts, and the reason for a refusal in `why` is the string
  // codec's own. `out` is assigned after the string has been read, so a refused value leaves the
  // earlier token in place.
  static bool read(const core::Json& value, SecretText& out, std::string& why) {
    std::string text;
    if (!ValueCodec<std::string>::read(value, text, why)) return false;
    out = SecretText(std::move(text));
    return true;
  }
  // The same read from a cursor over the text instead of a parsed value. The two overloads must go
  // on accepting the same input, or a token would read by one path and be refused by the other.
  static bool read(JsonCursor& in, SecretText& out, std::string& why) {
    std::string text;
    if (!ValueCodec<std::string>::read(in, text, why)) return false;
    out = SecretText(std::move(text));
    return true;
  }
  // Puts the token itself into the output as a JSON string, which lets a written Registration or
  // PairJoin read back with the same token. Text written from those records therefore has to be
  // handled as a secret.
  static void write(JsonWriter& out, const SecretText& value) { out.string(value.view()); }
};

// The two flags are the same for the specs below: an optional that is none is written as null, and
// members the spec does not name are skipped on reading. The order here also fixes the array form:
// [12,7,9,3] reads as invcNo 12, curRcptNo 7, totRcptNo 9 and rptNo 3, and an array of three or
// five values is refused.
TAVORO_ETIMS_SPEC(Numbers, kNoneAsNull, kUnknownSkipped, field<&Numbers::invc_no>("invcNo"),
                  field<&Numbers::cur_rcpt_no>("curRcptNo"),
                  field<&Numbers::tot_rcpt_no>("totRcptNo"), field<&Numbers::rpt_no>("rptNo"));
// Both amounts are signed whole numbers, so a returnCents of -2500 reads and writes back
// unchanged.
TAVORO_ETIMS_SPEC(RunningTotals, kNoneAsNull, kUnknownSkipped,
                  field<&RunningTotals::normal_cents>("normalCents"),
                  field<&RunningTotals::return_cents>("returnCents"));
// A fault inside `numbers` refuses the whole allocation, and the reason names the inner record,
// for example "struct Numbers: missing member `rptNo`".
TAVORO_ETIMS_SPEC(Allocation, kNoneAsNull, kUnknownSkipped, field<&Allocation::ref>("ref"),
                  field<&Allocation::numbers>("numbers"), field<&Allocation::totals>("totals"));
// `first` is a whole Numbers object, not a single number, so its four members must be present too.
TAVORO_ETIMS_SPEC(NumberBlock, kNoneAsNull, kUnknownSkipped, field<&NumberBlock::id>("id"),
                  field<&NumberBlock::size>("size"), field<&NumberBlock::first>("first"),
                  field<&NumberBlock::totals>("totals"));
TAVORO_ETIMS_SPEC(BlockReply, kNoneAsNull, kUnknownSkipped, field<&BlockReply::block>("block"));
// Here `used` is a plain number, while SettleRequest uses the same JSON name for a list of
// documents.
TAVORO_ETIMS_SPEC(BlockStatus, kNoneAsNull, kUnknownSkipped, field<&BlockStatus::id>("id"),
                  field<&BlockStatus::size>("size"), field<&BlockStatus::used>("used"));
// `block` is the one optional member: absent and null both read as none, and none is written back
// as null in this position. The other three must be present.
TAVORO_ETIMS_SPEC(Lease, kNoneAsNull, kUnknownSkipped, field<&Lease::holder>("holder"),
                  field<&Lease::mine>("mine"), field<&Lease::block>("block"),
                  field<&Lease::holder_seen_at>("holderSeenAt"));
TAVORO_ETIMS_SPEC(Till, kNoneAsNull, kUnknownSkipped, field<&Till::install_id>("installId"),
                  field<&Till::name>("name"), field<&Till::role>("role"),
                  field<&Till::paired_at>("pairedAt"), field<&Till::revoked>("revoked"),
                  field<&Till::seen_at>("seenAt"));
// offlineDays takes a fraction such as 2.5, but the amount, heartbeat and block size are integer
// fields, so 20000000.5 or "50" in quotes is refused.
TAVORO_ETIMS_SPEC(Settings, kNoneAsNull, kUnknownSkipped,
                  field<&Settings::client_version>("clientVersion"),
                  field<&Settings::offline_days>("offlineDays"),
                  field<&Settings::offline_amount_kes>("offlineAmountKes"),
                  field<&Settings::heartbeat_seconds>("heartbeatSeconds"),
                  field<&Settings::block_size>("blockSize"));
// Stored state is read back through these names as well. A new member that is not optional would
// make text stored without it unreadable, while a new optional one would read as none.
TAVORO_ETIMS_SPEC(LedgerState, kNoneAsNull, kUnknownSkipped,
                  field<&LedgerState::device_id>("deviceId"), field<&LedgerState::role>("role"),
                  field<&LedgerState::install_id>("installId"),
                  field<&LedgerState::environment>("environment"), field<&LedgerState::tin>("tin"),
                  field<&LedgerState::bhf_id>("bhfId"), field<&LedgerState::serial>("serial"),
                  field<&LedgerState::sdc_id>("sdcId"), field<&LedgerState::mrc_no>("mrcNo"),
                  field<&LedgerState::install_date>("installDate"),
                  field<&LedgerState::lease>("lease"), field<&LedgerState::tills>("tills"),
                  field<&LedgerState::settings>("settings"));
// `installToken` goes through the SecretText codec above. It is required, so a registration that
// lacks it is refused even when the ledger part is complete.
TAVORO_ETIMS_SPEC(Registration, kNoneAsNull, kUnknownSkipped,
                  field<&Registration::install_id>("installId"),
                  field<&Registration::install_token>("installToken"),
                  field<&Registration::ledger>("ledger"));
TAVORO_ETIMS_SPEC(PairStart, kNoneAsNull, kUnknownSkipped,
                  field<&PairStart::pairing_id>("pairingId"),
                  field<&PairStart::expires_at>("expiresAt"));
TAVORO_ETIMS_SPEC(PairCode, kNoneAsNull, kUnknownSkipped, field<&PairCode::code>("code"),
                  field<&PairCode::expires_at>("expiresAt"));
// Holds the three members of Registration with `sealed` in front of them.
TAVORO_ETIMS_SPEC(PairJoin, kNoneAsNull, kUnknownSkipped, field<&PairJoin::sealed>("sealed"),
                  field<&PairJoin::install_id>("installId"),
                  field<&PairJoin::install_token>("installToken"),
                  field<&PairJoin::ledger>("ledger"));
TAVORO_ETIMS_SPEC(DayNormal, kNoneAsNull, kUnknownSkipped, field<&DayNormal::count>("count"),
                  field<&DayNormal::first_rcpt_no>("firstRcptNo"),
                  field<&DayNormal::last_rcpt_no>("lastRcptNo"),
                  field<&DayNormal::amount_cents>("amountCents"),
                  field<&DayNormal::tax_cents>("taxCents"));
// Returns carry no receipt number range, so an array form or a copy of the DayNormal list would
// not fit here.
TAVORO_ETIMS_SPEC(DayReturns, kNoneAsNull, kUnknownSkipped, field<&DayReturns::count>("count"),
                  field<&DayReturns::amount_cents>("amountCents"),
                  field<&DayReturns::tax_cents>("taxCents"));
// The receipt range appears at this level and again inside `normal`. They are separate fields, and
// nothing here compares them.
TAVORO_ETIMS_SPEC(Day, kNoneAsNull, kUnknownSkipped, field<&Day::receipts>("receipts"),
                  field<&Day::first_rcpt_no>("firstRcptNo"),
                  field<&Day::last_rcpt_no>("lastRcptNo"), field<&Day::normal>("normal"),
                  field<&Day::returns>("returns"));
TAVORO_ETIMS_SPEC(ZReportReply, kNoneAsNull, kUnknownSkipped, field<&ZReportReply::rpt_no>("rptNo"),
                  field<&ZReportReply::closed_at>("closedAt"), field<&ZReportReply::day>("day"));
// `kind` is an enum in C++ but text in JSON: DocKind::Sale is written as "sale".
TAVORO_ETIMS_SPEC(SettleItem, kNoneAsNull, kUnknownSkipped, field<&SettleItem::ref>("ref"),
                  field<&SettleItem::kind>("kind"), field<&SettleItem::invc_no>("invcNo"),
                  field<&SettleItem::cur_rcpt_no>("curRcptNo"),
                  field<&SettleItem::tot_rcpt_no>("totRcptNo"),
                  field<&SettleItem::amount_cents>("amountCents"),
                  field<&SettleItem::tax_cents>("taxCents"),
                  field<&SettleItem::issued_at>("issuedAt"));

TAVORO_ETIMS_SPEC(RegisterLast, kNoneAsNull, kUnknownSkipped,
                  field<&RegisterLast::sale_invc_no>("saleInvcNo"),
                  field<&RegisterLast::rcpt_no>("rcptNo"),
                  field<&RegisterLast::zreport_rpt_no>("zreportRptNo"),
                  field<&RegisterLast::pchs_invc_no>("pchsInvcNo"));
// `last` is a nested object and stands between branchName and installDate in the body.
TAVORO_ETIMS_SPEC(RegisterRequest, kNoneAsNull, kUnknownSkipped,
                  field<&RegisterRequest::environment>("environment"),
                  field<&RegisterRequest::tin>("tin"), field<&RegisterRequest::bhf_id>("bhfId"),
                  field<&RegisterRequest::serial>("serial"),
                  field<&RegisterRequest::sdc_id>("sdcId"),
                  field<&RegisterRequest::mrc_no>("mrcNo"),
                  field<&RegisterRequest::dvc_id>("dvcId"),
                  field<&RegisterRequest::taxpayer_name>("taxpayerName"),
                  field<&RegisterRequest::branch_name>("branchName"),
                  field<&RegisterRequest::last>("last"),
                  field<&RegisterRequest::install_date>("installDate"),
                  field<&RegisterRequest::device_name>("deviceName"));
TAVORO_ETIMS_SPEC(PairStartRequest, kNoneAsNull, kUnknownSkipped,
                  field<&PairStartRequest::sealed>("sealed"));
TAVORO_ETIMS_SPEC(PairJoinRequest, kNoneAsNull, kUnknownSkipped,
                  field<&PairJoinRequest::pairing_id>("pairingId"),
                  field<&PairJoinRequest::device_name>("deviceName"));
TAVORO_ETIMS_SPEC(AllocateRequest, kNoneAsNull, kUnknownSkipped,
                  field<&AllocateRequest::ref>("ref"), field<&AllocateRequest::kind>("kind"),
                  field<&AllocateRequest::amount_cents>("amountCents"),
                  field<&AllocateRequest::tax_cents>("taxCents"));
// Repeats the four members of AllocateRequest in the same relative order, with three members ahead
// of them and the digest after them.
TAVORO_ETIMS_SPEC(CloudAllocateRequest, kNoneAsNull, kUnknownSkipped,
                  field<&CloudAllocateRequest::book_id>("bookId"),
                  field<&CloudAllocateRequest::doc_id>("docId"),
                  field<&CloudAllocateRequest::ticket>("ticket"),
                  field<&CloudAllocateRequest::ref>("ref"),
                  field<&CloudAllocateRequest::kind>("kind"),
                  field<&CloudAllocateRequest::amount_cents>("amountCents"),
                  field<&CloudAllocateRequest::tax_cents>("taxCents"),
                  field<&CloudAllocateRequest::cloud_digest>("cloudDigest"));
TAVORO_ETIMS_SPEC(BlockRequest, kNoneAsNull, kUnknownSkipped, field<&BlockRequest::size>("size"));
// `used` is written as an array of SettleItem objects, in the order the vector holds them.
TAVORO_ETIMS_SPEC(SettleRequest, kNoneAsNull, kUnknownSkipped,
                  field<&SettleRequest::block_id>("blockId"), field<&SettleRequest::used>("used"));
TAVORO_ETIMS_SPEC(LeaseRequest, kNoneAsNull, kUnknownSkipped, field<&LeaseRequest::take>("take"));
TAVORO_ETIMS_SPEC(TillRevokeRequest, kNoneAsNull, kUnknownSkipped,
                  field<&TillRevokeRequest::install_id>("installId"));
TAVORO_ETIMS_SPEC(ZReportRequest, kNoneAsNull, kUnknownSkipped,
                  field<&ZReportRequest::date>("date"));
TAVORO_ETIMS_SPEC(SeriesRequest, kNoneAsNull, kUnknownSkipped,
                  field<&SeriesRequest::series>("series"), field<&SeriesRequest::ref>("ref"));
TAVORO_ETIMS_SPEC(SeriesValue, kNoneAsNull, kUnknownSkipped, field<&SeriesValue::value>("value"));
TAVORO_ETIMS_SPEC(DaysRequest, kNoneAsNull, kUnknownSkipped, field<&DaysRequest::before>("before"));
// The days are an array of plain strings, read without a check of their layout or order.
TAVORO_ETIMS_SPEC(LedgerDays, kNoneAsNull, kUnknownSkipped, field<&LedgerDays::days>("days"));

}  // namespace tavoro::etims
