// What the cloud ledger fake keeps, and its operations over it: the server
// checks the caller's credential and hands each operation its parsed body.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kenya_time.hpp"

namespace tavoro::fakes {

struct LedgerInstall {
  std::string id;
  std::string token;
  std::string device_id;
  std::string name;
  std::string role;
  bool revoked = false;
  std::int64_t paired_at = 0;
  std::int64_t seen_at = 0;
};

struct LedgerNumbers {
  std::int64_t invc_no = 0;
  std::int64_t cur_rcpt_no = 0;
  std::int64_t tot_rcpt_no = 0;
  std::int64_t rpt_no = 0;
};

// A document the ledger numbered, or took back from a block.
struct LedgerDoc {
  std::string kind;  // "sale" or "credit_note"
  LedgerNumbers numbers;
  std::int64_t normal_before = 0;
  std::int64_t return_before = 0;
  std::int64_t amount_cents = 0;
  std::int64_t tax_cents = 0;
  std::int64_t issued_at = 0;
  std::string cloud_digest;  // empty unless a cloud station numbered it
};

struct LedgerBlock {
  std::string id;
  std::string holder;
  std::int64_t size = 0;
  LedgerNumbers first;
  std::int64_t normal_cents = 0;
  std::int64_t return_cents = 0;
  bool open = true;  // until settled, or dropped with its holder
};

struct LedgerDevice {
  std::string id;
  std::string environment;
  std::string tin;
  std::string bhf_id;
  std::string serial;
  std::string sdc_id;
  std::string mrc_no;
  std::string install_date;
  LedgerSettings settings;
  bool disabled = false;
  std::int64_t last_invc_no = 0;
  std::int64_t last_rcpt_no = 0;
  std::int64_t last_rpt_no = 0;
  std::int64_t normal_cents = 0;
  std::int64_t return_cents = 0;
  std::string lease_holder;
  std::int64_t holder_seen_at = 0;
  std::vector<std::string> installs;                                  // ids, in the order they came
  std::map<std::string, LedgerDoc> docs;                              // by reference
  std::map<std::string, std::map<std::string, std::int64_t>> series;  // name → ref → value
  std::map<std::string, std::int64_t> series_last;
  std::int64_t last_pchs_invc_no = 0;
  std::map<std::string, std::string> z_reports;  // day → reply text
  std::map<std::string, std::string> archives;   // cloud reference → archive text
};

struct LedgerPairing {
  std::string device_id;
  std::string sealed;
  std::int64_t expires_at = 0;
  bool used = false;
};

struct LedgerCloudDocument {
  std::string ticket;
  std::string document;  // JSON text
};

struct LedgerProof {
  std::string book_id;
  std::string install_id;
  std::int64_t expires_at = 0;
  bool used = false;
};

// Reserves a cloud document in its book (book id, document id, ticket, the
// document as the ledger read it to the station): none when the book reserved
// it, else the ledger's refusal.
struct LedgerReply;
using LedgerReserve = std::function<std::optional<LedgerReply>(
    const std::string&, const std::string&, const std::string&, const std::string&)>;

struct EtimsLedgerFake::State {
  FakeClock clock;
  std::int64_t pairing_lifetime_ms = 600'000;
  LedgerSettings default_settings;
  std::map<std::string, LedgerDevice> devices;
  std::map<std::string, LedgerInstall> installs;
  std::map<std::string, LedgerBlock> blocks;
  std::map<std::string, LedgerPairing> pairings;
  std::map<std::string, LedgerCloudDocument> cloud_documents;  // "bookId/docId"
  std::map<std::string, std::string> cloud_stations;           // bookId → device id
  std::map<std::string, LedgerProof> proofs;                   // proof → whom it names
  LedgerReserve reserve_in_book;                               // none: numbered unreserved
  std::uint64_t made = 0;                                      // counts the ids handed out
};

// An answer: status and JSON body text.
struct LedgerReply {
  int status = 200;
  std::string body;
};

LedgerReply ledger_refusal(int status, const std::string& error, const std::string& message);
// The device as `caller` sees it, members in the order the agent reads them.
core::Json ledger_state_of(const EtimsLedgerFake::State& state, const LedgerDevice& device,
                           const LedgerInstall& caller);
std::string new_ledger_secret(std::size_t bytes);  // lower-case hexadecimal

// The operations. `caller` is null only for "register" and "pair/join".
LedgerReply ledger_register(EtimsLedgerFake::State& state, const core::Json& body,
                            std::int64_t now);
LedgerReply ledger_numbering(EtimsLedgerFake::State& state, const std::string& path,
                             LedgerInstall& caller, const core::Json& body, std::int64_t now);
// "zreport/days": the KRA days before `before` with documents of the device.
LedgerReply ledger_days_with_documents(const LedgerDevice& device, const core::Json& body);
LedgerReply ledger_pair_join(EtimsLedgerFake::State& state, const core::Json& body,
                             std::int64_t now);
LedgerReply ledger_devices_and_cloud(EtimsLedgerFake::State& state, const std::string& path,
                                     LedgerInstall& caller, const core::Json& body,
                                     std::int64_t now);

}  // namespace tavoro::fakes
