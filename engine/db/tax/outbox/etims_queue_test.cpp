/*
 * Tests the outbox queue through a fixture that creates invoices, queues documents and moves them
 * between states. Refusals are compared as full text with the error code in front, which also pins
 * the order of the checks: a test gives input with one or more faults and expects the message of
 * the first check to fail. Later tests cover station references, sequence numbers, listing and
 * credit note requests. The fixture's plain invoice comes to 1000 plus 160 tax, which sale_input
 * matches unless told otherwise.
 */
#include "db/tax/outbox/etims_queue.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/tax/outbox/testing/outbox_fixture.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::OutboxTest;

// The expected texts repeat the messages instead of sharing constants with the queue, so a change
// of wording there shows up as a failure here.
constexpr std::string_view kBadRef =
    "INVALID_INPUT: An eTIMS reference is 1 to 50 letters, digits, dashes, dots or underscores";
constexpr std::string_view kNoAmount =
    "INVALID_INPUT: An eTIMS document needs an amount greater than zero";
constexpr std::string_view kAlreadyOnEtims = "INVALID_INPUT: This invoice is already on eTIMS";
constexpr std::string_view kNeedsSigned =
    "INVALID_INPUT: A credit note needs the invoice to be signed by KRA first";

TEST_F(OutboxTest, ReferencesAreTrimmedAndHeldToTheirCharacters) {
  struct Case {
    std::string ref;
    std::string outcome;
    std::string stored;
  };
  // 50 and 51 characters sit on either side of the limit. The slash, the inner space and the blank
  // text fail on characters or emptiness, while the outer spaces are trimmed away.
  const std::vector<Case> cases = {
      {"  INV-0001  ", "ok", "INV-0001"},
      {"A,B_c.9", "ok", "A,B_c.9"},
      {std::string(50, 'R'), "ok", std::string(50, 'R')},
      {std::string(51, 'R'), std::string(kBadRef), ""},
      {"INV/0001", std::string(kBadRef), ""},
      {"INV 0001", std::string(kBadRef), ""},
      {"   ", std::string(kBadRef), ""},
  };
  for (const Case& c : cases) {
    // Each case has a new invoice, since a second sale on the same one would be refused for that
    // reason instead.
    const auto doc = enqueue(sale_input(invoice(), c.ref));
    EXPECT_EQ(outcome(doc), c.outcome) << c.ref;
    if (doc) {
      EXPECT_EQ((*doc)["ref"], c.stored);
    }
  }
}

TEST_F(OutboxTest, AmountsAreRefusedBeforeTheInvoiceIsRead) {
  struct Case {
    std::int64_t subtotal;
    std::int64_t tax;
    std::string outcome;
  };
  // In the second case the sum is 1, so the negative subtotal alone causes the refusal. The last
  // case starts at 2^53 - 1, the largest safe integer, so adding 1 fails in the addition, with
  // another error code.
  const std::vector<Case> cases = {
      {0, 0, std::string(kNoAmount)},
      {-1, 2, std::string(kNoAmount)},
      {1, -1, std::string(kNoAmount)},
      {9'007'199'254'740'991, 1, "INVALID_AMOUNT: Amount must be a safe integer of minor units"},
  };
  for (const Case& c : cases) {
    // The invoice is unknown: the amount's refusal comes first.
    EXPECT_EQ(outcome(enqueue(sale_input("missing", "R-1", c.subtotal, c.tax))), c.outcome)
        << c.subtotal << " + " << c.tax;
  }
  // With good amounts the same unknown invoice is finally reported, which shows that the cases
  // above stopped earlier.
  EXPECT_EQ(outcome(enqueue(sale_input("missing", "R-1"))), "INVALID_INPUT: Invoice not found");
}

// Each refused input matches the invoice in what is checked earlier, so the message belongs to the
// check being tested.
TEST_F(OutboxTest, ASaleNeedsAnIssuedInvoiceWithItsOwnAmounts) {
  Json draft_input = invoice_input({line(1'000)});
  draft_input["draft"] = true;
  const std::string draft = created(draft_input)["id"];
  const std::string voided = invoice();
  ok("voidInvoice", {voided, "Typed twice", "2024-02-01"});
  const std::string issued = invoice();
  const std::string issue_first = "INVALID_INPUT: Issue the invoice before sending it to eTIMS";
  const std::string mismatch = "INVALID_INPUT: The eTIMS amounts don't match the invoice";
  EXPECT_EQ(outcome(enqueue(sale_input(draft, "S-1"))), issue_first);
  EXPECT_EQ(outcome(enqueue(sale_input(voided, "S-1"))), issue_first);
  // One unit off in the subtotal, then one unit off in the tax, to show that each is compared.
  EXPECT_EQ(outcome(enqueue(sale_input(issued, "S-1", 1'001, 160))), mismatch);
  EXPECT_EQ(outcome(enqueue(sale_input(issued, "S-1", 1'000, 159))), mismatch);
  Json named = sale_input(issued, "S-1");
  // The amounts are right here, because the test for an original reference comes last in the
  // sale's checks.
  named["originalRef"] = "S-0";
  EXPECT_EQ(outcome(enqueue(named)), "INVALID_INPUT: Only a credit note names an original invoice");
  // The refusals left no rows behind, and the same reference S-1 is then accepted.
  EXPECT_EQ(column("SELECT COUNT(*) AS n FROM etims_outbox"), "0");
  EXPECT_EQ(outcome(enqueue(sale_input(issued, "S-1"))), "ok");
}

TEST_F(OutboxTest, AnInvoiceHasOneSaleUntilItsRejectedOneIsDiscarded) {
  const std::string id = invoice();
  const std::string first = queued(sale_input(id, "S-1"));
  EXPECT_EQ(outcome(enqueue(sale_input(id, "S-2"))), kAlreadyOnEtims);
  // A failed sale still occupies its invoice: the row counts whatever its state, and discarding it
  // is what makes room for S-2.
  ASSERT_TRUE(update(first, {{"state", "FAILED"}}));
  EXPECT_EQ(outcome(enqueue(sale_input(id, "S-2"))), kAlreadyOnEtims);
  ASSERT_TRUE(run("etimsDiscardDoc", {first}));
  EXPECT_EQ(outcome(enqueue(sale_input(id, "S-2"))), "ok");
  // Once signed, the signature on the invoice alone keeps a new sale out.
  const std::string signed_invoice = invoice();
  // signed_sale queues the sale and carries it through to completion, so the invoice has its
  // signature.
  signed_sale(signed_invoice, "S-3");
  EXPECT_EQ(outcome(enqueue(sale_input(signed_invoice, "S-4"))), kAlreadyOnEtims);
}

TEST_F(OutboxTest, ACreditNoteWaitsForTheSignedSaleAndNamesItExactly) {
  const std::string id = invoice();
  const std::string sale = queued(sale_input(id, "Sale-1"));
  // The first state is the one a queued document already has, so no update is made for it. None of
  // the four counts as signed.
  for (const std::string state : {"pending_etims", "PENDING", "SUBMITTED", "FAILED"}) {
    if (state != "pending_etims") {
      ASSERT_TRUE(update(sale, {{"state", state}}));
    }
    EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-1", "Sale-1", 100, 16))), kNeedsSigned) << state;
  }
  // The loop leaves the sale FAILED, so it goes back to SUBMITTED before it is completed.
  ASSERT_TRUE(update(sale, {{"state", "SUBMITTED"}}));
  ASSERT_TRUE(complete(sale, "CU-1"));
  const std::string unnamed =
      "INVALID_INPUT: A credit note must name the signed invoice it corrects";
  // Differs from the stored reference in the case of one letter, which is enough to be refused.
  EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-1", "sale-1", 100, 16))), unnamed);
  Json without = credit_input(id, "CN-1", "Sale-1", 100, 16);
  without.erase("originalRef");
  EXPECT_EQ(outcome(enqueue(without)), unnamed);
  const auto doc = enqueue(credit_input(id, "CN-1", "Sale-1", 100, 16));
  ASSERT_TRUE(doc) << doc.error().message;
  EXPECT_EQ((*doc)["originalRef"], "Sale-1");
  EXPECT_EQ((*doc)["state"], "pending_etims");
  // The input gives 100 and 16 separately; the total of 116 is their sum.
  EXPECT_EQ((*doc)["total"], 116);
}

TEST_F(OutboxTest, AnInvoiceBroughtAcrossIsNotSentEitherWay) {
  const std::string id = invoice();
  // The sale is signed first so that the credit note would otherwise meet the signature rule,
  // leaving the switch record as the reason for the refusal.
  signed_sale(id, "S-1");
  exec(
      "INSERT INTO switch_runs(id,system,switch_date,balances_date,source_json,summary_json,"
      "created_at) VALUES('run-1','sheet','2024-01-01','2023-12-31','{}','{}','t')");
  // The record is written straight to the table, standing in for a finished switch run. The hash
  // is filler of 64 characters, and the second record uses a different one.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO switch_records(hash,run_id,kind,target_id,created_at) "
                          "VALUES(?,'run-1','invoice',?,'t')",
                          {std::string(64, 'a'), id}));
  const std::string across =
      "INVALID_INPUT: This invoice was brought across from your old system, which handled it. It "
      "isn't sent to eTIMS";
  EXPECT_EQ(outcome(enqueue(credit_input(id, "CN-1", "S-1", 100, 16))), across);
  // The second invoice has no sale at all, so this covers the other kind of document.
  const std::string other = invoice();
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO switch_records(hash,run_id,kind,target_id,created_at) "
                          "VALUES(?,'run-1','invoice',?,'t')",
                          {std::string(64, 'b'), other}));
  EXPECT_EQ(outcome(enqueue(sale_input(other, "S-2"))), across);
  // What was brought across stays as it was.
  EXPECT_EQ(sql_execute(db(), "DELETE FROM switch_records").error().code, "RECORD_KEPT");
}

TEST_F(OutboxTest, ACloudBookNumbersItsDocumentsFromTheSessionKey) {
  LocalEtimsStation station;
  station.key = "session-7";
  // From here on the fixture's books act as a cloud book, and references are rewritten before
  // queueing.
  set_local_etims_station(books(), station);
  const std::string id = invoice();
  // The payload already holds a trader number, "x", to show that it is overwritten.
  const auto doc = enqueue(sale_input(id, "INV-9", 1'000, 160, {{"traderInvoiceNumber", "x"}}));
  ASSERT_TRUE(doc) << doc.error().message;
  // The prefix followed by the first 40 hex digits of the SHA-256 of "session-7:INV-9". A change
  // to the key, the separator or the cut changes this value.
  const std::string cloud = "cloud_a53d6ddd385e5986b29c280959232b60da776c6f";
  EXPECT_EQ((*doc)["ref"], cloud);
  EXPECT_EQ((*doc)["payload"]["traderInvoiceNumber"], cloud);
  // An array is valid JSON but has no fields to write the trader number into, so it is refused.
  EXPECT_EQ(outcome(enqueue(sale_input(invoice(), "INV-10", 1'000, 160, Json::array()))),
            "INVALID_INPUT: Send the fiscal document fields");
  // The space is caught in the reference as typed; once hashed, it would no longer be visible.
  EXPECT_EQ(outcome(enqueue(sale_input(invoice(), "INV 10"))), kBadRef);
}

TEST_F(OutboxTest, QueueNumbersRiseAndAreNeverHandedOutTwice) {
  std::vector<std::int64_t> seqs;
  std::string rejected;
  for (int k = 0; k < 4; ++k) {
    const Json doc = ok("etimsEnqueue", {sale_input(invoice(), "S-" + std::to_string(k))});
    seqs.push_back(doc["seq"].get<std::int64_t>());
    // Remembers the document with the highest number, 4, which is the one a count based on the
    // remaining rows would hand out again.
    if (k == 3) rejected = doc["id"];
  }
  ASSERT_TRUE(update(rejected, {{"state", "FAILED"}}));
  ASSERT_TRUE(run("etimsDiscardDoc", {rejected}));
  // A refused document takes no number.
  EXPECT_FALSE(enqueue(sale_input(invoice(), "S-x", 1, 0)));
  // Gets 5, although number 4 was discarded and a sale with the wrong amounts was refused in
  // between.
  seqs.push_back(ok("etimsEnqueue", {sale_input(invoice(), "S-4")})["seq"].get<std::int64_t>());
  EXPECT_EQ(seqs, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  // The sequence table holds a single row whose id is the last number given, so it does not grow
  // with the queue.
  EXPECT_EQ(column("SELECT COUNT(*) AS n, MAX(id) AS top FROM etims_sequence"), "1 5");
}

// Three documents in three situations, completed, failed and waiting, spread over two invoices, so
// that each filter gives a different list.
TEST_F(OutboxTest, TheListFollowsTheQueueAndItsFilter) {
  const std::string a = invoice();
  const std::string b = invoice();
  const std::string signed_a = signed_sale(a, "S-A");
  const std::string failed_b = queued(sale_input(b, "S-B"));
  ASSERT_TRUE(update(failed_b, {{"state", "FAILED"}}));
  const std::string open_a = queued(credit_input(a, "CN-A", "S-A", 100, 16));
  // Joins the references in the order returned, so one comparison checks both the selection and
  // the order.
  const auto ids = [&](const Json& filter) {
    std::string text;
    for (const Json& doc : ok("etimsDocs", {filter})) text += doc["ref"].get<std::string>() + " ";
    return text;
  };
  EXPECT_EQ(ids(nullptr), "S-A S-B CN-A ");
  // Neither a completed nor a failed document counts as open.
  EXPECT_EQ(ids({{"open", true}}), "CN-A ");
  // With open set to false the waiting CN-A is still listed, so false means no filter and not the
  // closed documents alone.
  EXPECT_EQ(ids({{"invoiceId", a}, {"open", false}}), "S-A CN-A ");
  // An unknown filter field is refused instead of being ignored.
  EXPECT_EQ(outcome(run("etimsDocs", {Json{{"state", "open"}}})),
            "INVALID_INPUT: " + std::string(core::kCheckFields));
  const Json doc = ok("etimsDocs", {Json{{"invoiceId", a}}})[0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.items()) keys.push_back(key);
  // Checks the order of the keys as well as their names, so a field that is added, dropped or
  // moved fails here.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id",         "ref",      "kind",          "invoiceId", "originalRef",
                      "seq",        "state",    "payload",       "subtotal",  "tax",
                      "total",      "attempts", "nextAttemptAt", "errorCode", "error",
                      "offlineUrl", "signed",   "createdAt",     "updatedAt", "kraHold"}));
  EXPECT_TRUE(doc["kraHold"].is_null());
  EXPECT_EQ(doc["signed"]["invoiceNumber"], "CU-S-A");
  EXPECT_EQ(doc["id"], signed_a);
  EXPECT_EQ(open_a.empty(), false);
}

TEST_F(OutboxTest, WithoutAPolicyARequestedCreditNoteIsQueuedAtOnce) {
  const std::string id = invoice();
  signed_sale(id, "S-1");
  // The request route is for credit notes, and a sale is turned away even though it could be
  // queued directly.
  EXPECT_EQ(outcome(run("etimsRequestCreditNote", {sale_input(id, "S-2")})),
            "INVALID_INPUT: Only a credit note waits for approval");
  // No policy is set up in this test, so the request goes straight into the outbox with the state
  // an ordinary queued document has.
  const Json doc = ok("etimsRequestCreditNote", {credit_input(id, "CN-1", "S-1", 100, 16)});
  EXPECT_EQ(doc["kind"], "credit_note");
  EXPECT_EQ(doc["state"], "pending_etims");
}

}  // namespace
}  // namespace tavoro::db
