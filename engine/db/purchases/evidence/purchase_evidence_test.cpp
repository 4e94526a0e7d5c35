// Purchase evidence through the engine entry: whole rows, patches and their
// refusals, text limits, the lock date, and the list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/books/testing/journal_fixture.hpp"
#include "db/purchases/evidence/purchase_evidence.hpp"

namespace tavoro::db {
namespace {

// The general refusal for malformed arguments, compared word for word; patches with bad values get
// a shorter text of their own.
constexpr std::string_view kCheckFields =
    "Check the fields, kind and valid dates. Amounts must be whole minor units greater than zero "
    "where required.";

// Gives each test one posted entry without evidence, and helpers that turn replies and stored rows
// into strings, so that a whole outcome can be compared at once.
class PurchaseEvidenceTest : public test_support::JournalTest {
 public:
  void SetUp() override {
    JournalTest::SetUp();
    // The two amounts cancel out, as the lines of a journal entry must. The date matters to later
    // tests: the lock test locks this very day, and the period tests count on it lying in
    // February.
    entry_id = posted_id(test_support::draft_text(
        "2024-02-10", R"([{"accountId":"rent","amount":500},{"accountId":"cash","amount":-500}])"));
  }

  // Folds both results into one string: the JSON of a success, or the error's code, a space and
  // its message. A successful setPurchaseEvidence therefore reads "null".
  std::string outcome(const core::Result<core::Json>& reply) {
    return reply ? reply->dump() : reply.error().code + " " + reply.error().message;
  }

  // The patch is pasted in as raw JSON, so tests can also send an array, a string or null where an
  // object is expected.
  std::string patch(std::string_view patch_json) {
    return outcome(
        call("patchPurchaseEvidence", "[\"" + entry_id + "\"," + std::string(patch_json) + "]"));
  }

  // Wraps the text as the single argument, so "[]" is sent as [[]]: one argument that is an empty
  // array, not a call without arguments.
  std::string set(std::string_view row_json) {
    return outcome(call("setPurchaseEvidence", "[" + std::string(row_json) + "]"));
  }

  // The stored row in column-name order, nulls as "-".
  std::string stored() {
    return rows_text("SELECT * FROM purchase_evidence WHERE entry_id=?", {entry_id}, "-");
  }

  // A whole row for the entry with the given members changed.
  std::string whole_row(const core::Json& changes = core::Json::object()) {
    core::Json row = {{"entryId", entry_id},
                      {"supplierName", "Mama Mboga"},
                      {"supplierTaxId", "A001234567Z"},
                      {"invoiceRef", "KRA-0042"},
                      {"invoiceDate", "2024-02-09"},
                      {"supplierPhone", "+254700000001"},
                      {"chaseRequestedAt", nullptr},
                      {"informalSeller", false},
                      {"biiRaisedOn", nullptr},
                      {"biiApprovedOn", nullptr},
                      {"biiRejectedOn", nullptr}};
    for (const auto& [key, value] : changes.items()) {
      // The marker "<drop>" removes a member, which differs from setting it to null: a dropped key
      // makes the row incomplete, while a null clears a column. The type is tested first because
      // get<std::string> throws on other types.
      if (value.is_string() && value.get<std::string>() == "<drop>") {
        row.erase(key);
      } else {
        row[key] = value;
      }
    }
    return row.dump();
  }

  // Filled by SetUp; the patch, stored and whole_row helpers all refer to this entry.
  std::string entry_id;
};

TEST_F(PurchaseEvidenceTest, APatchStartsFromTheEmptyEvidenceAndLaterPatchesKeepEarlierValues) {
  // The reply carries all twelve keys although one was sent, with the flag false and the rest
  // null.
  EXPECT_EQ(patch(R"({"supplierPhone":"+254711000000"})"),
            R"({"billId":null,"entryId":")" + entry_id +
                R"(","supplierName":null,"supplierTaxId":null,"invoiceRef":null,)"
                R"("invoiceDate":null,"supplierPhone":"+254711000000","chaseRequestedAt":null,)"
                R"("informalSeller":false,"biiRaisedOn":null,"biiApprovedOn":null,)"
                R"("biiRejectedOn":null})");
  ASSERT_TRUE(call("patchPurchaseEvidence",
                   "[\"" + entry_id + R"(",{"biiRaisedOn":"2024-02-11","informalSeller":true}])"));
  // Sends the approval alone; the row expected below still holds the phone, the raised date and
  // the flag from the two patches before.
  ASSERT_TRUE(
      call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{"biiApprovedOn":"2024-02-12"}])"));
  // Columns in name order: approved, raised, rejected, chase, entry, informal,
  // date, ref, name, phone, tax id.
  EXPECT_EQ(stored(), "2024-02-12 2024-02-11 - - " + entry_id + " 1 - - - +254711000000 -");
  // A null clears the raised date alone. The approval stays, so the engine accepts an approved
  // date without a raised one.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{"biiRaisedOn":null}])"));
  EXPECT_EQ(stored(), "2024-02-12 - - - " + entry_id + " 1 - - - +254711000000 -");
  // An empty patch rewrites the row as it was.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{}])"));
  EXPECT_EQ(stored(), "2024-02-12 - - - " + entry_id + " 1 - - - +254711000000 -");
}

TEST_F(PurchaseEvidenceTest, ARefusedPatchChangesNothing) {
  // Stores a value first, so that "unchanged" is compared with real content and not with an absent
  // row.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{"invoiceRef":"KRA-1"}])"));
  const std::string before = stored();
  // The cases follow the order of the merge: keys a patch may not name, patches that are no
  // object, then known keys with bad values. The one with notes also carries a good invoiceRef,
  // which must not be stored either.
  const struct {
    std::string_view patch;
    std::string_view error;
  } cases[] = {
      {R"({"entryId":"other"})", "INVALID_INPUT Unknown purchase evidence field"},
      {R"({"billId":null})", "INVALID_INPUT Unknown purchase evidence field"},
      {R"({"invoiceRef":"KRA-2","notes":"x"})", "INVALID_INPUT Unknown purchase evidence field"},
      {R"([{"invoiceRef":"KRA-2"}])", "INVALID_INPUT Choose evidence fields to update"},
      {R"("KRA-2")", "INVALID_INPUT Choose evidence fields to update"},
      {"null", "INVALID_INPUT Choose evidence fields to update"},
      {R"({"invoiceDate":"2024-13-01"})",
       "INVALID_INPUT Check the purchase evidence dates and fields"},
      {R"({"biiRejectedOn":"2024-02-30"})",
       "INVALID_INPUT Check the purchase evidence dates and fields"},
      {R"({"informalSeller":null})", "INVALID_INPUT Check the purchase evidence dates and fields"},
      {R"({"supplierName":7})", "INVALID_INPUT Check the purchase evidence dates and fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    EXPECT_EQ(patch(c.patch), c.error);
    // Compared after each case, so a partial write would be pinned to the patch that caused it.
    EXPECT_EQ(stored(), before);
  }
  // Here the entry id itself is at fault. A number is refused with the general message, while a
  // well-formed id that names no entry gets "Entry not found".
  EXPECT_EQ(outcome(call("patchPurchaseEvidence", R"([7,{}])")),
            "INVALID_INPUT " + std::string(kCheckFields));
  EXPECT_EQ(outcome(call("patchPurchaseEvidence", R"(["e-none",{}])")),
            "INVALID_INPUT Entry not found");
}

TEST_F(PurchaseEvidenceTest, SettingNeedsTheWholeRowAndReplacesEveryColumn) {
  // The missing names come in the engine's fixed order, whatever order the caller used.
  EXPECT_EQ(set(whole_row({{"chaseRequestedAt", "<drop>"}, {"biiRejectedOn", "<drop>"}})),
            "INVALID_INPUT setPurchaseEvidence needs the whole row (missing chaseRequestedAt, "
            "biiRejectedOn); use patchPurchaseEvidence to change some fields");
  // The argument is an array, so all eleven members count as missing.
  EXPECT_EQ(set("[]"),
            "INVALID_INPUT setPurchaseEvidence needs the whole row (missing entryId, supplierName, "
            "supplierTaxId, invoiceRef, invoiceDate, supplierPhone, chaseRequestedAt, "
            "informalSeller, biiRaisedOn, biiApprovedOn, biiRejectedOn); use "
            "patchPurchaseEvidence to change some fields");
  // These rows have all the required members and so pass the completeness check; it is the field
  // rules that refuse them. A billId of 5 is refused too, although a well-formed one is accepted
  // and ignored.
  const std::string_view malformed[] = {
      R"({"invoiceDate":"2024-13-01"})", R"({"notes":"x"})",
      R"({"informalSeller":null})",      R"({"entryId":""})",
      R"({"supplierName":1})",           R"({"billId":5})",
  };
  for (const std::string_view changes : malformed) {
    SCOPED_TRACE(changes);
    EXPECT_EQ(set(whole_row(core::parse_json(changes))),
              "INVALID_INPUT " + std::string(kCheckFields));
  }
  // Neither the incomplete nor the malformed rows above may leave anything behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_evidence"), 0);

  // The bill id is accepted but not stored: the table has no column for it, as the row below
  // shows.
  EXPECT_EQ(set(whole_row({{"billId", "b-ignored"}})), "null");
  EXPECT_EQ(stored(),
            "- - - - " + entry_id + " 0 2024-02-09 KRA-0042 Mama Mboga +254700000001 A001234567Z");
  // The nulls must replace the values stored just above, which tells a whole-row write from a
  // patch that keeps what it is not given.
  const core::Json cleared = {{"supplierName", nullptr},
                              {"supplierTaxId", nullptr},
                              {"invoiceRef", nullptr},
                              {"invoiceDate", nullptr},
                              {"supplierPhone", nullptr}};
  EXPECT_EQ(set(whole_row(cleared)), "null");
  EXPECT_EQ(stored(), "- - - - " + entry_id + " 0 - - - - -");
  EXPECT_EQ(set(whole_row({{"entryId", "e-none"}})), "INVALID_INPUT Entry not found");
}

TEST_F(PurchaseEvidenceTest, EachTextHoldsAtMost4096Bytes) {
  // One text exactly at the limit and one a single byte over it.
  const std::string longest(4'096, 'x');
  const std::string too_long(4'097, 'x');
  for (const std::string_view key :
       {"supplierName", "supplierTaxId", "invoiceRef", "supplierPhone"}) {
    SCOPED_TRACE(key);
    // whole_row resets the other three texts to short values, so on each round just the text under
    // test is long.
    EXPECT_EQ(set(whole_row({{key, longest}})), "null");
    EXPECT_EQ(set(whole_row({{key, too_long}})),
              "INVALID_INPUT This text is too long. Shorten it and try again.");
    const core::Json one = {{key, too_long}};
    EXPECT_EQ(patch(one.dump()), "INVALID_INPUT This text is too long. Shorten it and try again.");
    // Still finds the longest text after the two refusals, so neither call overwrote it. SQLite's
    // length counts characters, which equals the bytes here because the text is plain ASCII.
    EXPECT_EQ(count("SELECT COUNT(*) FROM purchase_evidence WHERE length(" +
                    std::string(key == "supplierName"    ? "supplier_name"
                                : key == "supplierTaxId" ? "supplier_tax_id"
                                : key == "invoiceRef"    ? "invoice_ref"
                                                         : "supplier_phone") +
                    ")=4096"),
              1);
  }
}

TEST_F(PurchaseEvidenceTest, AnEntryOnOrBeforeTheLockDateKeepsItsEvidence) {
  // Written while the books are still open, so that there is evidence for the lock to protect.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{"invoiceRef":"KRA-1"}])"));
  // Locks the entry's own date, which shows that the lock includes its last day.
  lock_books("2024-02-10");
  const std::string before = stored();
  // Takes the first 13 characters, the length of PERIOD_LOCKED, so the test checks the code and
  // leaves the wording of the message free.
  EXPECT_EQ(patch(R"({"invoiceRef":"KRA-2"})").substr(0, 13), "PERIOD_LOCKED");
  EXPECT_EQ(set(whole_row()).substr(0, 13), "PERIOD_LOCKED");
  EXPECT_EQ(stored(), before);
}

// A bill posted on the entry, written straight into its table: the bill
// methods' own tests cover how one gets there.
class EvidenceOfBillsTest : public PurchaseEvidenceTest {
 public:
  // The base SetUp runs first because it opens the books and posts the entry. The contact s-1 is
  // the supplier that bill_on names in each bill.
  void SetUp() override {
    PurchaseEvidenceTest::SetUp();
    set_company("2024-01-01");
    exec("INSERT INTO contacts(id,kind,name) VALUES('s-1','supplier','Mama Mboga')");
  }

  // Posts a paid cost of 100 on the given date. The new entry starts with neither evidence nor a
  // bill.
  std::string spent(std::string_view date) {
    return posted_id(test_support::draft_text(
        date, R"([{"accountId":"rent","amount":100},{"accountId":"cash","amount":-100}])"));
  }

  // scan and etims are pasted in as SQL, not as values: the default NULL stays bare, and an id has
  // to bring its own quotes, as in "'a-1'". The bill's id also serves as its number.
  void bill_on(std::string_view bill_id, std::string_view entry, std::string_view scan = "NULL",
               std::string_view etims = "NULL") {
    exec(
        "INSERT INTO bills(requester_id,id,number,contact_id,issue_date,due_date,status,total,"
        "input_json,entry_id,attachment_id,etims_purchase_id) VALUES('device-owner','" +
        std::string(bill_id) + "','" + std::string(bill_id) +
        "','s-1','2024-02-10','2024-03-10','open',100,'{}','" + std::string(entry) + "'," +
        std::string(scan) + "," + std::string(etims) + ")");
  }

  std::int64_t missing_receipts() {
    const auto summary = call("practiceSummary", R"([{"periodEnd":"2024-02-29"}])");
    EXPECT_TRUE(summary) << summary.error().message;
    // A failed call yields -1, which no count can equal, so the caller's comparison fails as well.
    // The helper uses EXPECT because ASSERT cannot be used in a function that returns a value.
    return summary ? (*summary)["bank"]["missingReceipts"].get<std::int64_t>() : -1;
  }
};

TEST_F(EvidenceOfBillsTest, TheListNamesTheBillOfEachEntryInTheOrderRowsWereMade) {
  const std::string billed = spent("2024-02-11");
  bill_on("b-1", billed);
  // The patch says nothing of the bill; the list finds b-1 through the bill's own entry_id.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + billed + R"(",{"invoiceRef":"KRA-7"}])"));
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{"informalSeller":true}])"));
  // Rewriting the first row keeps its place.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + billed + R"(",{"invoiceRef":"KRA-8"}])"));
  const auto list = call("listPurchaseEvidence");
  ASSERT_TRUE(list) << list.error().message;
  // Asserted rather than expected, since the lines below index both rows.
  ASSERT_EQ(list->size(), 2U);
  EXPECT_EQ((*list)[0]["billId"], "b-1");
  EXPECT_EQ((*list)[0]["entryId"], billed);
  EXPECT_EQ((*list)[0]["invoiceRef"], "KRA-8");
  EXPECT_EQ((*list)[1]["billId"], nullptr);
  EXPECT_EQ((*list)[1]["informalSeller"], true);
  // A stored date that is not a date spoils the whole list.
  exec("UPDATE purchase_evidence SET bii_raised_on='2024-02-30' WHERE entry_id='" + entry_id + "'");
  EXPECT_FALSE(call("listPurchaseEvidence"));
}

TEST_F(EvidenceOfBillsTest, APeriodListsTheEvidenceOfTheEntriesDatedWithinIt) {
  // The entries are given evidence in the order March 1, February 10, February 29, so a list
  // sorted by date would differ from one in row order.
  const std::string later = spent("2024-03-01");
  const std::string last_day = spent("2024-02-29");
  for (const std::string& id : {later, entry_id, last_day}) {
    ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + id + R"(",{"invoiceRef":"KRA-1"}])"));
  }
  // Returns the listed entry ids, or the error message as the single element, so lists and
  // refusals can be compared the same way.
  const auto listed = [&](std::string_view argument) {
    const auto list = call("listPurchaseEvidence", argument);
    std::vector<std::string> ids;
    if (!list) return std::vector<std::string>{list.error().message};
    for (const auto& row : *list) ids.push_back(row["entryId"].get<std::string>());
    return ids;
  };
  // In the order the rows were made, as the whole list.
  EXPECT_EQ(listed(R"([{"from":"2024-02-01","to":"2024-02-29"}])"),
            (std::vector<std::string>{entry_id, last_day}));
  EXPECT_EQ(listed(R"([{"from":"2024-03-01","to":"2024-03-31"}])"),
            (std::vector<std::string>{later}));
  // A call without an argument lists all three, the March entry first because its evidence was
  // written first.
  EXPECT_EQ(listed("[]"), (std::vector<std::string>{later, entry_id, last_day}));
  EXPECT_EQ(listed(R"([{"from":"2024-02-01"}])"),
            (std::vector<std::string>{std::string(kCheckFields)}));
  // February 30 is no date. Were it merely compared as text, two entries would match, so a single
  // element means the call was refused.
  EXPECT_EQ(listed(R"([{"from":"2024-02-01","to":"2024-02-30"}])").size(), 1U);
}

TEST_F(EvidenceOfBillsTest, AnInvoiceReferenceAnInformalSellerOrABillsScanIsAReceipt) {
  const std::string scanned = spent("2024-02-12");
  const std::string from_kra = spent("2024-02-13");
  const std::string phone_only = spent("2024-02-14");
  // The three costs posted here and the fixture's own entry, none with evidence yet.
  EXPECT_EQ(missing_receipts(), 4);
  // The scan has to exist before the bill that points at it, and the same goes for the
  // etims_purchases row below.
  exec("INSERT INTO attachments(id,mime,bytes,created_at) VALUES('a-1','image/png',x'00','t')");
  bill_on("b-1", scanned, "'a-1'");
  exec("INSERT INTO etims_purchases(id,fetched_at) VALUES('kra-1','2024-02-01T00:00:00Z')");
  bill_on("b-2", from_kra, "NULL", "'kra-1'");
  // The scanned bill and the one tied to an etims_purchases row now count as receipts, which
  // leaves phone_only and the fixture's entry.
  EXPECT_EQ(missing_receipts(), 2);
  // Evidence holding just a phone number is not a receipt, so the count stays at 2.
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + phone_only + R"(",{"supplierPhone":"0700"}])"));
  EXPECT_EQ(missing_receipts(), 2);
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + phone_only + R"(",{"informalSeller":true}])"));
  ASSERT_TRUE(call("patchPurchaseEvidence", "[\"" + entry_id + R"(",{"invoiceRef":"KRA-1"}])"));
  // The informal seller settles one of the last two entries and the invoice reference the other.
  EXPECT_EQ(missing_receipts(), 0);
}

}  // namespace
}  // namespace tavoro::db
