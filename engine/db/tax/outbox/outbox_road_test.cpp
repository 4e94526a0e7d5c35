// One road of fiscal documents through the engine entry: an invoice queued for
// eTIMS and locked, worked by the signing side through its states, rejected,
// discarded and queued again, signed; a credit note signed and booked at once,
// another signed inside the lock and booked later; the reads of the queue, the
// invoice's fiscal view and the practice counts; then the chain.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/tax/outbox/testing/outbox_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::fixture_signature;
using test_support::OutboxTest;

TEST_F(OutboxTest, AFiscalDocumentTravelsFromQueueToBooks) {
  const std::string invoice_id = invoice({line(10'000)});  // 11,600
  const Json first =
      ok("etimsEnqueue",
         {sale_input(invoice_id, "INV-0001", 10'000, 1'600, {{"lines", {{{"name", "Flour"}}}}})});
  EXPECT_EQ(first["payload"]["lines"][0]["lineTotal"], 11'600);
  // Queued, the invoice is locked against edits and cancelling.
  EXPECT_EQ(outcome(run("voidInvoice", {invoice_id, "Wrong customer", "2024-02-02"})).substr(0, 13),
            "INVALID_INPUT");
  ok("etimsUpdateDoc", {first["id"], {{"state", "PENDING"}, {"attempts", 1}}});
  ok("etimsUpdateDoc",
     {first["id"], {{"state", "FAILED"}, {"errorCode", "E11"}, {"error", "KRA refused the PIN"}}});
  EXPECT_EQ(ok("practiceSummary", {Json{{"periodEnd", "2024-02-29"}}})["etims"]["failed"], 1);
  EXPECT_EQ(ok("etimsDiscardDoc", {first["id"]}), nullptr);

  const Json sale = ok("etimsEnqueue", {sale_input(invoice_id, "INV-0001", 10'000, 1'600)});
  EXPECT_GT(sale["seq"], first["seq"]);
  EXPECT_EQ(ok("etimsDocs", {Json{{"open", true}}}).size(), 1u);
  ok("etimsUpdateDoc", {sale["id"], {{"state", "SUBMITTED"}}});
  const Json signed_sale =
      ok("etimsCompleteDoc", {sale["id"], {{"signed", fixture_signature("KRACU-1")}}});
  EXPECT_EQ(signed_sale["state"], "COMPLETED");
  EXPECT_EQ(ok("invoiceFiscal", {invoice_id})["sale"]["state"], "signed");

  // A credit note signed and booked at once.
  const Json credit =
      ok("etimsEnqueue",
         {credit_input(invoice_id, "CN-0001", "INV-0001", 1'000, 160, {{"date", "2024-02-10"}})});
  ok("etimsCompleteDoc", {credit["id"], {{"signed", fixture_signature("KRACU-2")}}});
  EXPECT_EQ(ok("getInvoice", {invoice_id})["credited"], 1'160);

  // One signed inside the lock waits unposted, then is booked after it.
  const Json late =
      ok("etimsEnqueue",
         {credit_input(invoice_id, "CN-0002", "INV-0001", 2'000, 320, {{"date", "2024-02-12"}})});
  ok("setLockDate", {"2024-02-15"});
  const Json unposted =
      ok("etimsCompleteDoc", {late["id"], {{"signed", fixture_signature("KRACU-3")}}});
  EXPECT_EQ(unposted["errorCode"], "unposted");
  EXPECT_EQ(ok("getInvoice", {invoice_id})["credited"], 1'160);
  const Json posted = ok("etimsPostCreditNote", {late["id"]});
  EXPECT_EQ(posted["errorCode"], nullptr);
  const Json read = ok("getInvoice", {invoice_id});
  EXPECT_EQ(read["credited"], 3'480);
  EXPECT_EQ(read["status"], "partially_paid");

  const Json fiscal = ok("invoiceFiscal", {invoice_id});
  EXPECT_EQ(fiscal["creditNotes"].size(), 2u);
  EXPECT_EQ(fiscal["creditNotes"][1]["cuInvoiceNumber"], "KRACU-3");
  const Json practice = ok("practiceSummary", {Json{{"periodEnd", "2024-02-29"}}})["etims"];
  EXPECT_EQ(practice["total"], 3);
  EXPECT_EQ(practice["waiting"], 0);
  EXPECT_EQ(practice["failed"], 0);
  EXPECT_EQ(ok("etimsDocs", {Json{{"open", true}}}).size(), 0u);
  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
}

}  // namespace
}  // namespace tavoro::db
