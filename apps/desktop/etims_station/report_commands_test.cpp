// The day reports and the receipt journal over stored documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/etims_station/testing/station_fixture.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {
namespace {

namespace agent = tavoro::etims;
using testing::Answer;
using testing::StationFixture;

// One line of a stored sale. The defaults let a test that cares only about names give just a code
// and a name.
struct SoldLine {
  std::string code;
  std::string name;
  std::string tax_type = "B";
  double qty = 1;
  double total = 0;  // shillings
  double tax = 0;
};

class ReportCommands : public StationFixture {
 protected:
  // Puts a device row straight into the store instead of running the set-up, which is enough for
  // the commands these tests call.
  void SetUp() override { sql(agent::testing::kInsertDevice); }

  // A stored document as issuing leaves it; its sale request carries the lines
  // and band B's figures.
  void add_doc(std::string_view ref, std::string_view kind, std::int64_t receipt_no,
               std::int64_t amount_cents, std::int64_t tax_cents, std::int64_t issued_at,
               const std::vector<SoldLine>& lines = {}, double taxable_b = 0, double tax_b = 0,
               std::string_view receipt_json = "{}") {
    // The document's cents and the request's shillings are set separately and need not agree. That
    // lets a PLU test pass zero amounts and an X report test pass no lines.
    agent::TrnsSalesSaveReq sale;
    sale.invc_no = receipt_no;
    sale.taxbl_amt_b = taxable_b;
    sale.tax_amt_b = tax_b;
    for (const SoldLine& line : lines) {
      agent::TrnsSalesSaveItem item;
      item.item_cd = line.code;
      item.item_nm = line.name;
      item.tax_ty_cd = line.tax_type;
      item.qty = line.qty;
      item.tot_amt = line.total;
      item.tax_amt = line.tax;
      sale.item_list.push_back(item);
    }
    // Doubles single quotes so that names and JSON text can stand inside the SQL literal.
    const auto quoted = [](std::string_view text) {
      std::string out = "'";
      for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
      return out + "'";
    };
    // One number fills the invoice number and both receipt counters, and the state is queued.
    // Tests needing another state update or insert the row themselves.
    sql("INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, tax_cents, "
        "issued_at, receipt_json, sale_body, receipt_body, state) VALUES (" +
        quoted(ref) + ", " + quoted(kind) + ", " + std::to_string(receipt_no) + ", " +
        std::to_string(receipt_no) + ", " + std::to_string(receipt_no) + ", " +
        std::to_string(amount_cents) + ", " + std::to_string(tax_cents) + ", " +
        std::to_string(issued_at) + ", " + quoted(receipt_json) + ", " +
        quoted(agent::write_record_text(sale)) + ", '{}', 'queued')");
  }

  std::int64_t today() const { return clock->now; }  // 2025-03-01 03:00 in Kenya
};

TEST_F(ReportCommands, AnXReportCountsSalesAndReturnsAndTheirTaxBands) {
  add_doc("S-1", "sale", 1, 1160, 160, today(), {}, 10.0, 1.6);
  add_doc("C-1", "credit_note", 2, 580, 80, today() + 1000, {}, 5.0, 0.8);
  // Has the highest receipt number, so counting it by mistake would change lastRcptNo to 3 as well
  // as the totals.
  add_doc("S-0", "sale", 3, 999, 0, today() - agent::kDayMs);  // the day before
  const Answer report = call("etims_x_report", R"({"date":"2025-03-01"})");
  ASSERT_TRUE(report.ok) << report.text;
  EXPECT_EQ(report.json["date"], "20250301");
  EXPECT_EQ(report.json["receipts"], 2);
  EXPECT_EQ(report.json["firstRcptNo"], 1);
  EXPECT_EQ(report.json["lastRcptNo"], 2);
  EXPECT_EQ(report.json["sales"],
            core::Json::parse(R"({"count":1,"amountCents":1160,"taxCents":160})"));
  EXPECT_EQ(report.json["returns"],
            core::Json::parse(R"({"count":1,"amountCents":580,"taxCents":80})"));
  EXPECT_EQ(report.json["netCents"], 580);
  // The cents come from the shillings in the sale requests: 10.0 and 1.6 become 1000 and 160, and
  // the credit note's 5.0 and 0.8 become 500 and 80. The four untouched bands must not appear.
  EXPECT_EQ(report.json["taxes"],
            core::Json::parse(R"([{"taxType":"B","salesTaxableCents":1000,"salesTaxCents":160,
                                   "returnsTaxableCents":500,"returnsTaxCents":80}])"));
  EXPECT_TRUE(report.json["zReportNo"].is_null());
  EXPECT_EQ(report.json["generatedAt"], "2025-03-01T03:00:00");
}

TEST_F(ReportCommands, AnXReportOfAnEmptyDayShowsItsZReportNumberOnceClosed) {
  // A closed day without any documents, so the number 7 can come only from the zreports table.
  sql("INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, state, "
      "created_at) VALUES ('20250227', 7, 0, 0, 0, '{}', 'sent', 1)");
  const Answer closed = call("etims_x_report", R"({"date":"20250227"})");
  ASSERT_TRUE(closed.ok) << closed.text;
  EXPECT_EQ(closed.json["receipts"], 0);
  EXPECT_EQ(closed.json["firstRcptNo"], 0);
  EXPECT_EQ(closed.json["taxes"], core::Json::array());
  EXPECT_EQ(closed.json["zReportNo"], 7);
  EXPECT_EQ(call("etims_x_report").json["date"], "20250301") << "no date: today";
  // Well formed but not a real day, so checking the pattern alone would let it through.
  EXPECT_EQ(call("etims_x_report", R"({"date":"2025-02-30"})").message(), "Choose a valid date.");

  // Compares the exact text, which fixes the order of the members and shows that the stored body
  // and creation time are left out.
  const Answer listed = call("etims_z_reports");
  EXPECT_EQ(
      listed.text,
      R"([{"date":"20250227","rptNo":7,"state":"sent","receipts":0,"salesCents":0,"returnsCents":0}])");
}

// Nets worked out from the lines: Flour 900, Sugar 1500 sold less 1000 returned, and Apples and
// Bread 300 each. Sugar leads on gross sales but comes second, which tells sorting by net from
// sorting by sales.
TEST_F(ReportCommands, APluReportListsItemsByNetSalesThenName) {
  add_doc("S-1", "sale", 1, 0, 0, today(),
          {{"KE1", "Sugar", "B", 0.1, 5.0, 0.5}, {"KE2", "Flour", "B", 1, 9.0, 1.0}});
  add_doc("S-2", "sale", 2, 0, 0, today(),
          {{"KE1", "Sugar", "B", 0.1, 5.0, 0.5},
           {"KE3", "Bread", "B", 1, 3.0, 0.2},
           {"KE4", "Apples", "B", 1, 3.0, 0.2}});
  add_doc("S-3", "sale", 3, 0, 0, today(), {{"KE1", "Sugar", "B", 0.1, 5.0, 0.5}});
  add_doc("C-1", "credit_note", 4, 0, 0, today(), {{"KE1", "Sugar", "B", 0.1, 10.0, 0.5}});
  const Answer report = call("etims_plu_report", R"({"date":null})");
  ASSERT_TRUE(report.ok) << report.text;
  const core::Json& rows = report.json["rows"];
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[0]["name"], "Flour") << "900 net before Sugar's 500";
  EXPECT_EQ(rows[1]["name"], "Sugar");
  EXPECT_EQ(rows[2]["name"], "Apples") << "equal nets by name";
  EXPECT_EQ(rows[3]["name"], "Bread");
  // Three sales of 0.1 compared exactly. Without rounding to three decimals the sum would be
  // 0.30000000000000004 and this would fail.
  EXPECT_EQ(rows[1]["soldQuantity"], 0.3);
  EXPECT_EQ(rows[1]["soldCents"], 1500);
  EXPECT_EQ(rows[1]["returnedQuantity"], 0.1);
  EXPECT_EQ(rows[1]["returnedCents"], 1000);
  // Three sales at 50 cents of tax, less 50 for the credit note.
  EXPECT_EQ(rows[1]["taxCents"], 100) << "the credit note lowers the row's tax";
  EXPECT_EQ(report.json["salesCents"], 1500 + 900 + 300 + 300);
  EXPECT_EQ(report.json["returnsCents"], 1000);
}

// The columns hold ordinary values and only sale_body is spoiled. The document is issued today, so
// it falls within the default range of each command, and none may answer with that document
// quietly left out.
TEST_F(ReportCommands, AStoredRequestThatDoesNotReadIsAStorageError) {
  sql("INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, tax_cents, "
      "issued_at, receipt_json, sale_body, receipt_body, state) VALUES ('S-9', 'sale', 9, 9, 9, "
      "1, 0, " +
      std::to_string(today()) + ", '{}', 'not json', '{}', 'sent')");
  for (const char* command : {"etims_x_report", "etims_plu_report", "etims_journal"}) {
    EXPECT_EQ(call(command).code(), "STORAGE_ERROR") << command;
  }
}

TEST_F(ReportCommands, TheJournalPagesNewestReceiptFirst) {
  // One receipt more than the page size, the smallest number that needs a second page. They share
  // one issue time, so the order can come only from the receipt number.
  for (std::int64_t n = 1; n <= 101; ++n) {
    add_doc("S-" + std::to_string(n), "sale", n, 100, 0, today(), {{"KE1", "Soap"}});
  }
  const Answer first = call("etims_journal", R"({"limit":100})");
  ASSERT_TRUE(first.ok) << first.text;
  ASSERT_EQ(first.json["rows"].size(), 100U);
  EXPECT_EQ(first.json["rows"][0]["curRcptNo"], 101);
  // The cursor is the last row shown, receipt 2, and passing it back as before must give receipt 1
  // without repeating 2.
  EXPECT_EQ(first.json["next"], first.json["rows"][99]["curRcptNo"]);
  const Answer last =
      call("etims_journal", core::Json{{"limit", 100}, {"before", first.json["next"]}}.dump());
  ASSERT_TRUE(last.ok) << last.text;
  ASSERT_EQ(last.json["rows"].size(), 1U);
  EXPECT_EQ(last.json["rows"][0]["curRcptNo"], 1);
  // No further row was found, so there is no cursor and paging ends.
  EXPECT_TRUE(last.json["next"].is_null());

  // This document was stored with an empty receipt, so its row shows what stands in for each
  // missing value.
  const core::Json& row = last.json["rows"][0];
  EXPECT_EQ(row["items"], core::Json::parse(R"(["Soap"])"));
  EXPECT_EQ(row["cuInvoiceNumber"], "") << "a receipt without one";
  EXPECT_EQ(row["receiptDateTime"], "2025-03-01T03:00:00") << "from the issue time";
  EXPECT_EQ(row["delivery"], "queued");
}

TEST_F(ReportCommands, TheJournalSearchesWithoutRegardToCase) {
  // The two documents keep the searched words in different places: the name in the sale request,
  // the invoice number in the receipt, and INV-Two in the reference.
  add_doc("S-1", "sale", 1, 100, 0, today(), {{"KE1", "Maize Flour"}}, 0, 0,
          R"({"cuInvoiceNumber":"KRACU01/7","receiptDateTime":"2025-03-01T10:00:00"})");
  add_doc("INV-Two", "sale", 2, 100, 0, today(), {{"KE2", "Soap"}});
  // Runs a search and returns the matching references in page order, so the comparisons below
  // check the order too.
  const auto refs = [&](std::string_view search) {
    const Answer page = call("etims_journal", core::Json{{"search", search}}.dump());
    std::vector<std::string> found;
    for (const auto& row : page.json["rows"]) found.push_back(row["ref"]);
    return found;
  };
  EXPECT_EQ(refs("maize FLOUR"), std::vector<std::string>{"S-1"}) << "the sale request";
  EXPECT_EQ(refs("inv-two"), std::vector<std::string>{"INV-Two"}) << "the reference";
  EXPECT_EQ(refs("kracu01/7"), std::vector<std::string>{"S-1"}) << "the receipt";
  // Both documents come back, with the higher receipt number first.
  EXPECT_EQ(refs("   "), (std::vector<std::string>{"INV-Two", "S-1"})) << "blank: no search";
  const Answer row = call("etims_journal", R"({"search":"maize"})");
  EXPECT_EQ(row.json["rows"][0]["cuInvoiceNumber"], "KRACU01/7");
  EXPECT_EQ(row.json["rows"][0]["receiptDateTime"], "2025-03-01T10:00:00");
}

TEST_F(ReportCommands, TheJournalRefusesWhatItCannotRead) {
  std::string hundred;
  // Each "é" takes two bytes, so this text is 200 bytes but 100 characters. It passes only if the
  // limit counts characters, and one more in the cases below goes over it.
  for (int i = 0; i < 100; ++i) hundred += "é";
  EXPECT_TRUE(call("etims_journal", core::Json{{"search", hundred}}.dump()).ok);
  const struct {
    std::string body;
    std::string_view message;
  } cases[] = {
      {core::Json{{"search", hundred + "é"}}.dump(), "Search with at most 100 characters."},
      {R"({"limit":0})", "Choose a page of 1 to 500 receipts."},
      {R"({"limit":501})", "Choose a page of 1 to 500 receipts."},
      {R"({"from":"yesterday"})", "Choose a valid date."},
      {R"({"from":"2025-03-02","to":"2025-03-01"})",
       "The first day must be on or before the last day."},
  };
  // The code is the same for every case, so the message is what tells which check refused the
  // input.
  for (const auto& c : cases) {
    const Answer answer = call("etims_journal", c.body);
    EXPECT_EQ(answer.code(), "INVALID_INPUT") << c.body;
    EXPECT_EQ(answer.message(), c.message) << c.body;
  }
}

TEST_F(ReportCommands, TheJournalCoversTheLastDayAndThirtyBeforeIt) {
  // The fixture's clock stands at 03:00 in Kenya, so three hours back is the start of the day.
  const std::int64_t day_start = today() - 3 * 3'600'000;  // 2025-03-01 00:00 in Kenya
  add_doc("IN", "sale", 1, 100, 0, day_start - 30 * agent::kDayMs);
  // One millisecond before the start of the default range, while IN lies exactly on it, so the
  // pair fixes the boundary as inclusive.
  add_doc("OUT", "sale", 2, 100, 0, day_start - 30 * agent::kDayMs - 1);
  const Answer page = call("etims_journal");
  ASSERT_TRUE(page.ok) << page.text;
  ASSERT_EQ(page.json["rows"].size(), 1U);
  EXPECT_EQ(page.json["rows"][0]["ref"], "IN");
  // An explicit first day replaces the default start and brings the older document back in.
  EXPECT_EQ(call("etims_journal", R"({"from":"2025-01-01"})").json["rows"].size(), 2U);
}

TEST_F(ReportCommands, TheOutboxListsDocumentsThenZReports) {
  add_doc("S-1", "sale", 1, 100, 0, today());
  add_doc("C-2", "credit_note", 2, 100, 0, today());
  // Gives S-1 a value in each optional column, while C-2 keeps its nulls, so the list shows both
  // forms. The next attempt is 60,000 ms after 03:00:00, hence 03:01:00.
  sql("UPDATE docs SET state = 'rejected', attempts = 12, error = 'KRA said no', "
      "next_attempt_at = " +
      std::to_string(today() + 60'000) + " WHERE ref = 'S-1'");
  // Z reports have no reference of their own in this table; the outbox is expected to show this
  // one as z- followed by its date, after the documents.
  sql("INSERT INTO zreports (date, rpt_no, receipts, sales_cents, returns_cents, body, state, "
      "created_at) VALUES ('20250228', 3, 0, 0, 0, '{}', 'queued', " +
      std::to_string(today()) + ")");
  const Answer outbox = call("etims_outbox");
  ASSERT_TRUE(outbox.ok) << outbox.text;
  EXPECT_EQ(outbox.json, core::Json::parse(R"([
    {"ref":"C-2","kind":"credit_note","state":"queued","attempts":0,"nextAttemptAt":null,
     "error":null,"createdAt":"2025-03-01T03:00:00"},
    {"ref":"S-1","kind":"sale","state":"rejected","attempts":12,
     "nextAttemptAt":"2025-03-01T03:01:00","error":"KRA said no","createdAt":"2025-03-01T03:00:00"},
    {"ref":"z-20250228","kind":"z_report","state":"queued","attempts":0,"nextAttemptAt":null,
     "error":null,"createdAt":"2025-03-01T03:00:00"}])"));
  // Looks at the raw text because the comparison above does not look at how the members were laid
  // out when written.
  EXPECT_EQ(outbox.text.find(R"([{"ref":"C-2","kind":)"), 0U) << "members in order";
}

}  // namespace
}  // namespace tavoro::desktop::etims
