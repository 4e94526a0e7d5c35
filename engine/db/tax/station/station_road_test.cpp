// One road of a shared cloud book through the engine entry, as a host serving
// it sees its linked station: linked, the invoice queued under a cloud
// reference, claimed, reserved against what the books hold, reported and
// signed; the heartbeat; the item the sale names mapped and registered with
// KRA; and the chain intact at the end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/sha256.hpp"
#include "db/tax/outbox/testing/outbox_fixture.hpp"
#include "db/tax/testing/station_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class StationRoadTest : public test_support::StationTest {};

TEST_F(StationRoadTest, ALinkedStationSignsTheCloudBooksDocuments) {
  const std::string invoice_id = created(invoice_input({line(1'000)}))["id"];
  const Json status = linked();
  // The member working through the station also sells.
  ctx->session_actor = test_support::member_actor(
      {"settings.edit", "etims.sign", "tax.view", "tax.edit", "sales.view", "sales.edit"});

  const Json doc = ok("etimsEnqueue", Json::array({{{"kind", "sale"},
                                                    {"invoiceId", invoice_id},
                                                    {"ref", "INV-0001"},
                                                    {"payload", Json::object()},
                                                    {"subtotal", 1'000},
                                                    {"tax", 160}}})
                                          .dump());
  const std::string ref = doc["ref"];
  EXPECT_EQ(ref.substr(0, 6), "cloud_");
  EXPECT_EQ(ref.size(), 46U);
  EXPECT_EQ(doc["payload"]["traderInvoiceNumber"], ref);

  const std::string id_args = Json::array({doc["id"]}).dump();
  const Json claimed = ok("etimsStationClaim", id_args);
  const Json content{{"kind", claimed["kind"]},
                     {"originalRef", claimed["originalRef"]},
                     {"input", claimed["payload"]}};
  const std::string digest = core::to_hex_lower(core::sha256(content.dump()));
  ok("etimsStationReserve", Json::array({doc["id"], digest}).dump());
  ok("etimsUpdateDoc", Json::array({doc["id"], {{"state", "SUBMITTED"}, {"attempts", 1}}}).dump());
  const Json signed_doc =
      ok("etimsCompleteDoc",
         Json::array({doc["id"], {{"signed", test_support::fixture_signature("KRACU-7")}}}).dump());
  EXPECT_EQ(signed_doc["state"], "COMPLETED");
  EXPECT_EQ(ok("etimsStationHeartbeat")["offline"], false);
  EXPECT_EQ(ok("etimsStationStatus")["link"]["id"], status["link"]["id"]);

  // The item the sale names, mapped once and then registered with KRA.
  ok("etimsSaveItems", Json::array({Json::array({{{"key", "maize flour"},
                                                  {"name", " Maize Flour "},
                                                  {"itemClassCode", "5010"},
                                                  {"packagingUnit", "BG"},
                                                  {"quantityUnit", "KG"},
                                                  {"taxType", "B"}}})})
                           .dump());
  ok("etimsSetItemCode", R"(["maize flour","KE2BGKG0000001"])");
  const Json items = ok("etimsItems");
  ASSERT_EQ(items.size(), 1U);
  EXPECT_EQ(items[0]["key"], "maize flour");
  EXPECT_EQ(items[0]["itemCode"], "KE2BGKG0000001");

  as_desktop();
  EXPECT_EQ(ok("invoiceFiscal", Json::array({invoice_id}).dump())["sale"]["state"], "signed");
  EXPECT_EQ(ok("verifyChain").dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavoro::db
