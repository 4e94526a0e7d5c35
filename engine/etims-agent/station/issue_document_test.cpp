// Issuing over the real HTTPS transport against the loopback KRA and cloud
// ledger: a reference is issued once whatever repeats it, a document KRA
// cannot take yet waits in the queue, offline numbering from the leased block
// asks the ledger nothing and is settled by the next pass, and each refusal
// before the numbering stores nothing and calls no one.
#include "etims-agent/station/issue_document.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/station/offline_issuing.hpp"
#include "etims-agent/station/sync_pass.hpp"
#include "etims-agent/testing/station_fixture.hpp"
#include "etims-agent/testing/wire_station_fixture.hpp"

namespace tavoro::etims {
namespace {

// Builds the input of a one-line cash sale: one unit at tax type B, priced in cents, so the
// default 11'600 is 116.00, of which 16.00 is tax. The number and the item are spliced in
// unescaped, so a quote or backslash in either would break the JSON.
std::string sale_input(std::string_view trader_no, std::string_view item = "Tea",
                       std::int64_t unit_price = 11'600) {
  return R"({"traderInvoiceNumber":")" + std::string(trader_no) +
         R"(","date":"2025-03-01","paymentType":"CASH","lines":[{"name":")" + std::string(item) +
         R"(","itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U",)"
         R"("taxType":"B","quantity":1,"unitPrice":)" +
         std::to_string(unit_price) + "}]}";
}

// Turns the arguments into an issue, parsing the input at once. Any kind other than "sale" becomes
// a credit note, so a misspelt "sale" is not reported here.
Issue issue_of(std::string_view ref, std::string_view kind, const std::string& input,
               std::optional<std::string> original_ref = std::nullopt) {
  Issue issue;
  issue.ref = std::string(ref);
  issue.kind = kind == "sale" ? DocKind::Sale : DocKind::CreditNote;
  issue.original_ref = std::move(original_ref);
  issue.input = core::RawJson(core::parse_json(input));
  return issue;
}

// The reference doubles as the trader's number, so two calls with one reference ask for the same
// content. The tests of repeats depend on that.
Issue sale(std::string_view ref) {
  return issue_of(ref, "sale", sale_input(ref));
}

class IssueDocumentTest : public testing::WireStationFixture {
 protected:
  // The item code check is on for every test here. The one test whose item cannot be registered
  // has to switch it off, as its sale carries a code KRA was never given.
  IssueDocumentTest() { kra.set_check_item_codes(true); }

  AgentResult<EtimsReceiptDto> issue(const Issue& asked,
                                     const std::optional<CloudAccess>& cloud = std::nullopt) {
    return station_issue(*agent, asked, cloud);
  }
  std::size_t ledger_calls(const std::string& path) { return ledger.requests_to(path).size(); }

  // A sale of book-1's doc-1 under a cloud reference of the letter, which the
  // ledger holds for ticket-1.
  std::string held_cloud_sale(char letter) {
    // "cloud_" and 40 letters make 46 characters, inside the limit of 50 for a reference. Another
    // letter gives another document.
    const std::string ref = "cloud_" + std::string(40, letter);
    ledger.add_cloud_document(
        "book-1", "doc-1", "ticket-1",
        R"({"ref":")" + ref + R"(","kind":"sale","originalRef":null,"payload":{}})");
    return ref;
  }

  // This computer takes the offline lease and, through a pass, its first block.
  void take_lease_and_block() {
    // An ASSERT in this helper ends the helper only, not the test that called it. A test that
    // needs the block therefore loads and checks it again.
    auto client = open_cloud_ledger(*agent, device());
    ASSERT_TRUE(client);
    auto leased = ledger_take_lease(**client, true);
    ASSERT_TRUE(leased) << etims_agent_error_message(leased.error());
    // The lease has to be stored before the pass runs, because the pass fetches a block for the
    // lease it finds on this computer.
    ASSERT_TRUE(store_ledger_state(*agent, *leased, clock->now));
    ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
    auto block = agent->store().load_number_block();
    ASSERT_TRUE(block && *block);
  }
};

// The plain path with everything reachable: the ledger is asked for numbers once, and KRA ends up
// holding both halves of the document, the sale and its receipt.
TEST_F(IssueDocumentTest, ANewSaleIsNumberedSignedStoredAndSentAtOnce) {
  auto receipt = issue(sale("s1"));
  ASSERT_TRUE(receipt) << etims_agent_error_message(receipt.error());
  EXPECT_EQ(receipt->ref, "s1");
  EXPECT_EQ(receipt->delivery, "sent");
  EXPECT_EQ(receipt->error, std::nullopt);
  EXPECT_EQ(receipt->invc_no, 1);
  EXPECT_FALSE(receipt->rcpt_sign.empty());
  EXPECT_EQ(ledger_calls("allocate"), 1u);
  const auto held = kra.records(station.tin, station.bhf_id);
  EXPECT_EQ(held.sales.size(), 1u);
  EXPECT_EQ(held.receipts.size(), 1u);
  // The ledger gave these numbers itself, so there is nothing left to report to it and the row is
  // settled from the start.
  EXPECT_TRUE(testing::stored_doc(agent->store(), "s1").settled);
  EXPECT_TRUE(agent->ledger_online()) << "the allocation recorded the ledger as reachable";
}

// Registering the item fails on its only attempt, yet the issue goes on: the count of one shows
// that it was tried and not repeated.
TEST_F(IssueDocumentTest, AnItemKraCannotRegisterNowTakesItsCodeOfflineAndTheSaleIsIssued) {
  kra.set_check_item_codes(false);
  kra.script("saveItem", fakes::ScriptedFailure::dropped());
  auto receipt = issue(sale("s1"));
  ASSERT_TRUE(receipt) << etims_agent_error_message(receipt.error());
  EXPECT_EQ(kra.requests_to("saveItem").size(), 1u);
  EXPECT_EQ(count("docs"), 1);
}

TEST_F(IssueDocumentTest, AReferenceIsIssuedOnceAndRepeatsSignNothing) {
  auto first = issue(sale("s1"));
  ASSERT_TRUE(first) << etims_agent_error_message(first.error());
  // Both logs are emptied after the first issue, so whatever they hold below was caused by the
  // repeat.
  kra.clear_requests();
  ledger.clear_requests();

  auto again = issue(sale("s1"));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  EXPECT_TRUE(kra.requests().empty());
  EXPECT_TRUE(ledger.requests().empty());

  // Same reference and same trader number, but Sugar in place of Tea. The stored receipt is for
  // other content, so the answer is a refusal and the row count stays at one.
  auto other = issue(issue_of("s1", "sale", sale_input("s1", "Sugar")));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), EtimsAgentError::invalid_input(std::string(kReferenceTaken)));
  EXPECT_EQ(count("docs"), 1);
}

TEST_F(IssueDocumentTest, TwoThreadsIssuingOneReferenceGetOneReceipt) {
  // Both results start as errors, so a thread that never stored its answer would fail the check
  // after the joins.
  AgentResult<EtimsReceiptDto> left = std::unexpected(EtimsAgentError::storage_error());
  AgentResult<EtimsReceiptDto> right = std::unexpected(EtimsAgentError::storage_error());
  // Each thread writes its own variable, and both are read only after the joins, so the test needs
  // no lock. Whichever issue gets the issuing lock second finds the stored row and answers from
  // it.
  std::thread a([&] { left = issue(sale("twice")); });
  std::thread b([&] { right = issue(sale("twice")); });
  a.join();
  b.join();
  ASSERT_TRUE(left && right);
  EXPECT_EQ(*left, *right);
  EXPECT_EQ(count("docs"), 1);
  EXPECT_EQ(ledger_calls("allocate"), 1u);
  EXPECT_EQ(kra.requests_to("saveTrnsSales").size(), 1u);
}

// KRA takes the sale but answers 922 to its receipt, which the agent reads as KRA not having the
// sale. The whole pair then has to go again, not the receipt alone.
TEST_F(IssueDocumentTest, AReceiptKraCannotPlaceWaitsAndItsSaleGoesAgain) {
  kra.script("saveTrnsSalesReceipt", fakes::ScriptedFailure::kra_result("922"));
  auto receipt = issue(sale("s1"));
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->delivery, "queued");
  EXPECT_EQ(receipt->error, std::string(kSaleMissingMessage));
  const auto row = testing::stored_doc(agent->store(), "s1");
  // The sale was accepted a moment ago, but the 922 takes back its sent mark. Were the mark kept,
  // the next pass would send only the receipt.
  EXPECT_FALSE(row.sale_sent);
  EXPECT_EQ(row.attempts, 1);

  // Moves the clock 65 seconds on, past the wait that follows one failed attempt. A pass run
  // before the document is due would leave it alone.
  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  std::vector<std::string> seen;
  for (const auto& request : kra.requests()) {
    // The prefix matches both endpoints, since "saveTrnsSalesReceipt" starts with "saveTrnsSales",
    // and so keeps their order in one list.
    if (request.endpoint.starts_with("saveTrnsSales")) {
      seen.push_back(request.endpoint + " " + request.result_cd);
    }
  }
  // The first pair comes from the issue, the second from the pass. KRA already holds the sale and
  // answers 994 to the repeat, which the agent accepts as delivered before it sends the receipt.
  EXPECT_EQ(seen, (std::vector<std::string>{"saveTrnsSales 000", "saveTrnsSalesReceipt 922",
                                            "saveTrnsSales 994", "saveTrnsSalesReceipt 000"}));
  EXPECT_EQ(testing::stored_doc(agent->store(), "s1").state, "sent");
}

// Attempts and refusals are counted apart: failing to reach KRA adds an attempt only, while an
// answer of refusal adds to both. Only refusals lead to rejection.
TEST_F(IssueDocumentTest, KraOutOfReachLeavesTheSaleQueuedAndTwelveRefusalsRejectIt) {
  kra.script("saveTrnsSales", fakes::ScriptedFailure::dropped());
  auto receipt = issue(sale("s1"));
  ASSERT_TRUE(receipt) << "a local issue succeeds while KRA is away";
  EXPECT_EQ(receipt->delivery, "queued");

  // The first attempt found KRA out of reach, so it is not one of the twelve.
  kra.script("saveTrnsSales", fakes::ScriptedFailure::kra_result("910"), -1);
  // The issue was attempt 1, so pass 2 makes attempt 2 and refusal 1. After pass 12 there are 11
  // refusals and the sale is still queued; pass 13 brings the twelfth and rejects it.
  for (int pass = 2; pass <= 13; ++pass) {
    // 30 minutes and 5 seconds, enough for the document to be due again however many attempts it
    // has behind it in this loop.
    clock->now += 1'805'000;
    ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
    const auto row = testing::stored_doc(agent->store(), "s1");
    ASSERT_EQ(row.attempts, pass);
    ASSERT_EQ(row.refusals, pass - 1);
    ASSERT_EQ(row.state, pass < 13 ? "queued" : "rejected");
  }
  // Asking again for a rejected document is not an error: the stored receipt comes back, with its
  // delivery and error showing how sending ended.
  auto read = issue(sale("s1"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->delivery, "rejected");
  EXPECT_EQ(read->error, std::string(kDocGivenUpMessage));
}

TEST_F(IssueDocumentTest, TheLeasedBlockNumbersOfflineAndTheNextPassSettlesIt) {
  ASSERT_TRUE(issue(sale("online")));  // the item's code is known from here on
  take_lease_and_block();
  const auto block = agent->store().load_number_block();
  ASSERT_TRUE(block && *block);
  // Drops the calls that took the lease and the block, so an empty log below speaks for the
  // offline issue alone.
  ledger.clear_requests();

  auto receipt = issue(sale("offline"));
  ASSERT_TRUE(receipt) << etims_agent_error_message(receipt.error());
  EXPECT_TRUE(ledger.requests().empty()) << "offline numbering asks the ledger nothing";
  // Nothing had been used from the block, so the document gets the block's first number unchanged.
  EXPECT_EQ(receipt->invc_no, core::parse_json((*block)->first_json)["invcNo"].get<std::int64_t>());
  EXPECT_EQ(receipt->delivery, "sent");
  const auto row = testing::stored_doc(agent->store(), "offline");
  // The ledger does not yet know who got this number. The row stays unsettled and keeps the
  // block's id, by which a later pass can report it.
  EXPECT_FALSE(row.settled);
  EXPECT_EQ(row.block_id, (*block)->id);
  auto used = agent->store().load_number_block();
  ASSERT_TRUE(used && *used);
  EXPECT_EQ((*used)->used, 1);

  clock->now += 65'000;
  ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  EXPECT_TRUE(testing::stored_doc(agent->store(), "offline").settled);
  // The block is replaced although only one of its numbers was used: settling ends a block
  // whatever is left in it.
  auto fresh = agent->store().load_number_block();
  ASSERT_TRUE(fresh && *fresh);
  EXPECT_NE((*fresh)->id, (*block)->id) << "the settled block made way for a new one";
  // The earlier sale "online" is not in the list, because the ledger numbered it itself and only
  // numbers used from the block are reported.
  const auto settled = core::parse_json(ledger.requests_to("settle").at(0).body);
  EXPECT_EQ(settled["used"].size(), 1u);
  EXPECT_EQ(settled["used"][0]["ref"], "offline");
}

TEST_F(IssueDocumentTest, ACloudReferenceHeldForOtherContentIsRefused) {
  const std::string ref = held_cloud_sale('b');
  const CloudAccess access{"book-1", "doc-1", "ticket-1"};
  auto first = issue(issue_of(ref, "sale", sale_input("C-1")), access);
  ASSERT_TRUE(first) << etims_agent_error_message(first.error());
  EXPECT_EQ(first->delivery, "sent");
  ASSERT_TRUE(ledger.archive_of(ref));

  // Without its local row the computer no longer remembers the reference, so the second issue gets
  // past the local check and the ledger has to notice that the content differs.
  sql("DELETE FROM docs");
  auto other = issue(issue_of(ref, "sale", sale_input("C-2")), access);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), EtimsAgentError::invalid_input(
                               "This cloud reference already belongs to another fiscal document."));
  EXPECT_EQ(count("docs"), 0);
  // The one allocation belongs to the first issue: the other content was turned away before
  // numbers were asked for.
  EXPECT_EQ(ledger_calls("cloud/allocate"), 1u);
}

TEST_F(IssueDocumentTest, EachRefusalBeforeTheNumberingStoresNothingAndCallsNoOne) {
  // These two documents, a sale and a credit note against it, are the only rows throughout, which
  // is why each refusal below expects a count of 2.
  ASSERT_TRUE(issue(sale("s1")));
  ASSERT_TRUE(issue(issue_of("c1", "credit_note",
                             R"({"traderInvoiceNumber":"CN-1","originalTraderInvoiceNumber":"s1",)"
                             R"("date":"2025-03-01","reason":"Goodwill","lines":)" +
                                 core::parse_json(sale_input("x"))["lines"].dump() + "}",
                             "s1")));
  // The input is complete and names a real sale. In the cases that use it only the original
  // reference varies, so nothing else can cause the refusal.
  const std::string credit_input =
      R"({"traderInvoiceNumber":"CN-2","originalTraderInvoiceNumber":"s1","date":"2025-03-01",)"
      R"("reason":"Goodwill","lines":)" +
      core::parse_json(sale_input("x"))["lines"].dump() + "}";
  LedgerState over_limit = testing::station_ledger_state();
  // With an offline limit of 0 the case is over the limit at once. Its input, "{}", is faulty too,
  // so the error returned shows that the limit is checked first.
  over_limit.settings.offline_amount_kes = 0;

  struct Case {
    const char* name;
    std::function<void()> arrange;
    Issue asked;
    EtimsAgentError error;
  };
  // The cases share one agent and run in this order. The last one deletes the device, which the
  // others need, so a new case belongs above it.
  const std::vector<Case> cases{
      {"reference", [] {}, sale("no spaces allowed"),
       EtimsAgentError::invalid_input(
           "A reference is 1 to 50 letters, digits, dashes, dots or underscores.")},
      {"revoked", [&] { ASSERT_TRUE(agent->store().agent_kv_set("ledger_blocked", "REVOKED")); },
       sale("n1"), EtimsAgentError::revoked()},
      {"disabled", [&] { ASSERT_TRUE(agent->store().agent_kv_set("ledger_blocked", "DISABLED")); },
       sale("n1"), EtimsAgentError::disabled()},
      {"offline limit, before the input's own fault",
       [&] { ASSERT_TRUE(store_ledger_state(*agent, over_limit, clock->now)); },
       issue_of("n1", "sale", "{}"),
       EtimsAgentError::offline_limit(std::string(kOfflineLimitMessage))},
      {"input", [] {}, issue_of("n1", "sale", R"({"lines":[]})"),
       EtimsAgentError::invalid_input(
           "The eTIMS details are incomplete. Check them and try again.")},
      {"credit note without its sale", [] {}, issue_of("n1", "credit_note", credit_input),
       EtimsAgentError::invalid_input(std::string(kChooseOriginalSale))},
      {"credit note of an unknown sale", [] {},
       issue_of("n1", "credit_note", credit_input, "nowhere"),
       EtimsAgentError::invalid_input(std::string(kOriginalSaleNotHere))},
      {"credit note of a credit note", [] {}, issue_of("n1", "credit_note", credit_input, "c1"),
       EtimsAgentError::invalid_input(std::string(kOriginalSaleNotHere))},
      {"not set up", [&] { sql("DELETE FROM device"); }, sale("n1"),
       EtimsAgentError::not_configured()},
  };
  // The ledger state as it was before any case, put back after each so that the lowered limit does
  // not reach the cases that follow.
  const std::string state_text = *device().ledger_json;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    kra.clear_requests();
    ledger.clear_requests();
    auto refused = issue(c.asked);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(count("docs"), 2);
    EXPECT_TRUE(kra.requests().empty());
    EXPECT_TRUE(ledger.requests().empty());
    // A mark left in place would refuse the next case as revoked or disabled before its own fault
    // was reached.
    sql("DELETE FROM kv WHERE key = 'ledger_blocked'");
    // After the last case there is no device row left to restore.
    if (count("device") == 1)
      sql("UPDATE device SET ledger_json = " + testing::sql_text(state_text));
  }
  // Makes sure that the device is gone whatever the cases left behind. The reference is then
  // answered from its row, with no need for a device or its keys.
  sql("DELETE FROM device");
  auto stored = issue(sale("s1"));
  ASSERT_TRUE(stored) << "a stored receipt is still answered once the device is gone";
}

// KRA takes back no more than was sold; the agent refuses such a credit note
// before it spends a number, and the corrected one goes through.
TEST_F(IssueDocumentTest, ACreditNoteTakesOffNoMoreThanItsSaleSold) {
  // The quantity is passed as text, so 1.5 reaches the input as written. What is passed as `exact`
  // goes in just before the closing brace and must therefore begin with a comma.
  const auto line = [](std::string_view item, std::string_view quantity, std::int64_t price,
                       std::string_view exact = "") {
    return R"({"name":")" + std::string(item) +
           R"(","itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U",)"
           R"("taxType":"B","quantity":)" +
           std::string(quantity) + R"(,"unitPrice":)" + std::to_string(price) + std::string(exact) +
           "}";
  };
  // The original's reference serves twice, as the trader's number in the input and as the
  // reference of the stored sale. They agree because the sales below use one text for both.
  const auto credit = [](std::string_view ref, const std::string& lines,
                         std::string_view original) {
    return issue_of(ref, "credit_note",
                    R"({"traderInvoiceNumber":")" + std::string(ref) +
                        R"(","originalTraderInvoiceNumber":")" + std::string(original) +
                        R"(","date":"2025-03-01","reason":"Returned","lines":[)" + lines + "]}",
                    std::string(original));
  };
  // The sale measured against: 2 Tea at 11600 each, 23200 in all.
  ASSERT_TRUE(issue(issue_of("s2", "sale",
                             R"({"traderInvoiceNumber":"s2","date":"2025-03-01",)"
                             R"("paymentType":"CASH","lines":[)" +
                                 line("Tea", "2", 11'600) + "]}")));
  ASSERT_TRUE(issue(issue_of("free", "sale", sale_input("free", "Tea", 0))));
  const std::string half = line("Tea", "1", 11'600);
  struct Case {
    const char* name;
    Issue asked;
    int line;  // 0: accepted
  };
  const Case cases[] = {
      {"more than was sold", credit("c-qty", line("Tea", "3", 11'600), "s2"), 1},
      {"more over two lines", credit("c-two", half + "," + line("Tea", "1.5", 11'600), "s2"), 2},
      {"above the sale's price", credit("c-price", line("Tea", "1", 11'601), "s2"), 1},
      {"an exact total above the sale's",
       credit("c-exact", line("Tea", "1", 0, R"(,"lineTotal":30000,"lineTax":4138)"), "s2"), 1},
      {"an item the sale did not sell", credit("c-item", line("Coffee", "1", 100), "s2"), 1},
      {"a large credit on a sale of nothing",
       credit("c-free", line("Tea", "1", 10'000'000), "free"), 1},
      {"the whole sale in two lines", credit("c-ok", half + "," + half, "s2"), 0},
      {"an exact total within the sale's",
       credit("c-exact-ok", line("Tea", "1", 0, R"(,"lineTotal":11600,"lineTax":1600)"), "s2"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case, since an accepted credit note adds a row.
    const auto docs_before = count("docs");
    kra.clear_requests();
    auto issued = issue(c.asked);
    if (c.line == 0) {
      ASSERT_TRUE(issued) << etims_agent_error_message(issued.error());
      EXPECT_EQ(issued->delivery, "sent");
      continue;
    }
    ASSERT_FALSE(issued);
    EXPECT_EQ(issued.error(), EtimsAgentError::invalid_input("Line " + std::to_string(c.line) +
                                                             " takes off more than the original "
                                                             "sale."));
    EXPECT_EQ(count("docs"), docs_before);
    // Credit notes go out through the same endpoint as sales. Only that call is ruled out, so
    // another request, such as one about an item, does not fail the test.
    for (const fakes::KraRequest& request : kra.requests()) {
      EXPECT_NE(request.endpoint, "saveTrnsSales");
    }
  }
}

TEST_F(IssueDocumentTest, ALedgerRefusingTheNumbersIsRecordedButAnotherLeaseIsNot) {
  struct Case {
    const char* name;
    fakes::ScriptedFailure answer;
    EtimsAgentError error;
    bool recorded;                       // the ledger offline, the sentence the last error
    std::optional<std::string> blocked;  // kv ledger_blocked afterwards
  };
  // A dropped call and a disabled answer both mark the ledger offline and leave their sentence on
  // the device. A lease held by another computer is a working ledger's ordinary answer, so it
  // refuses this issue and leaves no trace.
  const std::vector<Case> cases{
      {"unreachable", fakes::ScriptedFailure::dropped(), EtimsAgentError::ledger_unavailable(),
       true, ""},
      {"another computer issues offline",
       fakes::ScriptedFailure::http_status(409, R"({"error":"lease_offline","message":"held"})"),
       EtimsAgentError::lease_offline(), false, ""},
      {"disabled", fakes::ScriptedFailure::http_status(403, R"({"error":"disabled"})"),
       EtimsAgentError::disabled(), true, "DISABLED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty mark, no last error and a ledger taken as online, so what is
    // read afterwards was set by that case.
    ASSERT_TRUE(agent->store().agent_kv_set("ledger_blocked", ""));
    sql("UPDATE device SET last_error = NULL");
    agent->set_ledger_online(true);
    ledger.script("allocate", c.answer);
    auto refused = issue(sale("s1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.error);
    EXPECT_EQ(count("docs"), 0);
    EXPECT_EQ(agent->ledger_online(), !c.recorded);
    EXPECT_EQ(
        device().last_error,
        c.recorded ? std::optional<std::string>(etims_agent_error_message(c.error)) : std::nullopt);
    // A read that fails counts as no value, which differs from the empty text set above, so it
    // cannot pass for an unblocked ledger.
    EXPECT_EQ(agent->store().agent_kv_get("ledger_blocked").value_or(std::nullopt), c.blocked);
  }
}

TEST_F(IssueDocumentTest, ARevokedDeviceIsRecordedAndRefusedFromThenOn) {
  ledger.script("allocate", fakes::ScriptedFailure::http_status(401, R"({"error":"revoked"})"));
  auto refused = issue(sale("s1"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), EtimsAgentError::revoked());
  EXPECT_EQ(count("docs"), 0);
  EXPECT_FALSE(agent->ledger_online());
  EXPECT_EQ(device().last_error, std::string(etims_agent_error_message(refused.error())));

  // The scripted 401 was used up by the first issue. The second is refused with no request at all,
  // so the answer can only come from what the first one recorded.
  ledger.clear_requests();
  auto again = issue(sale("s2"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), EtimsAgentError::revoked());
  EXPECT_TRUE(ledger.requests().empty());
}

TEST_F(IssueDocumentTest, AUsedUpBlockFallsBackToTheLedgerAndACloudIssueNeverUsesTheBlock) {
  ASSERT_TRUE(issue(sale("online")));
  take_lease_and_block();
  // Uses up the block without issuing a document for each of its numbers. The lease itself stays
  // in place.
  sql("UPDATE block SET used = size");
  ledger.clear_requests();
  auto from_ledger = issue(sale("after-block"));
  ASSERT_TRUE(from_ledger) << etims_agent_error_message(from_ledger.error());
  EXPECT_EQ(ledger_calls("allocate"), 1u);
  EXPECT_TRUE(testing::stored_doc(agent->store(), "after-block").settled);

  // The block has numbers again, so if the cloud issue leaves it alone, that is by rule and not
  // because it is empty.
  sql("UPDATE block SET used = 0");
  const std::string ref = held_cloud_sale('c');
  auto cloud =
      issue(issue_of(ref, "sale", sale_input("C-1")), CloudAccess{"book-1", "doc-1", "ticket-1"});
  ASSERT_TRUE(cloud) << etims_agent_error_message(cloud.error());
  EXPECT_EQ(ledger_calls("cloud/allocate"), 1u);
  const auto block = agent->store().load_number_block();
  ASSERT_TRUE(block && *block);
  EXPECT_EQ((*block)->used, 0);
  EXPECT_TRUE(testing::stored_doc(agent->store(), ref).settled);
}

TEST_F(IssueDocumentTest, ACloudRepeatArchivesAgainAndSendsWhatKraLacks) {
  const std::string ref = held_cloud_sale('d');
  const CloudAccess access{"book-1", "doc-1", "ticket-1"};
  // The sale half gets through and only the receipt is lost, so the repeat has just the receipt
  // left to send.
  kra.script("saveTrnsSalesReceipt", fakes::ScriptedFailure::dropped());
  auto first = issue(issue_of(ref, "sale", sale_input("C-1")), access);
  ASSERT_TRUE(first) << "a failed first send is only a queued cloud receipt";
  EXPECT_EQ(first->delivery, "queued");

  // The clock has not moved since the failure: a repeated cloud issue tries KRA at once and does
  // not wait for the document to be due.
  auto again = issue(issue_of(ref, "sale", sale_input("C-1")), access);
  ASSERT_TRUE(again) << etims_agent_error_message(again.error());
  EXPECT_EQ(again->delivery, "sent");
  // Each issue archives once, but only the first takes numbers, and the second receipt request is
  // the one that succeeds.
  EXPECT_EQ(ledger_calls("cloud/archive"), 2u);
  EXPECT_EQ(ledger_calls("cloud/allocate"), 1u);
  EXPECT_EQ(kra.requests_to("saveTrnsSalesReceipt").size(), 2u);
}

}  // namespace
}  // namespace tavoro::etims

namespace tavoro::etims {
namespace {

// A day of trading with KRA away: sales numbered from the leased block while
// passes settle each used block with the ledger and take the next, then KRA
// answers again and the queue drains.
TEST_F(IssueDocumentTest, ADayWithoutKraLosesNoSaleAndLeavesNoGap) {
  constexpr int kSales = 200;
  constexpr std::int64_t kBetweenSalesMs = 7 * 60'000;  // 200 sales over some 23 hours
  constexpr int kBlockSize = 50;                        // the ledger's default
  // The fake KRA now insists on consecutive invoice numbers, so a gap or a wrong order shows up as
  // a refused sale.
  kra.set_require_consecutive_invoices(true);
  ASSERT_TRUE(issue(sale("warm-up")));  // the item is registered while KRA answers
  take_lease_and_block();

  // The count of -1 keeps the failure going for every later request, until the scripts are
  // cleared.
  kra.script("saveTrnsSales", fakes::ScriptedFailure::dropped(), -1);
  for (int n = 1; n <= kSales; ++n) {
    clock->now += kBetweenSalesMs;
    auto receipt = issue(sale("day-" + std::to_string(n)));
    ASSERT_TRUE(receipt) << n << ": " << etims_agent_error_message(receipt.error());
    ASSERT_EQ(receipt->delivery, "queued") << n;
    // A pass as each block is used up: a block settled early leaves its unused
    // numbers to the ledger, which does not give them out again.
    if (n % kBlockSize == 0) {
      // Runs after sales 50, 100, 150 and 200. Without it sale 51 would find the block used up and
      // be numbered by the ledger.
      ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now)) << n;
    }
  }
  EXPECT_EQ(kra.records(station.tin, station.bhf_id).sales.size(), 1u) << "only the warm-up";

  kra.clear_scripts();
  kra.clear_requests();
  // Gives the queue up to four passes and stops as soon as it is empty. The argument goes into the
  // query as it is, which lets a condition follow the table name.
  for (int pass = 0; pass < 4 && count("docs WHERE state = 'queued'") > 0; ++pass) {
    clock->now += 1'805'000;
    ASSERT_TRUE(run_agent_sync_pass(*agent, clock->now));
  }

  std::vector<std::int64_t> accepted;
  for (const auto& request : kra.requests_to("saveTrnsSales")) {
    // Keeps accepted sales only, in the order KRA received them. Exactly 200 means that none was
    // lost and none accepted twice.
    if (request.result_cd == "000") {
      accepted.push_back(core::parse_json(request.body)["invcNo"].get<std::int64_t>());
    }
  }
  // Has to be an ASSERT: the loop below indexes this list up to 199 and would read past the end of
  // a shorter one.
  ASSERT_EQ(accepted.size(), static_cast<std::size_t>(kSales));
  const auto warm_up = testing::stored_doc(agent->store(), "warm-up");
  for (int n = 1; n <= kSales; ++n) {
    // The warm-up took the number just before the day's first, so sale n must sit exactly n above
    // it in all three counters. Sale 51, the first of the second block, shows that the blocks join
    // without a gap.
    const auto row = testing::stored_doc(agent->store(), "day-" + std::to_string(n));
    EXPECT_EQ(row.state, "sent") << row.ref;
    EXPECT_EQ(row.invc_no, warm_up.invc_no + n) << row.ref;
    EXPECT_EQ(row.cur_rcpt_no, warm_up.cur_rcpt_no + n) << row.ref;
    EXPECT_EQ(row.tot_rcpt_no, warm_up.tot_rcpt_no + n) << row.ref;
    EXPECT_EQ(accepted[static_cast<std::size_t>(n - 1)], row.invc_no) << "delivered in order";
  }
  const auto held = kra.records(station.tin, station.bhf_id);
  EXPECT_EQ(held.sales.size(), static_cast<std::size_t>(kSales + 1));
  EXPECT_EQ(held.receipts.size(), static_cast<std::size_t>(kSales + 1));
}

}  // namespace
}  // namespace tavoro::etims
