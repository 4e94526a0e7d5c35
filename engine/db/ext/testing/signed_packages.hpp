// Block packages for tests, signed with a key pair made for the test run (no
// key is built in), and a small fleet block whose later versions make each
// kind of change an update can make.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/sha256.hpp"
#include "db/ext/ext.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db::test_support {

// An Ed25519 pair, made by libsodium. The public half is a plain 32-byte array because that is
// what the trust set takes; it must stay as long as crypto_sign_PUBLICKEYBYTES, since
// crypto_sign_keypair writes that many bytes into it.
struct PackageKey {
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

inline PackageKey new_package_key() {
  PackageKey key;
  // libsodium must be initialised before a key is made. sodium_init gives 0 the first time, 1 when
  // it was already done and -1 on failure, so a second call in one run passes too.
  EXPECT_GE(sodium_init(), 0);
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  return key;
}

// Hands over a full trust set in which this is the one maker key and there are no factory keys.
// Only the public half goes in; the test keeps the secret half to sign with.
inline void trust_as_maker(BooksContext& books, const PackageKey& key) {
  set_package_trust(books, {.maker_keys = {key.public_key}, .factory_keys = {}, .factory_org = {}});
}

// Writes the empty tests and docs out as well, so they are part of what gets hashed. There must be
// no provenance here: signed_package hashes this value before it adds one.
inline core::Json unsigned_package(core::Json manifest) {
  return core::Json{{"format", 1},
                    {"manifest", std::move(manifest)},
                    {"tests", core::Json::array()},
                    {"docs", core::Json::object()}};
}

// The package with a provenance over its content, signed with the key.
inline core::Json signed_package(core::Json manifest, const PackageKey& key,
                                 std::string_view expires = "2099-12-31") {
  core::Json package = unsigned_package(std::move(manifest));
  // Taken before the provenance is attached, so the hash covers format, manifest, tests and docs
  // but not the signature that will sit beside them.
  const std::string hash = *ext::canonical_sha256(package);
  // The signature covers this message, not the package itself; the content is bound to it through
  // sha256. The purpose is signed but not copied into the provenance, while the other six values
  // appear in both places and must be changed together. The expiry goes in unchecked, so a test
  // may pass a past date.
  const core::Json message = {{"purpose", "tavoro-block/1"},
                              {"by", "tests"},
                              {"org", "tests"},
                              {"catalogue", 44},
                              {"engine", "1.0"},
                              {"sha256", hash},
                              {"expires", expires}};
  // A signature holds for exact bytes only, so the message is put into canonical form and does not
  // depend on how the object above happens to be written.
  const std::string bytes = *ext::canonical_json(message);
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  // The length pointer may be null because a detached signature has the fixed size
  // crypto_sign_BYTES.
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       key.secret_key.data());
  package["provenance"] = {{"by", "tests"},     {"org", "tests"},
                           {"catalogue", 44},   {"engine", "1.0"},
                           {"sha256", hash},    {"signature", core::to_hex_lower(signature)},
                           {"expires", expires}};
  return package;
}

// Picks the one difference from the base manifest. The version is a separate argument, so a test
// of an update passes both.
enum class FleetChange { None, Compatible, Reactivation, Breaking };

// Trips with states, an approver slot, a money limit, a tax class and one
// task. Compatible relabels a field, reactivation adds a task on new invoices
// (a scope that needs sales.view), breaking changes a field's type.
inline core::Json fleet_manifest(std::string_view version = "1.0.0",
                                 FleetChange change = FleetChange::None) {
  core::Json fields = core::Json::array();
  core::Json destination = {
      {"key", "destination"},
      {"type", "text"},
      {"max", 100},
      {"class", "general"},
      {"label", change == FleetChange::Compatible ? "Where to" : "Destination"}};
  if (change == FleetChange::Breaking) {
    // The limit of 100 was given for the text type, so it leaves together with that type. Key,
    // class and label stay as they were.
    destination["type"] = "number";
    destination.erase("max");
  }
  fields.push_back(std::move(destination));
  fields.push_back({{"key", "cost"}, {"type", "money"}, {"class", "cost"}, {"label", "Trip cost"}});
  // Both tasks send a notification, so every variant asks for this scope. The second scope is
  // added under the same condition as the second task below; keep the two in step.
  core::Json scopes = core::Json::array({"notify.inApp@1"});
  if (change == FleetChange::Reactivation) {
    scopes.push_back("invoices.get@1");
  }
  // The text leaves out the version, the scopes and the trip's fields, which are filled in
  // afterwards. The display, the list column and the notification text all name destination, and
  // the task's condition reads cost, so both keys must exist in every variant.
  core::Json manifest = core::parse_json(R"({
    "manifest": 1, "id": "x.fleet", "catalogue": 44, "name": "Fleet",
    "summary": "Vehicles and their trips.", "place": "Stock",
    "permissions": [{"id": "x.fleet.view", "label": "See trips"},
                    {"id": "x.fleet.edit", "label": "Record trips"}],
    "roleDefaults": {"Owner": ["*"], "Viewer": ["x.fleet.view"]},
    "records": [{"type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"},
      "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"},
      "states": {"initial": "draft", "list": ["draft", "sent", "done"], "terminal": ["done"],
                 "transitions": [{"from": "draft", "action": "send", "to": "sent"},
                                 {"from": "sent", "action": "close", "to": "done"}]},
      "dims": {"branch": "none", "department": "none", "project": "none"},
      "retention": "P2Y", "display": "destination"}],
    "views": [{"id": "trips", "record": "x.fleet.trip", "kind": "list", "columns": ["destination"],
               "filters": [], "nav": {"label": "Trips", "place": "Stock"}}],
    "slots": [{"id": "approvers", "kind": "ref<role>", "label": "Approvers", "required": true}],
    "params": [{"id": "limit", "type": "money", "label": "Limit", "default": "5000.00", "min": "10.00"},
               {"id": "vat", "type": "taxClass", "label": "Tax class", "default": "standard"}],
    "workflows": [{"id": "tell", "label": "Tell the approvers",
      "trigger": {"record": "x.fleet.trip", "transitioned": "sent"},
      "when": {"all": [{"gte": ["$record.cost", "$param.limit"]}, {"exists": "$param.vat"}]},
      "steps": [{"id": "note", "notify": {"to": [{"role": "$slot.approvers"}],
                                          "text": "{{record.destination}} was sent"}}],
      "limits": {"steps": 1, "postings": 0, "value": "0"}}]
  })");
  manifest["version"] = version;
  manifest["scopes"] = std::move(scopes);
  // Relies on the trip being the first record in the text above.
  manifest["records"][0]["fields"] = std::move(fields);
  if (change == FleetChange::Reactivation) {
    manifest["workflows"].push_back(
        core::parse_json(R"({"id": "invoiced", "label": "Tell of invoices",
      "trigger": {"record": "sales.invoice", "created": true},
      "steps": [{"id": "note", "notify": {"to": [{"role": "$slot.approvers"}],
                                          "text": "An invoice was made"}}],
      "limits": {"steps": 1, "postings": 0, "value": "0"}})"));
  }
  return manifest;
}

// A block of its own id with nothing in it but what it requires.
inline core::Json bare_manifest(std::string_view id,
                                core::Json requires_blocks = core::Json::array()) {
  core::Json manifest = {{"manifest", 1},   {"id", id},   {"version", "1.0.0"},
                         {"catalogue", 44}, {"name", id}, {"summary", "A bare block."},
                         {"place", "Home"}};
  // With an empty list the requires key is left out altogether, rather than written with no blocks
  // in it.
  if (!requires_blocks.empty()) manifest["requires"] = {{"blocks", std::move(requires_blocks)}};
  return manifest;
}

}  // namespace tavoro::db::test_support
