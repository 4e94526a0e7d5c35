// The cloud ledger fake's pairing of tills (start on the master, join with the
// pairing id, removal) and the cloud station's requests (the cloud book's
// document, the station proof, a reference's digest and archive).
#include <openssl/rand.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "core/json.hpp"
#include "fakes/etims-ledger/etims_ledger_state.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;

// Answers the ledger fake's pairing, till and cloud requests out of one shared State. A pairing
// begun by a master parks its sealed text under a short id, and the later join, which has no
// caller yet, finds the device through that id and becomes a new till install. The remaining
// operations come through one dispatcher, which looks up the caller's device first. Each operation
// checks its members before it changes the state, so a refusal leaves the state as it was.
constexpr std::size_t kMaxSealed = 4096;
constexpr std::int64_t kProofLifetimeMs = 600'000;  // a proof is for one ticket request, soon after

// Missing, non-string and empty members all count as not given, so callers may read the member as
// a string afterwards without a further check.
bool given_text(const Json& body, const char* name) {
  return body.contains(name) && body[name].is_string() && !body[name].get<std::string>().empty();
}

LedgerReply needs(const char* name) {
  return ledger_refusal(400, "invalid", std::string("The request needs a valid ") + name + ".");
}

LedgerReply not_master() {
  return ledger_refusal(403, "not_master", "Only the master computer can do this.");
}

// Eight characters of the pairing code's alphabet.
std::string new_pairing_id() {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  // One byte gives one character: 42 % 32 = 10 picks 'A'. As 256 is a multiple of 32, every
  // character is equally likely; an alphabet of another length would need a different mapping.
  unsigned char raw[8];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("ledger fake: no random bytes");
  std::string id;
  for (unsigned char byte : raw) id += kAlphabet[byte % 32];
  return id;
}

// The sealed text is stored unopened and handed to the joining computer as it came. Its limit is
// counted in bytes, and a text of exactly kMaxSealed bytes still passes.
LedgerReply start_pairing(EtimsLedgerFake::State& state, const LedgerInstall& caller,
                          const Json& body, std::int64_t now) {
  if (caller.role != "master") return not_master();
  if (!given_text(body, "sealed") || body["sealed"].get<std::string>().size() > kMaxSealed) {
    return needs("sealed");
  }
  // Ids are the map's keys, so a new one is drawn until it is free. Used and expired pairings stay
  // in the map and keep their ids taken.
  std::string id = new_pairing_id();
  while (state.pairings.contains(id)) id = new_pairing_id();
  LedgerPairing pairing{caller.device_id, body["sealed"].get<std::string>(),
                        now + state.pairing_lifetime_ms, false};
  state.pairings.emplace(id, pairing);
  Json reply = Json::object();
  reply["pairingId"] = id;
  reply["expiresAt"] = pairing.expires_at;
  return {200, reply.dump()};
}

LedgerReply revoke_till(EtimsLedgerFake::State& state, const LedgerInstall& caller,
                        const Json& body) {
  if (caller.role != "master") return not_master();
  if (!given_text(body, "installId")) return needs("installId");
  LedgerDevice& device = state.devices.at(caller.device_id);
  const auto till = state.installs.find(body["installId"].get<std::string>());
  // A till of another device gets the same answer as an unknown id. The role test also keeps a
  // master from removing itself.
  if (till == state.installs.end() || till->second.device_id != device.id ||
      till->second.role != "till") {
    return ledger_refusal(404, "unknown_till", "This computer is not a till of the device.");
  }
  // The install stays in the maps with its mark, so removing the same till again gives the same
  // kind of reply instead of a 404.
  till->second.revoked = true;
  // A removed till cannot settle: its numbers out are given up with its lease.
  if (device.lease_holder == till->second.id) device.lease_holder.clear();
  // Blocks of all devices share one map, so the holder's install id picks out the till's own.
  for (auto& [id, block] : state.blocks) {
    if (block.holder == till->second.id) block.open = false;
  }
  return {200, ledger_state_of(state, device, caller).dump()};
}

LedgerReply cloud_document(const EtimsLedgerFake::State& state, const Json& body) {
  for (const char* name : {"bookId", "docId", "ticket"}) {
    if (!given_text(body, name)) return needs(name);
  }
  // Documents are keyed by both ids joined with a slash: book "b1" and document "d7" are found
  // under "b1/d7". The ticket is compared only once the document is found, hence 404 before 403.
  const auto found = state.cloud_documents.find(body["bookId"].get<std::string>() + "/" +
                                                body["docId"].get<std::string>());
  if (found == state.cloud_documents.end()) {
    return ledger_refusal(404, "unknown_document", "The cloud book has no such document.");
  }
  if (found->second.ticket != body["ticket"].get<std::string>()) {
    return ledger_refusal(403, "ticket", "The ticket does not open this cloud document.");
  }
  Json reply = Json::object();
  // Parsing the stored text nests the document in the reply as JSON; assigning the text itself
  // would send it as one quoted string.
  reply["document"] = core::parse_json(found->second.document);
  return {200, reply.dump()};
}

LedgerReply station_proof(EtimsLedgerFake::State& state, const LedgerInstall& caller,
                          const Json& body, std::int64_t now) {
  if (!given_text(body, "bookId")) return needs("bookId");
  const auto station = state.cloud_stations.find(body["bookId"].get<std::string>());
  // Only a book bound to another device is refused. A book with no entry in cloud_stations gets
  // its proof.
  if (station != state.cloud_stations.end() && station->second != caller.device_id) {
    return ledger_refusal(403, "not_station",
                          "This computer is not the eTIMS station of the cloud book.");
  }
  const std::string proof = "proof-" + new_ledger_secret(16);
  const std::int64_t expires_at = now + kProofLifetimeMs;
  // The proof is tied to the book and to the calling install, not just its device, and starts
  // unused.
  state.proofs[proof] = {body["bookId"].get<std::string>(), caller.id, expires_at, false};
  Json reply = Json::object();
  reply["proof"] = proof;
  reply["expiresAt"] = expires_at;
  return {200, reply.dump()};
}

// Digest and archive are looked up separately, and each is left out when there is none. An unknown
// reference therefore still gets status 200 with just "ref".
LedgerReply cloud_receipt(const LedgerDevice& device, const Json& body) {
  if (!given_text(body, "ref")) return needs("ref");
  const std::string ref = body["ref"].get<std::string>();
  Json reply = Json::object();
  reply["ref"] = ref;
  if (const auto doc = device.docs.find(ref);
      doc != device.docs.end() && !doc->second.cloud_digest.empty()) {
    reply["digest"] = doc->second.cloud_digest;
  }
  if (const auto archive = device.archives.find(ref); archive != device.archives.end()) {
    reply["archive"] = archive->second;
  }
  return {200, reply.dump()};
}

// The reference need not belong to a numbered document; the archive is kept under it either way.
LedgerReply cloud_archive(LedgerDevice& device, const Json& body) {
  if (!given_text(body, "ref")) return needs("ref");
  if (!given_text(body, "archive")) return needs("archive");
  const std::string ref = body["ref"].get<std::string>();
  device.archives[ref] = body["archive"].get<std::string>();  // the last copy is kept
  Json reply = Json::object();
  reply["ref"] = ref;
  return {200, reply.dump()};
}

}  // namespace

LedgerReply ledger_pair_join(EtimsLedgerFake::State& state, const Json& body, std::int64_t now) {
  if (!given_text(body, "pairingId")) return needs("pairingId");
  if (!given_text(body, "deviceName")) return needs("deviceName");
  const auto found = state.pairings.find(body["pairingId"].get<std::string>());
  // Unknown, used and expired ids share one refusal. A pairing is over at the very millisecond of
  // expires_at: made at 1000 with a lifetime of 600000, it still joins at 600999 but not at
  // 601000.
  if (found == state.pairings.end() || found->second.used || found->second.expires_at <= now) {
    return ledger_refusal(
        404, "pairing",
        "This pairing code has expired or was already used. Make a new one on the master.");
  }
  LedgerPairing& pairing = found->second;
  LedgerDevice& device = state.devices.at(pairing.device_id);
  // The pairing is a reference into the map, so this mark lasts and a second join with the same id
  // is refused.
  pairing.used = true;
  LedgerInstall install;
  install.id = "ins-" + std::to_string(++state.made);
  install.token = new_ledger_secret(24);
  install.device_id = device.id;
  install.name = body["deviceName"].get<std::string>();
  install.role = "till";
  install.paired_at = now;
  install.seen_at = now;
  device.installs.push_back(install.id);
  // The reply is built from the copy in the map, whose address stays valid as other installs are
  // added. The device already lists the new install when its state is read below.
  const LedgerInstall& kept = state.installs.emplace(install.id, install).first->second;
  Json reply = Json::object();
  reply["sealed"] = pairing.sealed;
  reply["installId"] = kept.id;
  reply["installToken"] = kept.token;
  reply["ledger"] = ledger_state_of(state, device, kept);
  return {200, reply.dump()};
}

// Paths not named here fall through to the archive operation, so a new path needs its own line
// above the last return. The device must exist, since at() throws otherwise.
LedgerReply ledger_devices_and_cloud(EtimsLedgerFake::State& state, const std::string& path,
                                     LedgerInstall& caller, const Json& body, std::int64_t now) {
  LedgerDevice& device = state.devices.at(caller.device_id);
  if (path == "pair/start") return start_pairing(state, caller, body, now);
  if (path == "till/revoke") return revoke_till(state, caller, body);
  if (path == "cloud/document") return cloud_document(state, body);
  if (path == "cloud/proof") return station_proof(state, caller, body, now);
  if (path == "cloud/receipt") return cloud_receipt(device, body);
  return cloud_archive(device, body);
}

}  // namespace tavoro::fakes
