// The cloud ledger fake's numbering: registration, the device state, number
// allocation (also for cloud books), the offline lease with its blocks and their
// settlement, the record series and the closing of days.
#include <openssl/rand.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/json.hpp"
#include "fakes/etims-ledger/etims_ledger_state.hpp"
#include "fakes/kenya_time.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;

// Requests reach ledger_numbering, which finds the caller's device and picks a handler by path;
// ledger_register must first have made that device and its install. Handlers check the JSON body
// before they move a counter, so a refusal leaves the numbering as it was. The counters and
// running totals in LedgerDevice are shared by online allocation, offline blocks, settlement and
// day closing, so a change to one of these affects the others. Repeats are recognised by a
// document reference, an open block or a date, and answered from what was stored. An offline
// holder takes the lease, asks for a block, settles it and only then can give the lease back.
LedgerReply answer_json(const Json& value) {
  return {200, value.dump()};
}

// The test for presence comes first because operator[] on a const Json must not be used with a key
// that is absent. contains is also false for a body that is not an object, so such a body fails
// here without throwing.
bool text_member(const Json& body, const char* name) {
  return body.contains(name) && body[name].is_string() && !body[name].get<std::string>().empty();
}

// Only JSON integers pass: 5 does, while 5.0 and "5" are refused, so the later get<std::int64_t>()
// calls never round a fraction or throw on text.
bool integer_member(const Json& body, const char* name) {
  return body.contains(name) && body[name].is_number_integer();
}

// Absent, wrongly typed and out-of-range fields get this same 400 answer; only the field name
// tells them apart.
LedgerReply missing(const char* name) {
  return ledger_refusal(400, "invalid", std::string("The request needs a valid ") + name + ".");
}

Json numbers_json(const LedgerNumbers& numbers) {
  Json out = Json::object();
  out["invcNo"] = numbers.invc_no;
  out["curRcptNo"] = numbers.cur_rcpt_no;
  out["totRcptNo"] = numbers.tot_rcpt_no;
  out["rptNo"] = numbers.rpt_no;
  return out;
}

Json totals_json(std::int64_t normal_cents, std::int64_t return_cents) {
  Json out = Json::object();
  out["normalCents"] = normal_cents;
  out["returnCents"] = return_cents;
  return out;
}

// The totals are the ones stored in the document from before it was counted. A repeated request
// therefore gets the same figures even after later sales have moved the device's totals on.
Json allocation_json(const std::string& ref, const LedgerDoc& doc) {
  Json out = Json::object();
  out["ref"] = ref;
  out["numbers"] = numbers_json(doc.numbers);
  out["totals"] = totals_json(doc.normal_before, doc.return_before);
  return out;
}

// Returns a pointer into state.blocks, or nullptr when the holder has nothing open. request_block
// hands back an open block instead of making a second one, so there is at most one to find.
const LedgerBlock* open_block_of(const EtimsLedgerFake::State& state, const std::string& holder) {
  for (const auto& [id, block] : state.blocks) {
    if (block.open && block.holder == holder) return &block;
  }
  return nullptr;
}

// Another computer holds the lease with numbers out: documents numbered now
// would come before the ones it is still issuing offline.
bool issuing_offline_elsewhere(const EtimsLedgerFake::State& state, const LedgerDevice& device,
                               const LedgerInstall& caller) {
  // A lease alone does not stop the others: all three conditions must hold, so a holder that has
  // not asked for a block, or has settled it, blocks nobody.
  return !device.lease_holder.empty() && device.lease_holder != caller.id &&
         open_block_of(state, device.lease_holder) != nullptr;
}

// Shared by allocate and take_lease, so a caller sees one error code whether it wanted a number or
// the lease.
LedgerReply lease_offline() {
  return ledger_refusal(409, "lease_offline",
                        "Another computer holds the offline lease with numbers still out.");
}

// The document fields of an allocation or a settle item; empty when all read.
std::string document_fault(const Json& item) {
  if (!text_member(item, "ref")) return "ref";
  // number_document and settle count whatever is not "sale" as a return, so an unknown kind has to
  // be stopped here or it would end up in the return total.
  if (!item.contains("kind") || (item["kind"] != "sale" && item["kind"] != "credit_note")) {
    return "kind";
  }
  if (!integer_member(item, "amountCents")) return "amountCents";
  if (!integer_member(item, "taxCents")) return "taxCents";
  return {};
}

// Moves the counters and totals at once, so it may run only after every check has passed. The body
// must already have gone through document_fault, because the fields are read here without a test.
LedgerDoc number_document(LedgerDevice& device, const Json& body, std::int64_t now) {
  LedgerDoc doc;
  doc.kind = body["kind"].get<std::string>();
  doc.amount_cents = body["amountCents"].get<std::int64_t>();
  doc.tax_cents = body["taxCents"].get<std::int64_t>();
  doc.issued_at = now;
  // Braced values are evaluated from left to right, so the third one sees the receipt counter
  // already raised. With last_invc_no 41, last_rcpt_no 57 and last_rpt_no 3 the document gets 42,
  // 58, 58 and 4. The report counter itself is only read; close_day raises it.
  doc.numbers = {++device.last_invc_no, ++device.last_rcpt_no, device.last_rcpt_no,
                 device.last_rpt_no + 1};
  // Taken before the amount is added below: a sale of 500 on a total of 2000 records 2000 and
  // leaves the device at 2500.
  doc.normal_before = device.normal_cents;
  doc.return_before = device.return_cents;
  (doc.kind == "sale" ? device.normal_cents : device.return_cents) += doc.amount_cents;
  return doc;
}

// The order of the steps matters: fields, cloud ticket, known reference, lease, book reservation
// and only then the numbers. A known reference is answered before the lease is looked at, so a
// retry succeeds even while another computer is issuing offline.
LedgerReply allocate(EtimsLedgerFake::State& state, LedgerDevice& device,
                     const LedgerInstall& caller, const Json& body, std::int64_t now, bool cloud) {
  if (const std::string fault = document_fault(body); !fault.empty()) return missing(fault.c_str());
  if (cloud && !text_member(body, "cloudDigest")) return missing("cloudDigest");
  const std::string ref = body["ref"].get<std::string>();
  std::string document_text;  // the cloud document the station was read
  if (cloud) {
    for (const char* name : {"bookId", "docId", "ticket"}) {
      if (!text_member(body, name)) return missing(name);
    }
    const auto document = state.cloud_documents.find(body["bookId"].get<std::string>() + "/" +
                                                     body["docId"].get<std::string>());
    // An unknown document and a wrong ticket give the same refusal, and this happens before the
    // reference lookup, so stored numbers are not returned for a cloud request without the
    // matching ticket.
    if (document == state.cloud_documents.end() ||
        document->second.ticket != body["ticket"].get<std::string>()) {
      return ledger_refusal(403, "ticket", "The ticket does not open this cloud document.");
    }
    document_text = document->second.document;
  }
  // A reference keeps the numbers it was given first, so a repeated issue
  // after a failure leaves no gap.
  if (const auto known = device.docs.find(ref); known != device.docs.end()) {
    // The reference alone is not enough for a cloud document: the digest must equal the stored
    // one, otherwise different content would receive numbers already given to something else.
    if (cloud && known->second.cloud_digest != body["cloudDigest"].get<std::string>()) {
      return ledger_refusal(409, "digest",
                            "This cloud reference already belongs to another fiscal document.");
    }
    return answer_json(allocation_json(ref, known->second));
  }
  if (issuing_offline_elsewhere(state, device, caller)) return lease_offline();
  // The hook is optional and runs before number_document, so a refusal from the book is passed on
  // as it is and uses up no number.
  if (cloud && state.reserve_in_book) {
    const std::optional<LedgerReply> refused =
        state.reserve_in_book(body["bookId"].get<std::string>(), body["docId"].get<std::string>(),
                              body["ticket"].get<std::string>(), document_text);
    if (refused) return *refused;
  }
  LedgerDoc doc = number_document(device, body, now);
  if (cloud) doc.cloud_digest = body["cloudDigest"].get<std::string>();
  // Built before the document is moved into the map, since doc can no longer be relied on after
  // std::move.
  const Json answer = allocation_json(ref, doc);
  device.docs.emplace(ref, std::move(doc));
  return answer_json(answer);
}

Json block_json(const LedgerBlock& block) {
  Json out = Json::object();
  out["id"] = block.id;
  out["size"] = block.size;
  out["first"] = numbers_json(block.first);
  out["totals"] = totals_json(block.normal_cents, block.return_cents);
  return out;
}

// Sets a run of numbers aside by moving the device's counters past it straight away. Only the
// lease holder may ask, and sizes run from 1 to 10000.
LedgerReply request_block(EtimsLedgerFake::State& state, LedgerDevice& device,
                          const LedgerInstall& caller, const Json& body) {
  if (!integer_member(body, "size") || body["size"].get<std::int64_t>() < 1 ||
      body["size"].get<std::int64_t>() > 10'000) {
    return missing("size");
  }
  if (device.lease_holder != caller.id) {
    return ledger_refusal(409, "not_holder",
                          "Take the offline lease before asking for a block of numbers.");
  }
  Json reply = Json::object();
  // A holder that lost the first answer gets its open block again, with the original size and
  // totals, whatever size it asks for now. Without this a retry would set aside a second run.
  if (const LedgerBlock* open = open_block_of(state, caller.id)) {
    reply["block"] = block_json(*open);
    return answer_json(reply);
  }
  LedgerBlock block;
  block.id = "blk-" + std::to_string(++state.made);
  block.holder = caller.id;
  block.size = body["size"].get<std::int64_t>();
  // With last_invc_no 41 and size 100 the block covers 42 to 141, and the counter goes to 141
  // below. The first numbers must be read before the counters move.
  block.first = {device.last_invc_no + 1, device.last_rcpt_no + 1, device.last_rcpt_no + 1,
                 device.last_rpt_no + 1};
  // A snapshot of the totals at the block's start. The device's own totals do not change until the
  // used documents are settled.
  block.normal_cents = device.normal_cents;
  block.return_cents = device.return_cents;
  device.last_invc_no += block.size;
  device.last_rcpt_no += block.size;
  reply["block"] = block_json(block);
  state.blocks.emplace(block.id, block);
  return answer_json(reply);
}

// Books the documents issued from a block and closes it. A block that is already closed skips all
// of that and just returns the state, so a repeated settle does not add the amounts twice.
LedgerReply settle(EtimsLedgerFake::State& state, LedgerDevice& device, LedgerInstall& caller,
                   const Json& body) {
  if (!text_member(body, "blockId")) return missing("blockId");
  if (!body.contains("used") || !body["used"].is_array()) return missing("used");
  const auto found = state.blocks.find(body["blockId"].get<std::string>());
  // Another install's block gets the same answer as one that does not exist.
  if (found == state.blocks.end() || found->second.holder != caller.id) {
    return ledger_refusal(404, "unknown_block", "This block of numbers is not known.");
  }
  LedgerBlock& block = found->second;
  if (block.open) {
    // The whole list is checked before anything is booked. One bad item refuses the request with
    // the totals untouched and the block still open, so the holder can send it again.
    for (const Json& item : body["used"]) {
      if (const std::string fault = document_fault(item); !fault.empty()) {
        return missing(fault.c_str());
      }
      for (const char* name : {"invcNo", "curRcptNo", "totRcptNo", "issuedAt"}) {
        if (!integer_member(item, name)) return missing(name);
      }
      const std::int64_t invc_no = item["invcNo"].get<std::int64_t>();
      // The upper bound is exclusive: first 42 with size 100 accepts 42 to 141 and refuses 142.
      if (invc_no < block.first.invc_no || invc_no >= block.first.invc_no + block.size) {
        return ledger_refusal(400, "invalid", "A settled document is outside its block.");
      }
    }
    for (const Json& item : body["used"]) {
      LedgerDoc doc;
      doc.kind = item["kind"].get<std::string>();
      // The numbers come from the holder, which issued them offline, but the report number is the
      // one fixed when the block was made.
      doc.numbers = {item["invcNo"].get<std::int64_t>(), item["curRcptNo"].get<std::int64_t>(),
                     item["totRcptNo"].get<std::int64_t>(), block.first.rpt_no};
      doc.amount_cents = item["amountCents"].get<std::int64_t>();
      doc.tax_cents = item["taxCents"].get<std::int64_t>();
      doc.issued_at = item["issuedAt"].get<std::int64_t>();
      // The totals run on from item to item, so the order of the list decides which figures each
      // document records as its own before-totals.
      doc.normal_before = device.normal_cents;
      doc.return_before = device.return_cents;
      (doc.kind == "sale" ? device.normal_cents : device.return_cents) += doc.amount_cents;
      device.docs.emplace(item["ref"].get<std::string>(), doc);
    }
    // A block is the device's last numbering while nothing came after it: its
    // unused numbers go back, so the next document follows the last one used
    // without a gap, as KRA expects. Once another computer numbered after the
    // block, its unused numbers are gone.
    const bool last_numbered = device.last_invc_no == block.first.invc_no + block.size - 1 &&
                               device.last_rcpt_no == block.first.cur_rcpt_no + block.size - 1;
    if (last_numbered) {
      // Starting one below the block covers the case of nothing used. For a block of 42 to 141,
      // used up to 44, the counter returns to 44 and the next document gets 45; with an empty list
      // it returns to 41 and 42 is given out again.
      std::int64_t last_invc_no = block.first.invc_no - 1;
      std::int64_t last_rcpt_no = block.first.cur_rcpt_no - 1;
      for (const Json& item : body["used"]) {
        last_invc_no = std::max(last_invc_no, item["invcNo"].get<std::int64_t>());
        last_rcpt_no = std::max(last_rcpt_no, item["curRcptNo"].get<std::int64_t>());
      }
      device.last_invc_no = last_invc_no;
      device.last_rcpt_no = last_rcpt_no;
    }
    block.open = false;
  }
  return answer_json(ledger_state_of(state, device, caller));
}

// Taking a lease one already holds, or giving back one that is not held, changes nothing and still
// answers with the state. A lease can be taken over from another holder as long as that one has no
// open block.
LedgerReply take_lease(EtimsLedgerFake::State& state, LedgerDevice& device, LedgerInstall& caller,
                       const Json& body, std::int64_t now) {
  if (!body.contains("take") || !body["take"].is_boolean()) return missing("take");
  if (body["take"].get<bool>()) {
    if (device.lease_holder != caller.id) {
      if (issuing_offline_elsewhere(state, device, caller)) return lease_offline();
      device.lease_holder = caller.id;
      device.holder_seen_at = now;
    }
  } else if (device.lease_holder == caller.id) {
    // Giving the lease back with a block open would lift the guard in issuing_offline_elsewhere,
    // and others could number documents while offline ones are still unsettled.
    if (open_block_of(state, caller.id) != nullptr) {
      return ledger_refusal(409, "block_open",
                            "Settle the offline block before giving the lease back.");
    }
    device.lease_holder.clear();
  }
  return answer_json(ledger_state_of(state, device, caller));
}

// Each series counts separately and keeps its values by reference, so asking again with the same
// reference returns the first value and does not advance the counter.
LedgerReply next_series(LedgerDevice& device, const Json& body) {
  if (!text_member(body, "series")) return missing("series");
  if (!text_member(body, "ref")) return missing("ref");
  const std::string series = body["series"].get<std::string>();
  auto& values = device.series[series];
  const std::string ref = body["ref"].get<std::string>();
  auto found = values.find(ref);
  if (found == values.end()) {
    // Purchases go on from the last number KRA held for the device.
    const std::int64_t start = series == "pchs" ? device.last_pchs_invc_no : 0;
    // try_emplace uses start only when the series has no counter yet. With last_pchs_invc_no 7 the
    // first "pchs" reference gets 8, while another series begins at 1. The counter is held by
    // reference, so ++last also updates the stored value.
    auto& last = device.series_last.try_emplace(series, start).first->second;
    found = values.emplace(ref, ++last).first;
  }
  Json reply = Json::object();
  reply["value"] = found->second;
  return answer_json(reply);
}

// Adds up the documents whose issue time falls on the given day in Kenya, which for settled ones
// is the time the holder reported. A day without documents gives zeros throughout, including the
// first and last receipt numbers.
Json day_json(const LedgerDevice& device, const std::string& day) {
  std::int64_t receipts = 0, first = 0, last = 0;
  std::int64_t normal_count = 0, normal_first = 0, normal_last = 0, normal_amount = 0,
               normal_tax = 0;
  std::int64_t returns_count = 0, returns_amount = 0, returns_tax = 0;
  for (const auto& [ref, doc] : device.docs) {
    if (kenya_day(doc.issued_at) != day) continue;
    const std::int64_t number = doc.numbers.cur_rcpt_no;
    // Documents are keyed by reference, not by receipt number, so the lowest and highest have to
    // be searched for. The first match sets both; otherwise the starting 0 would win each min.
    first = receipts == 0 ? number : std::min(first, number);
    last = receipts == 0 ? number : std::max(last, number);
    ++receipts;
    if (doc.kind == "sale") {
      normal_first = normal_count == 0 ? number : std::min(normal_first, number);
      normal_last = normal_count == 0 ? number : std::max(normal_last, number);
      ++normal_count;
      normal_amount += doc.amount_cents;
      normal_tax += doc.tax_cents;
    } else {
      ++returns_count;
      returns_amount += doc.amount_cents;
      returns_tax += doc.tax_cents;
    }
  }
  Json normal = Json::object();
  normal["count"] = normal_count;
  normal["firstRcptNo"] = normal_first;
  normal["lastRcptNo"] = normal_last;
  normal["amountCents"] = normal_amount;
  normal["taxCents"] = normal_tax;
  Json returns = Json::object();
  returns["count"] = returns_count;
  returns["amountCents"] = returns_amount;
  returns["taxCents"] = returns_tax;
  Json out = Json::object();
  out["receipts"] = receipts;
  out["firstRcptNo"] = first;
  out["lastRcptNo"] = last;
  out["normal"] = std::move(normal);
  out["returns"] = std::move(returns);
  return out;
}

// Closes a day once and keeps the answer as text. Asking again returns that text with the same
// report number and closing time, even if documents for the day were settled in between.
LedgerReply close_day(LedgerDevice& device, const Json& body, std::int64_t now) {
  const bool day =
      text_member(body, "date") && body["date"].get<std::string>().size() == 8 &&
      body["date"].get<std::string>().find_first_not_of("0123456789") == std::string::npos;
  if (!day) return missing("date");
  const std::string date = body["date"].get<std::string>();
  if (const auto closed = device.z_reports.find(date); closed != device.z_reports.end()) {
    return {200, closed->second};
  }
  // Both sides are day strings with the same layout, so comparing text compares days. The current
  // day is refused too, and before the report counter moves, so no report number is lost.
  if (date >= kenya_day(now)) {
    return ledger_refusal(400, "day_open", "Only a day that has ended can be closed.");
  }
  Json reply = Json::object();
  // This is the number that documents issued since the previous closing already carry, as
  // number_document gives them last_rpt_no + 1.
  reply["rptNo"] = ++device.last_rpt_no;
  reply["closedAt"] = now;
  reply["day"] = day_json(device, date);
  device.z_reports.emplace(date, reply.dump());
  return answer_json(reply);
}

}  // namespace

// Callers branch on the short error code; the message is the readable text beside it.
LedgerReply ledger_refusal(int status, const std::string& error, const std::string& message) {
  Json body = Json::object();
  body["error"] = error;
  body["message"] = message;
  return {status, body.dump()};
}

// Each byte becomes two hex digits, high half first, so 0xA7 gives "a7" and 24 bytes give 48
// characters. It throws when OpenSSL cannot deliver random bytes, so a half-filled buffer is never
// used.
std::string new_ledger_secret(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("ledger fake: no random bytes");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : raw) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

// The shared answer of registration, heartbeat, lease and settle. Device fields are the same for
// each caller; role, installId and the lease's "mine" depend on who asks.
Json ledger_state_of(const EtimsLedgerFake::State& state, const LedgerDevice& device,
                     const LedgerInstall& caller) {
  Json lease = Json::object();
  lease["holder"] = device.lease_holder;
  lease["mine"] = !device.lease_holder.empty() && device.lease_holder == caller.id;
  // With no holder the search is skipped, and "block" is written as null rather than left out.
  const LedgerBlock* block =
      device.lease_holder.empty() ? nullptr : open_block_of(state, device.lease_holder);
  if (block != nullptr) {
    Json status = Json::object();
    status["id"] = block->id;
    status["size"] = block->size;
    status["used"] = 0;  // known only once the holder settles
    lease["block"] = std::move(status);
  } else {
    lease["block"] = nullptr;
  }
  lease["holderSeenAt"] = device.holder_seen_at;
  Json tills = Json::array();
  for (const std::string& id : device.installs) {
    // at() throws for an id that is not in state.installs, so an install must be in that map
    // before this runs for its device. Revoked installs stay listed, with their flag.
    const LedgerInstall& install = state.installs.at(id);
    Json till = Json::object();
    till["installId"] = install.id;
    till["name"] = install.name;
    till["role"] = install.role;
    till["pairedAt"] = install.paired_at;
    till["revoked"] = install.revoked;
    till["seenAt"] = install.seen_at;
    tills.push_back(std::move(till));
  }
  Json settings = Json::object();
  settings["clientVersion"] = device.settings.client_version;
  settings["offlineDays"] = device.settings.offline_days;
  settings["offlineAmountKes"] = device.settings.offline_amount_kes;
  settings["heartbeatSeconds"] = device.settings.heartbeat_seconds;
  settings["blockSize"] = device.settings.block_size;
  Json out = Json::object();
  out["deviceId"] = device.id;
  out["role"] = caller.role;
  out["installId"] = caller.id;
  out["environment"] = device.environment;
  out["tin"] = device.tin;
  out["bhfId"] = device.bhf_id;
  out["serial"] = device.serial;
  out["sdcId"] = device.sdc_id;
  out["mrcNo"] = device.mrc_no;
  out["installDate"] = device.install_date;
  out["lease"] = std::move(lease);
  out["tills"] = std::move(tills);
  out["settings"] = std::move(settings);
  return out;
}

// Creates a device or renews a known one, then adds a fresh master install. All fields are checked
// first, so a refused registration makes no device and revokes nobody.
LedgerReply ledger_register(EtimsLedgerFake::State& state, const Json& body, std::int64_t now) {
  for (const char* name :
       {"environment", "tin", "bhfId", "serial", "sdcId", "mrcNo", "installDate", "deviceName"}) {
    if (!text_member(body, name)) return missing(name);
  }
  if (!body.contains("last") || !body["last"].is_object()) return missing("last");
  const Json& last = body["last"];
  for (const char* name : {"saleInvcNo", "rcptNo", "zreportRptNo", "pchsInvcNo"}) {
    if (!integer_member(last, name)) return missing(name);
  }
  const auto text = [&](const char* name) { return body[name].get<std::string>(); };
  LedgerDevice* device = nullptr;
  for (auto& [id, known] : state.devices) {
    // All four values must match for a device to count as known; the same tin and branch with
    // another serial makes a new device with its own numbering.
    if (known.environment == text("environment") && known.tin == text("tin") &&
        known.bhf_id == text("bhfId") && known.serial == text("serial")) {
      device = &known;
    }
  }
  if (device == nullptr) {
    LedgerDevice made;
    // One counter serves devices, installs and blocks. Starting from 0, a first registration makes
    // dev-1 and ins-2, and the next block would be blk-3.
    made.id = "dev-" + std::to_string(++state.made);
    made.environment = text("environment");
    made.tin = text("tin");
    made.bhf_id = text("bhfId");
    made.serial = text("serial");
    made.install_date = text("installDate");
    made.settings = state.default_settings;
    device = &state.devices.emplace(made.id, made).first->second;
  } else {
    // Set up again with KRA: the new computer is the master, the old one is
    // removed, the tills stay.
    for (const std::string& id : device->installs) {
      LedgerInstall& install = state.installs.at(id);
      if (install.role == "master") install.revoked = true;
      // Applies to tills as well as the old master: whichever install held the lease loses it, so
      // the renewed device starts with no holder.
      if (device->lease_holder == id) device->lease_holder.clear();
    }
  }
  device->sdc_id = text("sdcId");
  device->mrc_no = text("mrcNo");
  // The ledger goes on from whichever is further: its own numbers or KRA's.
  device->last_invc_no = std::max(device->last_invc_no, last["saleInvcNo"].get<std::int64_t>());
  // The counters never go back here: with 57 stored and 50 sent, 57 stays, so a receipt number
  // already given out is not given again.
  device->last_rcpt_no = std::max(device->last_rcpt_no, last["rcptNo"].get<std::int64_t>());
  device->last_rpt_no = std::max(device->last_rpt_no, last["zreportRptNo"].get<std::int64_t>());
  device->last_pchs_invc_no =
      std::max(device->last_pchs_invc_no, last["pchsInvcNo"].get<std::int64_t>());

  LedgerInstall install;
  install.id = "ins-" + std::to_string(++state.made);
  install.token = new_ledger_secret(24);
  install.device_id = device->id;
  install.name = text("deviceName");
  install.role = "master";
  install.paired_at = now;
  install.seen_at = now;
  device->installs.push_back(install.id);
  // The install has to be stored before ledger_state_of runs below, because its id is already in
  // device->installs and is looked up there.
  const LedgerInstall& kept = state.installs.emplace(install.id, install).first->second;

  Json reply = Json::object();
  reply["installId"] = kept.id;
  reply["installToken"] = kept.token;
  reply["ledger"] = ledger_state_of(state, *device, kept);
  return answer_json(reply);
}

// The caller must belong to a device in state.devices, since at() throws otherwise. Unlisted paths
// fall through to close_day, so a new path needs its own line above the last return.
LedgerReply ledger_numbering(EtimsLedgerFake::State& state, const std::string& path,
                             LedgerInstall& caller, const Json& body, std::int64_t now) {
  LedgerDevice& device = state.devices.at(caller.device_id);
  // Every request by the holder counts as a sign of life, even one that is refused later. It is
  // set before the dispatch so that a heartbeat already reports the new time.
  if (device.lease_holder == caller.id) device.holder_seen_at = now;
  if (path == "heartbeat") return answer_json(ledger_state_of(state, device, caller));
  if (path == "allocate") return allocate(state, device, caller, body, now, false);
  if (path == "cloud/allocate") return allocate(state, device, caller, body, now, true);
  if (path == "block") return request_block(state, device, caller, body);
  if (path == "settle") return settle(state, device, caller, body);
  if (path == "lease") return take_lease(state, device, caller, body, now);
  if (path == "counter") return next_series(device, body);
  if (path == "zreport/days") return ledger_days_with_documents(device, body);
  return close_day(device, body, now);
}

}  // namespace tavoro::fakes
