// The records of the cloud ledger exchange: the replies the agent reads (numbers,
// blocks, the device's state with its lease, tills and settings, registration,
// pairing, closed days) and the request bodies it sends. A reply that does not
// read is the ledger client's LEDGER_UNAVAILABLE; the stored state that does not
// read back is STORAGE_ERROR. The readers check kinds and presence, never ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "etims-agent/records/enums.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/secret_text.hpp"

namespace tavoro::etims {

// The four numbers that travel together in an allocation and at the start of a block. They share
// one type, so swapping two members here still compiles but changes what a positional initializer
// such as Numbers{12, 7, 9, 3} means.
struct Numbers {
  std::int64_t invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::int64_t rpt_no = 0;
  bool operator==(const Numbers&) const = default;
};

// Whole cents held as signed integers, so sums carry no rounding and a negative amount can be
// represented.
struct RunningTotals {
  std::int64_t normal_cents = 0;
  std::int64_t return_cents = 0;
  bool operator==(const RunningTotals&) const = default;
};

// The numbers given for one `ref`, along with the totals that came in the same reply.
struct Allocation {
  std::string ref;
  Numbers numbers;
  RunningTotals totals;
  bool operator==(const Allocation&) const = default;
};

// A run of `size` numbers described by its first set. The reader does not check `size` or `first`,
// so a zero or negative size arrives here as it was sent.
struct NumberBlock {
  std::string id;
  std::int64_t size = 0;
  Numbers first;
  RunningTotals totals;
  bool operator==(const NumberBlock&) const = default;
};

// A wrapper that exists for the shape of the reply, which puts the block one level down under
// "block".
struct BlockReply {
  NumberBlock block;
  bool operator==(const BlockReply&) const = default;
};

// Describes a block by how much of it is used, without the numbers or totals that NumberBlock has.
// With size 50 and used 7, 43 are left; nothing here keeps `used` from exceeding `size`.
struct BlockStatus {
  std::string id;
  std::int64_t size = 0;
  std::int64_t used = 0;
  bool operator==(const BlockStatus&) const = default;
};

struct Lease {
  std::string holder;
  bool mine = false;
  // None means the lease has no block, whether the reply left the member out or sent null. Test it
  // before use.
  std::optional<BlockStatus> block;
  std::int64_t holder_seen_at = 0;
  bool operator==(const Lease&) const = default;
};

// `role` is kept as text, so a value this code does not know still reads. The time fields need 64
// bits: a value such as 1717160529000 does not fit in 32.
struct Till {
  std::string install_id;
  std::string name;
  std::string role;
  std::int64_t paired_at = 0;
  bool revoked = false;
  std::int64_t seen_at = 0;
  bool operator==(const Till&) const = default;
};

struct Settings {
  std::string client_version;
  // A double because the value may have a fraction, such as 2.5. The other numeric settings are
  // whole.
  double offline_days = 0;
  std::int64_t offline_amount_kes = 0;
  std::int64_t heartbeat_seconds = 0;
  std::int64_t block_size = 0;
  bool operator==(const Settings&) const = default;
};

// The device's state as one unit. `lease`, `tills` and `settings` must each be present in the
// text, and the defaulted comparison covers them as well, so two states differ if a single till's
// `seen_at` does.
struct LedgerState {
  std::string device_id;
  std::string role;
  std::string install_id;
  std::string environment;
  std::string tin;
  std::string bhf_id;
  std::string serial;
  std::string sdc_id;
  std::string mrc_no;
  std::string install_date;
  Lease lease;
  // May be empty, but the member itself must be in the text: "tills":[] reads and a missing
  // `tills` is refused. Order is kept and counts in comparison.
  std::vector<Till> tills;
  Settings settings;
  bool operator==(const LedgerState&) const = default;
};

// Has no operator==, unlike the records without a token. A defaulted one would need SecretText to
// be comparable, so the tests compare the written text instead.
struct Registration {
  std::string install_id;
  SecretText install_token;
  LedgerState ledger;
};

// Carries the pairing's id, whereas PairCode carries the code. Both have `expires_at`, but neither
// text reads as the other because the first member is required.
struct PairStart {
  std::string pairing_id;
  std::int64_t expires_at = 0;
  bool operator==(const PairStart&) const = default;
};

// The answer of a pairing start on the master: the code as shown, in groups.
struct PairCode {
  std::string code;
  std::int64_t expires_at = 0;
  bool operator==(const PairCode&) const = default;
};

// Lacks operator== for the same reason as Registration, as it also holds a token.
struct PairJoin {
  std::string sealed;
  std::string install_id;
  SecretText install_token;
  LedgerState ledger;
};

// For a day without documents the fields are zero, not absent, so check `count` before using the
// receipt range.
struct DayNormal {
  std::int64_t count = 0;
  std::int64_t first_rcpt_no = 0;
  std::int64_t last_rcpt_no = 0;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  bool operator==(const DayNormal&) const = default;
};

struct DayReturns {
  std::int64_t count = 0;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  bool operator==(const DayReturns&) const = default;
};

// `receipts` and the two halves' `count` fields are stored as received. Nothing here derives one
// from the others or checks that they add up.
struct Day {
  std::int64_t receipts = 0;
  std::int64_t first_rcpt_no = 0;
  std::int64_t last_rcpt_no = 0;
  DayNormal normal;
  DayReturns returns;
  bool operator==(const Day&) const = default;
};

struct ZReportReply {
  std::int64_t rpt_no = 0;
  std::int64_t closed_at = 0;
  Day day;
  bool operator==(const ZReportReply&) const = default;
};

// One document issued from a leased block, an element of the settle body.
struct SettleItem {
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::int64_t invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  std::int64_t issued_at = 0;
  bool operator==(const SettleItem&) const = default;
};

// ---- request bodies ----------------------------------------------------------

struct RegisterLast {
  // The four fields share one type and are filled by position in places, as in RegisterLast{10,
  // 20, 3, 4}, so their order is part of how callers use them.
  std::int64_t sale_invc_no = 0;
  std::int64_t rcpt_no = 0;
  std::int64_t zreport_rpt_no = 0;
  std::int64_t pchs_invc_no = 0;
  bool operator==(const RegisterLast&) const = default;
};

struct RegisterRequest {
  std::string environment;
  std::string tin;
  // Text, not a number, so that a value such as "00" keeps its leading zero.
  std::string bhf_id;
  std::string serial;
  std::string sdc_id;
  std::string mrc_no;
  std::string dvc_id;
  std::string taxpayer_name;
  std::string branch_name;
  RegisterLast last;
  // Sent exactly as given. The leading zero of "01012024" survives because this is text, and the
  // layout is not checked here.
  std::string install_date;
  std::string device_name;
  bool operator==(const RegisterRequest&) const = default;
};

struct PairStartRequest {
  std::string sealed;
  bool operator==(const PairStartRequest&) const = default;
};

struct PairJoinRequest {
  std::string pairing_id;
  std::string device_name;
  bool operator==(const PairJoinRequest&) const = default;
};

// `kind` starts as Sale, so a caller that allocates for another kind of document must set it;
// leaving it out gives no error.
struct AllocateRequest {
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  bool operator==(const AllocateRequest&) const = default;
};

// AllocateRequest's members with a book, a document, a ticket and a digest added. Nine of the
// usual positional mistakes would compile, since five of the members are strings.
struct CloudAllocateRequest {
  std::string book_id;
  std::string doc_id;
  std::string ticket;
  std::string ref;
  DocKind kind = DocKind::Sale;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  std::string cloud_digest;
  bool operator==(const CloudAllocateRequest&) const = default;
};

struct BlockRequest {
  std::int64_t size = 0;
  bool operator==(const BlockRequest&) const = default;
};

// Reports the documents issued from the block named by `block_id`. An empty `used` is a valid
// value of this type.
struct SettleRequest {
  std::string block_id;
  std::vector<SettleItem> used;
  bool operator==(const SettleRequest&) const = default;
};

// Defaults to false, so a default-constructed request does not ask to take the lease.
struct LeaseRequest {
  bool take = false;
  bool operator==(const LeaseRequest&) const = default;
};

struct TillRevokeRequest {
  std::string install_id;
  bool operator==(const TillRevokeRequest&) const = default;
};

struct ZReportRequest {
  std::string date;
  bool operator==(const ZReportRequest&) const = default;
};

struct SeriesRequest {
  std::string series;
  std::string ref;
  bool operator==(const SeriesRequest&) const = default;
};

// A single number inside an object, so the reply is {"value":5} and not a bare 5.
struct SeriesValue {
  std::int64_t value = 0;
  bool operator==(const SeriesValue&) const = default;
};

// The KRA days before `before` on which the ledger numbered documents of the
// device, from any of its computers.
struct DaysRequest {
  std::string before;
  bool operator==(const DaysRequest&) const = default;
};

struct LedgerDays {
  std::vector<std::string> days;
  bool operator==(const LedgerDays&) const = default;
};

// The codec finds a record's spec through these overloads, with the tag's type choosing among
// them. A new record needs its declaration here and a matching TAVORO_ETIMS_SPEC in the source
// file; without the second, code that uses the record does not link.
const RecordShape& record_spec(RecordTag<Numbers>);
const RecordShape& record_spec(RecordTag<RunningTotals>);
const RecordShape& record_spec(RecordTag<Allocation>);
const RecordShape& record_spec(RecordTag<NumberBlock>);
const RecordShape& record_spec(RecordTag<BlockReply>);
const RecordShape& record_spec(RecordTag<BlockStatus>);
const RecordShape& record_spec(RecordTag<Lease>);
const RecordShape& record_spec(RecordTag<Till>);
const RecordShape& record_spec(RecordTag<Settings>);
const RecordShape& record_spec(RecordTag<LedgerState>);
const RecordShape& record_spec(RecordTag<Registration>);
const RecordShape& record_spec(RecordTag<PairStart>);
const RecordShape& record_spec(RecordTag<PairCode>);
const RecordShape& record_spec(RecordTag<PairJoin>);
const RecordShape& record_spec(RecordTag<DayNormal>);
const RecordShape& record_spec(RecordTag<DayReturns>);
const RecordShape& record_spec(RecordTag<Day>);
const RecordShape& record_spec(RecordTag<ZReportReply>);
const RecordShape& record_spec(RecordTag<SettleItem>);
const RecordShape& record_spec(RecordTag<RegisterLast>);
const RecordShape& record_spec(RecordTag<RegisterRequest>);
const RecordShape& record_spec(RecordTag<PairStartRequest>);
const RecordShape& record_spec(RecordTag<PairJoinRequest>);
const RecordShape& record_spec(RecordTag<AllocateRequest>);
const RecordShape& record_spec(RecordTag<CloudAllocateRequest>);
const RecordShape& record_spec(RecordTag<BlockRequest>);
const RecordShape& record_spec(RecordTag<SettleRequest>);
const RecordShape& record_spec(RecordTag<LeaseRequest>);
const RecordShape& record_spec(RecordTag<TillRevokeRequest>);
const RecordShape& record_spec(RecordTag<ZReportRequest>);
const RecordShape& record_spec(RecordTag<SeriesRequest>);
const RecordShape& record_spec(RecordTag<SeriesValue>);
const RecordShape& record_spec(RecordTag<DaysRequest>);
const RecordShape& record_spec(RecordTag<LedgerDays>);

}  // namespace tavoro::etims
