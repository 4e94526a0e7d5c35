/*
 * Exercises the lookup, the archive step and the station proof against a scripted transport, which
 * hands out prepared replies and records each request sent. Documents are first issued through the
 * real numbering code with fixed numbers, then archived, and the posted archive text is fed back
 * as the ledger's reply. The tests therefore check both directions with the same text: what is
 * uploaded and what can be restored from it. Error cases also look at the docs table or at the
 * sent requests, to show that nothing was stored or asked.
 */
#include "etims-agent/station/cloud_station.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/json.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/sale_bodies.hpp"
#include "etims-agent/station/numbering.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims::cloud_station_test {
namespace {

// The tests vary only the repeated letter: 'b' makes the credit note's original and 'c' a
// reference that does not match.
const std::string kRef = "cloud_" + std::string(40, 'a');

// Quotes and escapes a text so that it can stand as a string member in a reply: {"a":1} becomes
// "{\"a\":1}". The archive needs this because it is a JSON text within JSON.
std::string json_string(std::string_view text) {
  return core::Json(std::string(text)).dump();
}

class CloudStationTest : public testing::AgentFixture {
 protected:
  // Both the device row and its install token are needed before a ledger client opens, so each
  // test starts with the two in place.
  CloudStationTest() {
    sql(testing::kInsertDevice);
    vault->entries["etims-install:dev-7"] = "token";
  }

  // A credit note numbered and stored as a cloud station issue would store it.
  DocRow stored_credit_note(const std::string& ref) {
    FiscalDocument fiscal;
    fiscal.ref = ref;
    fiscal.kind = DocKind::CreditNote;
    fiscal.original_ref = "cloud_" + std::string(40, 'b');
    fiscal.original_invc_no = 100;
    fiscal.document.trader_invoice_number = "CN-1";
    fiscal.document.date = "2025-03-01";
    fiscal.document.payment_type = "CASH";
    fiscal.document.reason = "Wrong size";
    fiscal.document.lines = {testing::band_b_line("Shoes", 1, 5'800)};
    fiscal.issued_at = clock->now;
    const StationKeys keys = testing::signing_keys();
    const DeviceRow station = device();
    const KraPortals portals;
    NumberingSource source;
    // Hands out fixed numbers without asking a ledger, so issuing sends nothing through the
    // transport.
    source.allocate = [](const AllocateRequest& request) -> AgentResult<Allocation> {
      return Allocation{request.ref, Numbers{200, 60, 120, 4}, RunningTotals{}};
    };
    EXPECT_TRUE(issue_fiscal_document(agent->store(), source, {station, keys, portals}, fiscal));
    auto row = doc_by_ref(agent->store(), ref);
    EXPECT_TRUE(row && *row);
    // A helper that returns a value cannot use ASSERT, so after a failed expectation it returns an
    // empty row instead of dereferencing nothing.
    return row && *row ? **row : DocRow{};
  }

  // The archive text of a stored row, as the archive step posts it.
  std::string archive_of(const DocRow& row) {
    transport->answer(200, "{}");
    EXPECT_TRUE(archive_cloud_doc(*agent, device(), row));
    const auto request = core::Json::parse(transport->sent.back().body);
    // Forgets this upload, so that a later look at the sent requests sees only the test's own.
    transport->sent.clear();
    return request["archive"].get<std::string>();
  }

  std::string code_of(const AgentStatus& status) {
    return status ? "ok" : std::string(etims_agent_error_code(status.error()));
  }
};

// The reply repeats the reference but has neither digest nor archive, which counts as success
// although a digest was given.
TEST_F(CloudStationTest, AReferenceTheLedgerDoesNotKnowStoresNothing) {
  transport->answer(200, R"({"ref":")" + kRef + R"("})");
  ASSERT_TRUE(cloud_receipt(*agent, kRef, "digest-1"));
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0].url, "https://svc.example/api/etims/ledger/cloud/receipt");
  EXPECT_EQ(transport->sent[0].body, R"({"ref":")" + kRef + R"("})");
  EXPECT_EQ(count("docs"), 0);
}

// Of the five cases only "d1" against "d2" is refused. With no digest asked there is nothing to
// compare, and a null or a number in the reply counts as no digest held.
TEST_F(CloudStationTest, OnlyADigestGivenAndHeldOtherwiseRefusesTheReference) {
  const struct {
    std::optional<std::string_view> asked;
    std::string held;  // the reply's `digest` member, as JSON
    bool refused;
  } cases[] = {
      {"d1", R"("d2")", true}, {"d1", R"("d1")", false}, {std::nullopt, R"("d2")", false},
      {"d1", "null", false},   {"d1", "5", false},
  };
  for (const auto& c : cases) {
    transport->answer(200, R"({"ref":")" + kRef + R"(","digest":)" + c.held + "}");
    const auto looked_up = cloud_receipt(*agent, kRef, c.asked);
    EXPECT_EQ(!looked_up, c.refused) << c.held;
    if (!looked_up) {
      EXPECT_EQ(etims_agent_error_message(looked_up.error()),
                "This cloud reference already belongs to another fiscal document.");
    }
  }
}

// Covers both outcomes of the check inside the transaction: an empty table receives the archived
// row, a row already present wins over the archive.
TEST_F(CloudStationTest, AnArchivedDocumentIsRestoredAsQueuedWhenMissing) {
  const DocRow original = stored_credit_note(kRef);
  const std::string archive = archive_of(original);
  // Stands for the lost store: the archive text is now the only copy of the document.
  sql("DELETE FROM docs");

  transport->answer(
      200, R"({"ref":")" + kRef + R"(","digest":"d1","archive":)" + json_string(archive) + "}");
  ASSERT_TRUE(cloud_receipt(*agent, kRef, "d1"));
  const auto restored = doc_by_ref(agent->store(), kRef);
  ASSERT_TRUE(restored && *restored);
  EXPECT_EQ(**restored, original) << "a restored row is the stored row, queued and unsent";
  EXPECT_EQ((*restored)->kind, "credit_note");
  EXPECT_EQ((*restored)->original_ref, "cloud_" + std::string(40, 'b'));

  // A row already here is left as it is.
  sql("UPDATE docs SET state = 'sent', sale_sent = 1");
  // The same archive would come back as a queued row, so a state that is still "sent" shows that
  // nothing was overwritten.
  transport->answer(200, R"({"archive":)" + json_string(archive) + "}");
  ASSERT_TRUE(cloud_receipt(*agent, kRef, std::nullopt));
  EXPECT_EQ((*doc_by_ref(agent->store(), kRef))->state, "sent");
}

// Each case spoils one thing in an otherwise good archive, so the refusal can be traced to that
// single change. The first four still read as an archive and fail the comparison with the
// reference and device; the last two fail to read at all.
TEST_F(CloudStationTest, AnArchiveOfAnotherReferenceOrDeviceIsRefused) {
  const DocRow original = stored_credit_note(kRef);
  const core::Json archive = core::Json::parse(archive_of(original));
  sql("DELETE FROM docs");
  using Change = std::function<void(core::Json&)>;
  const struct {
    std::string name;
    Change change;
  } cases[] = {
      {"another reference",
       [](core::Json& a) { a["doc"]["ref"] = "cloud_" + std::string(40, 'c'); }},
      {"another SCU", [](core::Json& a) { a["doc"]["sdcId"] = "KRACU02"; }},
      {"another PIN", [](core::Json& a) { a["sale"]["tin"] = "P000000000A"; }},
      {"another branch", [](core::Json& a) { a["sale"]["bhfId"] = "01"; }},
      {"no receipt request", [](core::Json& a) { a.erase("receipt"); }},
      {"not an object", [](core::Json& a) { a = core::Json::array(); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    core::Json changed = archive;
    c.change(changed);
    transport->answer(200, R"({"archive":)" + json_string(changed.dump()) + "}");
    EXPECT_EQ(code_of(cloud_receipt(*agent, kRef, std::nullopt)), "LEDGER_UNAVAILABLE") << c.name;
    EXPECT_EQ(count("docs"), 0) << c.name;
  }
}

// Goes through the ways out of the archive step in turn: posted, passed over, unreadable row,
// unreachable ledger.
TEST_F(CloudStationTest, TheArchiveStepPostsCloudReferencesOnly) {
  const DocRow cloud = stored_credit_note(kRef);
  transport->answer(200, "{}");
  ASSERT_TRUE(archive_cloud_doc(*agent, device(), cloud));
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0].url, "https://svc.example/api/etims/ledger/cloud/archive");
  const auto body = core::Json::parse(transport->sent[0].body);
  EXPECT_EQ(body["ref"], kRef);
  const auto archive = read_record_text<Archive>(body["archive"].get<std::string>());
  ASSERT_TRUE(archive);
  // Reading the archive and writing its parts again must give the stored texts character for
  // character, which also pins the member order of the records.
  EXPECT_EQ(write_record_text(archive->doc), cloud.receipt_json);
  EXPECT_EQ(write_record_text(archive->sale), cloud.sale_body);
  EXPECT_EQ(write_record_text(archive->receipt), cloud.receipt_body);
  EXPECT_EQ(archive->original_ref, cloud.original_ref);
  EXPECT_EQ(std::tie(archive->amount_cents, archive->tax_cents, archive->issued_at),
            std::tie(cloud.amount_cents, cloud.tax_cents, cloud.issued_at));
  transport->sent.clear();

  // Only the reference differs from the row just posted, so the reference alone decides whether
  // the ledger is asked.
  DocRow ordinary = cloud;
  ordinary.ref = "INV-1";
  EXPECT_TRUE(archive_cloud_doc(*agent, device(), ordinary));
  EXPECT_TRUE(transport->sent.empty()) << "an ordinary reference never reaches the ledger";

  // Keeps the cloud reference, so the step goes past the first check and stops at the broken sale
  // text, before any request.
  DocRow unreadable = cloud;
  unreadable.sale_body = "{";
  EXPECT_EQ(code_of(archive_cloud_doc(*agent, device(), unreadable)), "STORAGE_ERROR");
  EXPECT_TRUE(transport->sent.empty());

  // With a good row and a failing transport the error must come back to the caller, since a
  // submission may not go on without the archive.
  transport->fail();
  EXPECT_EQ(code_of(archive_cloud_doc(*agent, device(), cloud)), "LEDGER_UNAVAILABLE");
}

TEST_F(CloudStationTest, TheStationProofIsPassedOnAsTheLedgerGaveIt) {
  transport->answer(200, R"({"proof":"p-1","expiresAt":1740787800000})");
  const auto proof = cloud_station_proof(*agent, "book-1");
  ASSERT_TRUE(proof);
  EXPECT_EQ(*proof, (StationProof{"p-1", 1'740'787'800'000}));
  EXPECT_EQ(transport->sent[0].url, "https://svc.example/api/etims/ledger/cloud/proof");
  EXPECT_EQ(transport->sent[0].body, R"({"bookId":"book-1"})");

  // A wrong kind, a missing member and an unknown extra member are each refused. The last shows
  // that a proof is read strictly, where other records skip unknown members.
  for (const std::string reply : {R"({"proof":1,"expiresAt":5})", R"({"proof":"p"})",
                                  R"({"proof":"p","expiresAt":5,"x":1})"}) {
    transport->answer(200, reply);
    const auto refused = cloud_station_proof(*agent, "book-1");
    EXPECT_EQ(refused ? "ok" : std::string(etims_agent_error_code(refused.error())),
              "LEDGER_UNAVAILABLE")
        << reply;
  }
}

// The vault is emptied first while the device row still stands, which gives the token's error.
// Once the row is gone too, the answer changes to NOT_CONFIGURED, so the device is checked before
// the token.
TEST_F(CloudStationTest, WithoutADeviceOrItsTokenNothingIsAsked) {
  vault->entries.clear();
  EXPECT_EQ(code_of(cloud_receipt(*agent, kRef, std::nullopt)), "KEYCHAIN_UNAVAILABLE");
  sql("DELETE FROM device");
  EXPECT_EQ(code_of(cloud_receipt(*agent, kRef, std::nullopt)), "NOT_CONFIGURED");
  const auto proof = cloud_station_proof(*agent, "book-1");
  ASSERT_FALSE(proof);
  EXPECT_EQ(etims_agent_error_code(proof.error()), "NOT_CONFIGURED");
  EXPECT_TRUE(transport->sent.empty());
}

}  // namespace
}  // namespace tavoro::etims::cloud_station_test
