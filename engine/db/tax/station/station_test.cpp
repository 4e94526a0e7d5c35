// The cloud book's eTIMS station through the engine entry: its status and when
// it reads offline, linking with its refusals in order, a different device
// taking over, the offline time, claims and reservations, and what the
// desktop's own books (no station session) may and may not do.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/sha256.hpp"
#include "db/tax/station/station_claims.hpp"
#include "db/tax/testing/station_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::kCheckFieldsRefusal;
using test_support::kTooLongRefusal;
using test_support::StationTest;

constexpr std::string_view kForbidden = "FORBIDDEN: This request is not available remotely";
constexpr std::string_view kConflict =
    "ETIMS_STATION_CONFLICT: Unlink the current station first. A different KRA device can take "
    "over once the documents the previous one started are finished.";
// Also the answer when the document is claimed, but by another device.
constexpr std::string_view kClaimRequired =
    "ETIMS_STATION_CLAIM_REQUIRED: Claim this eTIMS document on the linked station before "
    "recording a result.";
constexpr std::string_view kOfflineWarning =
    "The eTIMS station is offline. Invoices can still issue and will wait in the queue.";

// The digest a station computes over what it read of a document.
std::string digest_of(const Json& doc) {
  // The payload goes in under the key "input". The digest covers the dumped text, so a changed key
  // or layout here gives a digest that etimsStationReserve refuses.
  const Json content{
      {"kind", doc["kind"]}, {"originalRef", doc["originalRef"]}, {"input", doc["payload"]}};
  return core::to_hex_lower(core::sha256(content.dump()));
}

// Builds the arguments in the order etimsStationReserve reads them: document id first, digest
// second.
std::string args_of(std::string_view doc_id, std::string_view digest) {
  return Json::array({doc_id, digest}).dump();
}

// Without a link the station reads offline from the start, but the warning stays null until a
// document waits.
TEST_F(StationTest, FreshBooksHaveNoStationAndWarnOnceADocumentWaits) {
  EXPECT_EQ(ok("etimsStationStatus"),
            core::parse_json(R"({"link":null,"offlineAfterSeconds":300,"offline":true,)"
                             R"("warning":null,"waiting":0})"));
  // Completed and failed documents are finished, so neither counts as waiting; the pending one
  // queued below does.
  queue("d-done", "COMPLETED");
  queue("d-failed", "FAILED");
  EXPECT_EQ(ok("etimsStationStatus")["waiting"], 0);
  queue("d-1", "pending_etims");
  const Json status = ok("etimsStationStatus");
  EXPECT_EQ(status["waiting"], 1);
  EXPECT_EQ(status["warning"], "Link an eTIMS station to send the waiting invoices.");
}

// The offline time is the default 300 seconds, counted from the last heartbeat, or from the link
// time when there was none.
TEST_F(StationTest, TheStationIsOnlineUntilItHasBeenSilentLongerThanItsOfflineTime) {
  const Json linked_status = linked();
  const Json& link = linked_status["link"];
  EXPECT_EQ(link["linkedAt"], test_support::kFixedNow);
  EXPECT_EQ(link["lastSeenAt"], nullptr);
  EXPECT_EQ(
      link["station"],
      core::parse_json(R"({"installId":"inst-1","deviceId":"dev-1","serial":"KRACU0100000001",)"
                       R"("tin":"P051234567X","bhfId":"00","name":"Front desk"})"));
  EXPECT_EQ(link["linkedBy"]["id"], "m-1");
  EXPECT_FALSE(linked_status["offline"]);

  // Never heard from: judged from the link time.
  host->now = "2024-03-01T09:35:01.000Z";
  // The link was made at 09:30:00, so 09:35:01 is 301 seconds later, one more than the 300
  // allowed.
  EXPECT_EQ(ok("etimsStationStatus")["warning"], kOfflineWarning);

  host->now = "2024-03-01T10:00:00.000Z";
  const Json beat = ok("etimsStationHeartbeat");
  EXPECT_EQ(beat["link"]["lastSeenAt"], "2024-03-01T10:00:00.000Z");
  EXPECT_FALSE(beat["offline"]);
  EXPECT_EQ(audit_rows("etims.station_linked"), 1) << "a heartbeat writes no audit row";

  struct Case {
    std::string_view now;
    bool offline;
  };
  // Each case is measured against the heartbeat at 10:00:00. At 10:05:00.999 the silence is
  // 300.999 seconds, which cuts to 300 and is not over the limit; 10:05:01 gives 301 and is. At
  // 09:00:00 it is minus 3600, which is not over it either.
  const Case cases[] = {
      {"2024-03-01T10:05:00.000Z", false},  // exactly the offline time
      {"2024-03-01T10:05:00.999Z", false},  // whole seconds, rounded toward zero
      {"2024-03-01T10:05:01.000Z", true},
      {"2024-03-01T09:00:00.000Z", false},  // a heartbeat the clock puts in the future
  };
  // Reading the status stores no new heartbeat, so the cases share one starting point and their
  // order does not matter.
  for (const Case& c : cases) {
    host->now = c.now;
    const Json status = ok("etimsStationStatus");
    EXPECT_EQ(status["offline"], c.offline) << c.now;
    EXPECT_EQ(status["warning"], c.offline ? Json(kOfflineWarning) : Json(nullptr)) << c.now;
  }
}

// Linking is repeatable for the same identity: the reply is equal to the first and no second audit
// row appears. A changed identity gets the conflict while the link stands.
TEST_F(StationTest, LinkingAgainFromTheLinkedStationChangesNothingAndAnotherStationIsRefused) {
  const Json first = linked();
  EXPECT_EQ(ok("etimsStationLink"), first);
  EXPECT_EQ(audit_rows("etims.station_linked"), 1);
  const Json detail = last_audit("etims.station_linked");
  EXPECT_EQ(detail["link"], first["link"]);
  EXPECT_EQ(detail["previousDevice"], nullptr);

  // Any one of the identity texts differing makes another station (the KRA PIN
  // cannot differ: the books take only their own).
  std::vector<EtimsStationIdentity> others(5, StationTest::identity());
  // Each copy differs from the linked identity in one field only, so a refusal shows that this
  // field alone is compared.
  others[0].install_id = "inst-2";
  others[1].device_id = "dev-2";
  others[2].serial = "KRACU0100000002";
  others[3].bhf_id = "01";
  // Differs from "Front desk" only in the case of one letter, so names are compared exactly.
  others[4].name = "front desk";
  for (const EtimsStationIdentity& other : others) {
    as_station(other);
    EXPECT_EQ(refused("etimsStationLink"), kConflict) << other.device_id << " " << other.name;
  }
  EXPECT_EQ(audit_rows("etims.station_linked"), 1);
}

// Each case breaks its own check and every later one, so only the first failing
// check can answer.
TEST_F(StationTest, LinkReportsTheFirstFailingCheck) {
  const auto set_pin = [this](std::string_view pin) {
    ok("setBusinessProfile", Json::array({{{"taxId", pin}}}).dump());
  };
  // A station session of an identity so changed, with no member signed in.
  const auto session_of = [this](const std::function<void(EtimsStationIdentity&)>& change) {
    // Starts from a fresh valid identity each time, so a change made for one case does not leak
    // into the next.
    EtimsStationIdentity station = StationTest::identity();
    change(station);
    as_station(station);
    // With no member signed in, the last check would fail too. If it ran earlier, the answer would
    // be kForbidden instead of the text the case expects.
    ctx->session_actor.reset();
  };
  const auto other_pin = [](EtimsStationIdentity& s) { s.tin = "P000000000Z"; };
  struct Case {
    std::string_view name;
    std::function<void()> setup;
    std::string_view error;
  };
  // The cases run in order on one book. What one stores, such as an emptied PIN, is still there
  // for the next.
  const Case cases[] = {
      {"no station session", [&] { as_desktop(); }, kForbidden},
      {"a session the host has not verified",
       [&] {
         as_station(std::nullopt);
         ctx->session_actor.reset();
       },
       kForbidden},
      {"a blank identity text",
       [&] {
         // The serial is blank and the name too long, and the blank serial answers. In the next
         // case a long install id answers before an empty serial. So the texts are checked one
         // after another, each for both faults, and not all for blanks first.
         session_of([&](EtimsStationIdentity& s) {
           other_pin(s);
           s.serial = " \t";
           s.name = std::string(257, 'x');
         });
       },
       "INVALID_INPUT: The station identity is incomplete"},
      {"an identity text over 256 bytes",
       [&] {
         // 257 is one byte over the limit. The empty serial comes later in the order, so it must
         // not be the one reported.
         session_of([&](EtimsStationIdentity& s) {
           other_pin(s);
           s.install_id = std::string(257, 'x');
           s.serial = "";
         });
       },
       kTooLongRefusal},
      {"another KRA PIN", [&] { session_of(other_pin); },
       "INVALID_INPUT: The station KRA PIN must match these Kenyan books"},
      {"books without a PIN",
       [&] {
         // The station keeps its usual PIN here; it is the books that have none, and a missing PIN
         // matches nothing.
         set_pin("");
         session_of([](EtimsStationIdentity&) {});
       },
       "INVALID_INPUT: The station KRA PIN must match these Kenyan books"},
      {"no member signed in",
       [&] {
         // Puts back the PIN the case before removed. Every other check now passes, which leaves
         // the missing member as the only reason to refuse.
         set_pin(test_support::kBooksPin);
         session_of([](EtimsStationIdentity&) {});
       },
       kForbidden},
  };
  for (const Case& c : cases) {
    c.setup();
    EXPECT_EQ(refused("etimsStationLink"), c.error) << c.name;
  }
  // No refused attempt may leave a station row or an audit row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_station"), 0);
  EXPECT_EQ(audit_rows("etims.station_linked"), 0);
}

// Only the stored country pack is changed, so the refusal comes from the country, though its text
// is the one used for a PIN that does not match.
TEST_F(StationTest, OnlyKenyanBooksLinkAStation) {
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE meta SET value=json_set(value,'$.packId','za') "
                          "WHERE key='company'"));
  as_station(StationTest::identity());
  EXPECT_EQ(refused("etimsStationLink"),
            "INVALID_INPUT: The station KRA PIN must match these Kenyan books");
}

// Follows one reserved and one merely claimed document through an unlink, a relink by the same
// device and a takeover by another. Only the reserved one holds the takeover back.
TEST_F(StationTest, AnotherDeviceTakesOverOnlyOnceTheReservedDocumentsAreFinished) {
  queue("d-reserved");
  queue("d-claimed");
  linked();
  const Json reserved_doc = ok("etimsStationClaim", R"(["d-reserved"])");
  ok("etimsStationReserve", args_of("d-reserved", digest_of(reserved_doc)));
  ok("etimsStationClaim", R"(["d-claimed"])");
  host->now = "2024-03-01T10:00:00.000Z";
  // Set away from the default of 300 so that the later checks can tell a kept value from a reset
  // one.
  ok("etimsStationConfigure", "[900]");
  ok("etimsStationUnlink");
  const Json unlinked = last_audit("etims.station_unlinked");
  EXPECT_EQ(unlinked["station"]["deviceId"], "dev-1");

  // The same device again keeps every claim and the offline time.
  EXPECT_EQ(linked()["offlineAfterSeconds"], 900);
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_station_claims"), 2);
  ok("etimsStationUnlink");

  as_station(StationTest::identity("dev-2"));
  // Unlinking is not enough: dev-1 reserved a document that is still pending, so dev-2 gets the
  // same conflict as if the link stood.
  EXPECT_EQ(refused("etimsStationLink"), kConflict);
  // A failed document counts as finished, and this alone lets the next link through.
  ASSERT_TRUE(sql_execute(db(), "UPDATE etims_outbox SET state='FAILED' WHERE id='d-reserved'"));
  const Json taken_over = linked(StationTest::identity("dev-2"));
  EXPECT_EQ(taken_over["link"]["station"]["deviceId"], "dev-2");
  EXPECT_EQ(taken_over["offlineAfterSeconds"], 900);
  // The takeover drops the claim dev-1 never reserved, which frees d-claimed for the new device.
  // The reserved claim stays under dev-1 as the record of who started it.
  EXPECT_EQ(rows_text("SELECT doc_id AS a,device_id AS b,reserved AS c FROM etims_station_claims"),
            "d-reserved dev-1 1");
  EXPECT_EQ(last_audit("etims.station_linked")["previousDevice"], "dev-1");
  EXPECT_EQ(rows_text("SELECT device_id FROM etims_station"), "dev-2");
}

// Unlinking with no link succeeds and writes no audit row, so it can be repeated without harm.
TEST_F(StationTest, UnlinkingWithoutALinkChangesNothing) {
  EXPECT_EQ(ok("etimsStationUnlink")["link"], nullptr);
  EXPECT_EQ(audit_rows("etims.station_unlinked"), 0);
  linked();
  as_desktop();
  EXPECT_EQ(ok("etimsStationUnlink")["link"], nullptr) << "any member may unlink";
  EXPECT_EQ(audit_rows("etims.station_unlinked"), 1);
  // The row survives with its device id while the link itself is emptied. The next link needs that
  // id to tell the same device from a new one.
  EXPECT_EQ(rows_text("SELECT device_id,link_json FROM etims_station", {}), "dev-1 -");
}

TEST_F(StationTest, TheOfflineTimeRunsFromOneMinuteToSevenDays) {
  const std::string_view range =
      "INVALID_INPUT: Choose an offline warning time from one minute to seven days";
  // 60 is a valid time, so this refusal can only come from the missing link.
  EXPECT_EQ(refused("etimsStationConfigure", "[60]"), "INVALID_INPUT: Link an eTIMS station first");
  linked();
  struct Case {
    std::string_view args;
    std::string_view error;  // empty: accepted
  };
  // Seven days are 7 * 86400 = 604800 seconds, and both ends of the range are accepted. 4294967295
  // still fits an unsigned 32-bit number and fails on the range; 4294967296 does not fit and is
  // refused as a field, like a negative, a fraction, a text or a missing value.
  const Case cases[] = {
      {"[59]", range},
      {"[60]", ""},
      {"[604800]", ""},
      {"[604801]", range},
      {"[0]", range},
      {"[4294967295]", range},
      {"[4294967296]", kCheckFieldsRefusal},
      {"[-1]", kCheckFieldsRefusal},
      {"[60.5]", kCheckFieldsRefusal},
      {R"(["60"])", kCheckFieldsRefusal},
      {"[]", kCheckFieldsRefusal},
  };
  for (const Case& c : cases) {
    if (c.error.empty()) {
      const Json status = ok("etimsStationConfigure", c.args);
      // Wrapping the stored number in an array gives back the argument text, for example [60], so
      // the value was kept exactly.
      EXPECT_EQ(Json::array({status["offlineAfterSeconds"]}).dump(), c.args);
      EXPECT_EQ(last_audit("etims.station_configured")["offlineAfterSeconds"],
                status["offlineAfterSeconds"]);
    } else {
      EXPECT_EQ(refused("etimsStationConfigure", c.args), c.error) << c.args;
    }
  }
  // One audit row for each accepted case, 60 and 604800; the refused ones add none.
  EXPECT_EQ(audit_rows("etims.station_configured"), 2);
  // The refusals that follow 604800 in the table leave it in place.
  EXPECT_EQ(count("SELECT offline_after_seconds FROM etims_station"), 604800);
}

// Covers a repeated claim by the same device, a claim another device holds, an unknown document
// and an argument that is not text.
TEST_F(StationTest, TheFirstClaimOfADocumentWins) {
  queue("d-1");
  queue("d-2");
  linked();
  const Json doc = ok("etimsStationClaim", R"(["d-1"])");
  EXPECT_EQ(doc["id"], "d-1");
  EXPECT_EQ(doc["state"], "PENDING");
  EXPECT_EQ(doc["total"], 1160);
  EXPECT_EQ(doc["payload"], core::parse_json(test_support::kSalePayload));
  // The clock moves on a minute, so a repeated claim that rewrote the row would show 09:31 below
  // instead of 09:30.
  host->now = "2024-03-01T09:31:00.000Z";
  EXPECT_EQ(ok("etimsStationClaim", R"(["d-1"])"), doc);
  EXPECT_EQ(rows_text("SELECT doc_id AS a,device_id AS b,claimed_at AS c,reserved AS d "
                      "FROM etims_station_claims"),
            "d-1 dev-1 2024-03-01T09:30:00.000Z 0");

  // A claim another device left stays its own.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO etims_station_claims(doc_id,device_id,claimed_at) "
                          "VALUES('d-2','dev-0','2024-02-01T00:00:00Z')"));
  EXPECT_EQ(refused("etimsStationClaim", R"(["d-2"])"), kClaimRequired);
  // The refused claim must leave the other device's row as it was.
  EXPECT_EQ(rows_text("SELECT device_id FROM etims_station_claims WHERE doc_id='d-2'"), "dev-0");
  EXPECT_EQ(refused("etimsStationClaim", R"(["d-9"])"), "INVALID_INPUT: eTIMS document not found");
  EXPECT_EQ(refused("etimsStationClaim", "[7]"), kCheckFieldsRefusal);
}

// A reservation needs a claim first and then the exact digest. The refusals come before the one
// that succeeds, so the count between them can show that none set the flag.
TEST_F(StationTest, AReservationNeedsTheDigestOfTheContentTheBooksHold) {
  queue("d-1", "PENDING", "credit_note");
  queue("d-2");
  linked();
  const Json doc = ok("etimsStationClaim", R"(["d-1"])");
  const std::string digest = digest_of(doc);
  EXPECT_EQ(digest.size(), 64U);
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A digest made only of decimal digits would look the same in upper case, and the next refusal
  // would then prove nothing.
  ASSERT_NE(upper, digest);
  constexpr std::string_view kChanged =
      "INVALID_INPUT: The cloud fiscal document changed. Read it again before signing";

  EXPECT_EQ(refused("etimsStationReserve", args_of("d-1", upper)), kChanged);
  // d-2 was never claimed, and the digest belongs to d-1. The claim is checked before the digest,
  // so the missing claim is what answers.
  EXPECT_EQ(refused("etimsStationReserve", args_of("d-2", digest_of(doc))), kClaimRequired);
  EXPECT_EQ(refused("etimsStationReserve", R"(["d-1"])"), kCheckFieldsRefusal);
  EXPECT_EQ(count("SELECT SUM(reserved) FROM etims_station_claims"), 0);

  EXPECT_EQ(ok("etimsStationReserve", args_of("d-1", digest)), doc);
  EXPECT_EQ(count("SELECT reserved FROM etims_station_claims WHERE doc_id='d-1'"), 1);

  // The content changed after the station read it.
  ASSERT_TRUE(sql_execute(db(), "UPDATE etims_outbox SET payload_json=? WHERE id='d-1'",
                          {std::string(R"({"traderInvoiceNumber":"CN-0002"})")}));
  // The document is already reserved, yet the digest is compared again: an earlier reservation
  // does not excuse a station from reading the new content.
  EXPECT_EQ(refused("etimsStationReserve", args_of("d-1", digest)), kChanged);
}

// Without a station session the signing methods are refused, while the claim check lets results
// through, so books that sign on their own desktop need no claims.
TEST_F(StationTest, TheDesktopsOwnBooksNeitherLinkNorSignYetRecordResults) {
  queue("d-1");
  as_desktop();
  EXPECT_EQ(refused("etimsStationHeartbeat"), kForbidden);
  EXPECT_EQ(refused("etimsStationClaim", R"(["d-1"])"), kForbidden);
  // The digest has the right length, so the refusal comes from the session and not from the form
  // of the arguments.
  EXPECT_EQ(refused("etimsStationReserve", args_of("d-1", std::string(64, '0'))), kForbidden);
  EXPECT_EQ(refused("etimsStationLink"), kForbidden);
  // What the outbox's update and completion ask before they record a result.
  EXPECT_TRUE(require_station_claim(books(), "d-1", false));
  // Passes even when a reserved claim is asked for, although the claims table is empty.
  EXPECT_TRUE(require_station_claim(books(), "d-1", true));
  EXPECT_EQ(count("SELECT COUNT(*) FROM etims_station_claims"), 0);
}

TEST_F(StationTest, OnlyTheLinkedStationHoldsItsClaims) {
  queue("d-1");
  queue("d-2");
  const Json status = linked();
  // Kept for the session further down that names the right link but the wrong device.
  const std::string link_id = status["link"]["id"].get<std::string>();
  ok("etimsStationClaim", R"(["d-1"])");

  EXPECT_TRUE(require_station_claim(books(), "d-1", false));
  EXPECT_EQ(require_station_claim(books(), "d-1", true).error().code,
            "ETIMS_STATION_CLAIM_REQUIRED")
      << "completion needs the claim reserved";
  EXPECT_EQ(require_station_claim(books(), "d-2", false).error().code,
            "ETIMS_STATION_CLAIM_REQUIRED");
  // Claimed is not yet reserved: this turns true only after the reserve call below.
  EXPECT_FALSE(*etims_doc_reserved(books(), "d-1"));
  // Claiming again returns the same document, which gives the content to digest without a separate
  // read.
  ok("etimsStationReserve", args_of("d-1", digest_of(ok("etimsStationClaim", R"(["d-1"])"))));
  EXPECT_TRUE(require_station_claim(books(), "d-1", true));
  EXPECT_TRUE(*etims_doc_reserved(books(), "d-1"));

  // A session that is not the linked station passes no gate, at the head or in
  // the bodies.
  as_station(StationTest::identity(), "link-other");
  // The identity is right but the link id is not. The next session has it the other way round, so
  // both must match the stored link.
  EXPECT_EQ(refused("etimsStationHeartbeat"), kForbidden);
  EXPECT_EQ(refused("etimsUpdateDoc", R"(["d-1",{}])"), kForbidden);
  // Calls the check directly, past the method entry, to show that it refuses the session by
  // itself. The code is FORBIDDEN and not the claim error, although d-1 is claimed and reserved.
  EXPECT_EQ(require_station_claim(books(), "d-1", false).error().code, "FORBIDDEN");
  as_station(StationTest::identity("dev-2"), link_id);
  EXPECT_EQ(refused("etimsStationClaim", R"(["d-2"])"), kForbidden);
  as_desktop();
  EXPECT_TRUE(*etims_doc_reserved(books(), "d-1")) << "a reservation holds whatever the session";
}

// A reservation means a station may have started signing, so a reserved document outlives both
// discarding and cancelling its invoice. A plain claim protects nothing.
TEST_F(StationTest, ARejectedDocumentGoesWithItsClaimUnlessAStationReservedIt) {
  // Failed documents can still be claimed and reserved, which the steps below rely on.
  for (const char* id : {"d-claimed", "d-reserved", "d-voided"}) queue(id, "FAILED");
  linked();
  ok("etimsStationClaim", R"(["d-claimed"])");
  ok("etimsStationClaim", R"(["d-voided"])");
  ok("etimsStationReserve",
     args_of("d-reserved", digest_of(ok("etimsStationClaim", R"(["d-reserved"])"))));
  as_desktop();

  EXPECT_EQ(ok("etimsDiscardDoc", R"(["d-claimed"])"), nullptr);
  EXPECT_EQ(refused("etimsDiscardDoc", R"(["d-reserved"])"),
            "INVALID_INPUT: Keep claimed fiscal documents for recovery");
  // Cancelling an invoice takes its rejected sale document along, claim and
  // all, but leaves one a station reserved for the station to recover.
  for (const char* id : {"d-voided", "d-reserved"}) {
    // The invoice id is read from the outbox row before the cancellation, which may delete that
    // row.
    const std::string invoice_id =
        rows_text("SELECT invoice_id FROM etims_outbox WHERE id=?", {std::string(id)});
    // Both cancellations succeed, also for the invoice whose document is reserved; only the
    // document's fate differs.
    ok("voidInvoice", Json::array({invoice_id, "Wrong customer", "2024-02-02"}).dump());
  }
  EXPECT_EQ(rows_text("SELECT id FROM etims_outbox ORDER BY id"), "d-reserved");
  // The claims of d-claimed and d-voided went with their documents, so no claim is left pointing
  // at a deleted one.
  EXPECT_EQ(rows_text("SELECT doc_id FROM etims_station_claims"), "d-reserved");
}

TEST_F(StationTest, AStoredLinkThatDoesNotReadIsAStorageError) {
  linked();
  // The text is valid JSON but holds only an id. Such a link is reported as an error and not read
  // as no link, which would make a linked book look unlinked.
  ASSERT_TRUE(sql_execute(db(), "UPDATE etims_station SET link_json='{\"id\":\"l\"}'"));
  EXPECT_EQ(refused("etimsStationStatus"),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
}

}  // namespace
}  // namespace tavoro::db
