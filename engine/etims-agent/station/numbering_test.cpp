/*
 * Drives issue_fiscal_document and the receipt lookups against the fixture's store, then checks
 * what landed in `docs` and `block`. Each test starts from one device and one block with 3 of 50
 * numbers used. The issue() helper names either that block or a scripted ledger that records what
 * it was asked, so a test can tell which source numbered the document. Expected numbers, totals
 * and signatures follow from the constants below and the fixture's keys.
 */
#include "etims-agent/station/numbering.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/records/sale_bodies.hpp"
#include "etims-agent/testing/agent_fixture.hpp"

namespace tavoro::etims::numbering_test {
namespace {

// The UTC day and the Kenyan day differ at this instant, so a receipt stamped 2025-03-02 shows
// that local time was used, although the document's own date stays 2025-03-01.
constexpr std::int64_t kIssuedAt = 1'740'864'600'000;  // 2025-03-01T21:30:00Z, 00:30 in Kenya
// A block hands out its first numbers plus `used`, so with 3 used the next document gets invoice
// 100 + 3 = 103 and receipt 43 of 93.
constexpr std::string_view kInsertBlock =
    "INSERT INTO block (id, size, used, first_json, totals_json, created_at) VALUES ('blk-1', 50, "
    "3, '{\"invcNo\":100,\"curRcptNo\":40,\"totRcptNo\":90,\"rptNo\":7}', "
    "'{\"normalCents\":1050,\"returnCents\":0}', 1)";

// The tax is set directly and has to agree with the VAT contained in the total, because the issue
// checks the line again: 11600 * 16 / 116 = 1600.
Line band_b_line(std::int64_t total, std::int64_t tax) {
  Line line = testing::band_b_line("Sugar", 1, 0);
  line.line_total = total;
  line.line_tax = tax;
  return line;
}

// INV-1 need not be in `docs`: a credit note carries the reversed invoice number itself, here 100,
// and issuing succeeds in a store without that row. `item_codes` stays empty, which the issue
// accepts.
FiscalDocument fiscal(std::string ref, DocKind kind, std::int64_t total, std::int64_t tax) {
  FiscalDocument made;
  made.ref = std::move(ref);
  made.kind = kind;
  made.document.trader_invoice_number = "T-" + made.ref;
  made.document.date = "2025-03-01";
  made.document.payment_type = "CASH";
  made.document.lines = {band_b_line(total, tax)};
  if (kind == DocKind::CreditNote) {
    made.original_ref = "INV-1";
    made.original_invc_no = 100;
    made.document.reason = "Damaged";
  }
  made.issued_at = kIssuedAt;
  return made;
}

class NumberingTest : public testing::AgentFixture {
 public:
  using testing::AgentFixture::sql;

  NumberingTest() {
    sql(testing::kInsertDevice);
    sql(kInsertBlock);
    keys = testing::signing_keys();
    station = device();
  }

  // The ledger callback is set even when a block is named, so an empty `asked` proves it was not
  // called. Its numbers are fixed, so a second ledger issue in one store collides with the first.
  AgentResult<std::optional<Allocation>> issue(const FiscalDocument& document, bool from_block) {
    NumberingSource source;
    if (from_block) source.block_id = "blk-1";
    source.allocate = [this](const AllocateRequest& request) -> AgentResult<Allocation> {
      // Recorded before the refusal, so a refused request still counts as asked.
      asked.push_back(request);
      if (allocation_error) return std::unexpected(*allocation_error);
      return Allocation{request.ref, Numbers{500, 200, 300, 9}, RunningTotals{0, 0}};
    };
    return issue_fiscal_document(agent->store(), source, {station, keys, portals}, document);
  }

  BlockRow block() {
    auto row = agent->store().load_number_block();
    EXPECT_TRUE(row && *row);
    return row && *row ? **row : BlockRow{};
  }

  DocRow doc(std::string_view ref) {
    auto row = doc_by_ref(agent->store(), ref);
    EXPECT_TRUE(row && *row) << ref;
    return row && *row ? **row : DocRow{};
  }

  // StationSigner holds references to these three, so they must outlive the call; as fixture
  // members they do, and a case can alter a key between issues.
  StationKeys keys;
  DeviceRow station;
  KraPortals portals;
  std::vector<AllocateRequest> asked;
  std::optional<EtimsAgentError> allocation_error;
};

TEST_F(NumberingTest, ALeasedBlockNumbersSignsStoresAndAdvances) {
  const auto issued = issue(fiscal("INV-2", DocKind::Sale, 11'600, 1'600), true);
  ASSERT_TRUE(issued);
  // The outer result holds success; the inner optional is empty because there is no ledger
  // allocation to hand back.
  EXPECT_FALSE(*issued);
  EXPECT_TRUE(asked.empty()) << "the ledger is not asked while the block serves";

  const DocRow row = doc("INV-2");
  EXPECT_EQ(std::tie(row.invc_no, row.cur_rcpt_no, row.tot_rcpt_no), std::tuple(103, 43, 93));
  EXPECT_EQ(std::tie(row.amount_cents, row.tax_cents, row.issued_at),
            std::tuple(11'600, 1'600, kIssuedAt));
  EXPECT_EQ(row.state, "queued");
  EXPECT_FALSE(row.sale_sent);
  EXPECT_EQ(row.attempts, 0);
  EXPECT_EQ(row.block_id, "blk-1");
  EXPECT_FALSE(row.settled);
  EXPECT_FALSE(row.original_ref);

  const auto receipt = read_record_text<TrnsSalesRcptSaveReq>(row.receipt_body);
  ASSERT_TRUE(receipt);
  // The report number is taken from the block as it stands and does not move with `used`.
  EXPECT_EQ(receipt->rpt_no, 7);
  EXPECT_EQ(receipt->rcpt_pbct_dt, "20250302003000");
  // Checked with openssl: see the vectors of the signature's own tests (N = 10 + 116 = 126).
  EXPECT_EQ(receipt->rcpt_sign, "FOO6OCQKJITX2LIN");
  EXPECT_EQ(receipt->intrl_data, "DEH3UPZNM6ROWPH5NCCIZ6I4EI");
  const auto sale = read_record_text<TrnsSalesSaveReq>(row.sale_body);
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->invc_no, 103);
  EXPECT_EQ(sale->rcpt_ty_cd, "S");

  const auto stored = require_local_receipt(agent->store(), "INV-2");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->cu_invoice_number, "KRACU01/43");
  EXPECT_EQ(stored->receipt_date_time, "2025-03-02T00:30:00");
  const std::string& portal = testing::build_kra_environment() == KraEnvironment::Production
                                  ? portals.production
                                  : portals.sandbox;
  EXPECT_EQ(stored->qr_url, portal +
                                "/common/link/etims/receipt/indexEtimsReceiptData?Data="
                                "P051234567X00FOO6OCQKJITX2LIN");
  EXPECT_EQ(stored->delivery, "queued");

  // The block moved with the insert: `used` 3 + 1 = 4, sales 1050 + 11600 = 12650, returns
  // untouched.
  const BlockRow after = block();
  EXPECT_EQ(after.used, 4);
  EXPECT_EQ(after.totals_json, R"({"normalCents":12650,"returnCents":0})");
}

// Credit notes draw from the same number sequence as sales, hence 43 of 93 here too, but their
// amount goes as a positive figure into returnCents: 0 + 5800.
TEST_F(NumberingTest, ACreditNoteAddsToTheReturnsOnly) {
  ASSERT_TRUE(issue(fiscal("CN-1", DocKind::CreditNote, 5'800, 800), true));
  const DocRow row = doc("CN-1");
  EXPECT_EQ(row.kind, "credit_note");
  EXPECT_EQ(row.original_ref, "INV-1");
  const auto receipt = read_record_text<TrnsSalesRcptSaveReq>(row.receipt_body);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->org_invc_no, 100);
  // printf '%s' "$text" | openssl dgst -sha1 -mac HMAC -macopt hexkey:000102…1f -binary
  //   | head -c 10 | base32   (text: band B "50,00" and "8,00", "NR", receipt 43 of 93)
  EXPECT_EQ(receipt->rcpt_sign, "MGZLMUELC7Y3LDGT");
  // echo -n 000000000a0000002b000000003a0114 | xxd -r -p
  //   | openssl enc -aes-256-ecb -nopad -K 202122…3f | base32   (N 10, R 0 + 58)
  EXPECT_EQ(receipt->intrl_data, "EQMKFPSNG2PCDQJLXSHNHGRJDU");
  EXPECT_EQ(block().totals_json, R"({"normalCents":1050,"returnCents":5800})");
}

// The stored block still has 47 numbers, yet none is taken: without a block id the issue does not
// look for a block by itself.
TEST_F(NumberingTest, WithoutABlockTheLedgerNumbersTheDocument) {
  const auto issued = issue(fiscal("INV-3", DocKind::Sale, 11'600, 1'600), false);
  ASSERT_TRUE(issued);
  ASSERT_TRUE(*issued);
  EXPECT_EQ((*issued)->numbers, (Numbers{500, 200, 300, 9}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (AllocateRequest{"INV-3", DocKind::Sale, 11'600, 1'600}));
  const DocRow row = doc("INV-3");
  EXPECT_EQ(row.invc_no, 500);
  EXPECT_TRUE(row.settled);
  EXPECT_FALSE(row.block_id);
  EXPECT_EQ(block().used, 3);
}

TEST_F(NumberingTest, TheLedgerIsAskedForTheDocumentsNumbers) {
  vault->entries["etims-install:dev-7"] = "token";
  const auto ledger = open_cloud_ledger(*agent, station);
  ASSERT_TRUE(ledger);
  const std::string numbers = R"("numbers":{"invcNo":500,"curRcptNo":200,"totRcptNo":300,)"
                              R"("rptNo":9},"totals":{"normalCents":0,"returnCents":0}})";
  transport->answer(200, R"({"ref":"INV-4",)" + numbers);
  const auto own = issue_fiscal_document(agent->store(), {std::nullopt, ledger_numbers(*ledger)},
                                         {station, keys, portals},
                                         fiscal("INV-4", DocKind::Sale, 11'600, 1'600));
  ASSERT_TRUE(own) << etims_agent_error_message(own.error());
  EXPECT_EQ(transport->sent.back().url, "https://svc.example/api/etims/ledger/allocate");
  EXPECT_EQ(transport->sent.back().body,
            R"({"ref":"INV-4","kind":"sale","amountCents":11600,"taxCents":1600})");

  const std::string cloud_ref = "cloud_" + std::string(40, '7');
  // Only the access fields are set before the issue; the callback fills in ref, kind and amounts
  // from the request.
  CloudAllocateRequest access;
  access.book_id = "book-1";
  access.doc_id = "doc-1";
  access.ticket = "ticket-1";
  access.cloud_digest = "digest-1";
  transport->answer(200, R"({"ref":")" + cloud_ref + R"(",)" + numbers);
  // Both answers give invoice 500, and numbers already stored are refused, so the first document
  // has to go before the second issue.
  sql("DELETE FROM docs");
  const auto cloud = issue_fiscal_document(
      agent->store(), {std::nullopt, cloud_ledger_numbers(*ledger, access)},
      {station, keys, portals}, fiscal(cloud_ref, DocKind::CreditNote, 5'800, 800));
  ASSERT_TRUE(cloud) << etims_agent_error_message(cloud.error());
  EXPECT_EQ(transport->sent.back().url, "https://svc.example/api/etims/ledger/cloud/allocate");
  const auto body = read_record_text<CloudAllocateRequest>(transport->sent.back().body);
  ASSERT_TRUE(body);
  access.ref = cloud_ref;
  access.kind = DocKind::CreditNote;
  access.amount_cents = 5'800;
  access.tax_cents = 800;
  EXPECT_EQ(*body, access);
}

TEST_F(NumberingTest, AFailureLeavesNoRowAndTheBlockAsItWas) {
  // Puts INV-1 and the ledger's fixed numbers into `docs`, which the two duplicate cases run into;
  // the block's `used` stays at 3.
  ASSERT_TRUE(issue(fiscal("INV-1", DocKind::Sale, 1'160, 160), false));  // numbered 500
  const BlockRow before = block();
  const struct {
    std::string name;
    std::function<void(NumberingTest&, FiscalDocument&, bool&)> arrange;
    std::string code;
    std::string message;  // checked for INVALID_INPUT only
    bool ledger_asked;
  } cases[] = {
      {"the ledger refuses",
       [](NumberingTest& t, FiscalDocument&, bool& from_block) {
         t.allocation_error = EtimsAgentError::ledger_unavailable();
         from_block = false;
       },
       "LEDGER_UNAVAILABLE", "", true},
      {"a sign key that does not decode",
       [](NumberingTest& t, FiscalDocument&, bool&) {
         t.keys.sign_key = SecretText(std::string("lower case"));
       },
       "INVALID_INPUT", "An amount is too large to sign.", false},
      {"a band too wide to sign",
       [](NumberingTest&, FiscalDocument& d, bool&) {
         // The tax is the correctly rounded 16/116 of the total, so the line check passes and the
         // failure comes from signing.
         d.document.lines = {band_b_line(9'000'000'000'000'000, 1'241'379'310'344'828)};
       },
       "INVALID_INPUT", "An amount is too large to sign.", false},
      {"a line that no longer prices",
       [](NumberingTest&, FiscalDocument& d, bool& from_block) {
         // The matching tax is 1600. `asked` stays empty although the ledger is the source, so the
         // line is checked before numbers are requested and a refused document uses up none.
         d.document.lines[0].line_tax = 1;
         from_block = false;
       },
       "INVALID_INPUT", "The line VAT does not match its KRA tax band.", false},
      {"a date that no longer reads",
       [](NumberingTest&, FiscalDocument& d, bool&) { d.document.date = "1 March"; },
       "INVALID_INPUT", "The document needs a date.", false},
      {"a reference already stored",
       [](NumberingTest&, FiscalDocument& d, bool&) { d.ref = "INV-1"; }, "STORAGE_ERROR", "",
       false},
      {"numbers already used",
       [](NumberingTest&, FiscalDocument&, bool& from_block) { from_block = false; },
       "STORAGE_ERROR", "", true},
      {"an unreadable block",
       [](NumberingTest& t, FiscalDocument&, bool&) {
         t.sql("UPDATE block SET first_json = '{\"invcNo\":1}'");
       },
       "STORAGE_ERROR", "", false},
      // The row is inserted before the block advances: the advance's failure takes it back.
      {"running totals that overflow",
       [](NumberingTest& t, FiscalDocument&, bool&) {
         // normalCents is the largest signed 64-bit value, so the sum with 11600 does not fit; it
         // is refused rather than wrapped.
         t.sql(
             "UPDATE block SET totals_json = "
             "'{\"normalCents\":9223372036854775807,\"returnCents\":0}'");
       },
       "STORAGE_ERROR", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases rewrite the block's JSON, so it is put back each time. `used` needs no reset, because
    // the loop's last check requires a failed issue to leave it unchanged.
    sql("UPDATE block SET first_json = '" + before.first_json + "', totals_json = '" +
        before.totals_json + "'");
    keys.sign_key = SecretText(std::string(testing::kSignKey));
    allocation_error.reset();
    asked.clear();
    FiscalDocument document = fiscal("INV-9", DocKind::Sale, 11'600, 1'600);
    bool from_block = true;
    c.arrange(*this, document, from_block);
    // Read after the arrangement, since the issue must leave the block as the case set it up, not
    // as `before` had it.
    const BlockRow arranged = block();
    const auto issued = issue(document, from_block);
    ASSERT_FALSE(issued);
    EXPECT_EQ(etims_agent_error_code(issued.error()), c.code);
    if (c.code == "INVALID_INPUT") {
      EXPECT_EQ(etims_agent_error_message(issued.error()), c.message);
    }
    EXPECT_EQ(asked.size(), c.ledger_asked ? 1u : 0u);
    EXPECT_EQ(count("docs"), 1);
    EXPECT_EQ(block(), arranged);
  }
}

TEST_F(NumberingTest, WhatIsKeptWithTheDocumentCommitsOrFailsWithIt) {
  NumberingSource source;
  source.block_id = "blk-1";
  // The hook writes first and fails afterwards, so a missing `kept` entry shows that a finished
  // write was rolled back, not that it never ran.
  const auto keep = [](std::string_view value, bool fails) {
    return [value, fails](AgentConnection& connection) -> AgentStatus {
      TAVORO_TRY(put_agent_kv(connection, "kept", value));
      if (fails) return std::unexpected(EtimsAgentError::storage_error());
      return {};
    };
  };
  const BlockRow before = block();
  const auto failed =
      issue_fiscal_document(agent->store(), source, {station, keys, portals},
                            fiscal("INV-7", DocKind::Sale, 11'600, 1'600), keep("first", true));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), EtimsAgentError::storage_error());
  EXPECT_EQ(count("docs"), 0);
  EXPECT_EQ(block(), before);
  EXPECT_EQ(kv("kept"), std::nullopt);

  ASSERT_TRUE(issue_fiscal_document(agent->store(), source, {station, keys, portals},
                                    fiscal("INV-7", DocKind::Sale, 11'600, 1'600),
                                    keep("second", false)));
  // The failed attempt used up nothing: the same reference is accepted and gets 103, the number it
  // would have had the first time.
  EXPECT_EQ(doc("INV-7").invc_no, 103);
  EXPECT_EQ(kv("kept"), "second");
}

TEST_F(NumberingTest, AStoredReceiptShowsItsRowsDeliveryAndError) {
  const auto missing = require_local_receipt(agent->store(), "INV-404");
  ASSERT_FALSE(missing);
  EXPECT_EQ(etims_agent_error_message(missing.error()), "This receipt is not on this computer.");
  EXPECT_EQ(etims_agent_error_code(missing.error()), "INVALID_INPUT");

  ASSERT_TRUE(issue(fiscal("INV-2", DocKind::Sale, 11'600, 1'600), true));
  // The receipt JSON was stored while the document was queued; changing just the row shows that
  // delivery and error are taken from its columns.
  sql("UPDATE docs SET state = 'rejected', error = 'KRA refused it.' WHERE ref = 'INV-2'");
  const auto rejected = require_local_receipt(agent->store(), "INV-2");
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->delivery, "rejected");
  EXPECT_EQ(rejected->error, "KRA refused it.");

  // Valid JSON without the receipt's fields: a row that exists but cannot be read is a storage
  // error, while an absent row is invalid input.
  sql("UPDATE docs SET receipt_json = '{}' WHERE ref = 'INV-2'");
  const auto unreadable = require_local_receipt(agent->store(), "INV-2");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(etims_agent_error_code(unreadable.error()), "STORAGE_ERROR");
}

}  // namespace
}  // namespace tavoro::etims::numbering_test
