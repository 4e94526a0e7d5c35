// The batch methods through the engine entry: the listing with its empty
// batches and the quantity in none, the pick first expiry first, the expiry
// report's windows, the recall's buyers after returns, an invoice's batches
// and the write-off of a batch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/stock/stock.hpp"
#include "db/stock/testing/stock_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Drives the batch methods by name through the engine and checks their JSON, their refusal
// messages and the rows they write. The fixture opens the accounts a sale needs and one
// batch-tracked item, and its helpers buy, sell and credit goods so that a test can state its
// stock in a few lines. Sales do not name a batch, so the batches they take from are the engine's
// own choice. Dates are fixed: goods come in on 2024-02-01 unless a test says otherwise, are sold
// on 2024-02-10 and credited on 2024-02-12, and that order has to hold for the stock to be there.
constexpr std::string_view kCheckFields =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";

class BatchCommandsTest : public test_support::StockTest {
 public:
  void SetUp() override {
    StockTest::SetUp();
    // Selling needs the accounts an invoice posts to.
    ASSERT_TRUE(
        call("createAccount",
             R"([{"code":"1100","name":"Receivables","type":"asset","role":"receivables"}])"));
    ASSERT_TRUE(call("createAccount",
                     R"([{"code":"4000","name":"Sales","type":"income","role":"sales"}])"));
    // The cost of 100 matches the unit cost used by buy, so expected values are simply the
    // quantity times 100.
    milk = item("Milk", {{"trackBatches", true}, {"cost", 100}});
  }

  // Goods bought for cash, into the numbered batch when one is given.
  void buy(const std::string& item_id, double quantity, std::optional<std::string> batch_no,
           std::optional<std::string> expiry, std::string_view date = "2024-02-01") {
    Json members = {{"itemId", item_id},  {"date", date},
                    {"kind", "purchase"}, {"quantity", quantity},
                    {"unitCost", 100},    {"paidFromAccountId", account("1020")}};
    // The key is left out when there is no number, which is how goods end up in no batch.
    if (batch_no) members["batchNo"] = *batch_no;
    if (expiry) members["expiryDate"] = *expiry;
    ok("recordStockMove", {members});
  }

  std::string batch_id(std::string_view batch_no) {
    // The number is matched exactly and not narrowed to an item, so a test should use it for
    // numbers that one batch alone carries.
    return rows_text("SELECT id AS a FROM stock_batches WHERE batch_no=?", {std::string(batch_no)});
  }

  // Each listed batch as "<number> <quantity>", joined by "; ".
  static std::string numbers(const Json& batches) {
    std::string text;
    for (const Json& batch : batches) {
      if (!text.empty()) text += "; ";
      // The quantity is printed as JSON text, so a whole number shows as "2.0". Expected strings
      // need the decimal part.
      text += batch["batchNo"].get<std::string>() + " " + batch["quantity"].dump();
    }
    return text;
  }

  // The sale has a single line with no tax and returns the invoice, whose id the credit helper and
  // the lookups need.
  Json sell(const std::string& item_id, double quantity, std::string_view customer) {
    return ok("createInvoice", {Json{{"customerName", customer},
                                     {"issueDate", "2024-02-10"},
                                     {"dueDate", "2024-04-30"},
                                     {"lines", Json::array({{{"description", "Goods"},
                                                             {"itemId", item_id},
                                                             {"quantity", quantity},
                                                             {"unitPrice", 200},
                                                             {"taxRateBps", 0},
                                                             {"taxClass", "non_vat"}}})}}});
  }

  void credit(const Json& invoice, const std::string& item_id, double quantity) {
    ok("createCreditNote", {Json{{"invoiceId", invoice["id"]},
                                 {"date", "2024-02-12"},
                                 {"reason", "Returned"},
                                 {"lines", Json::array({{{"invoiceLine", 0},
                                                         {"description", "Goods"},
                                                         {"itemId", item_id},
                                                         {"quantity", quantity},
                                                         {"unitPrice", 200},
                                                         {"taxRateBps", 0}}})}}});
  }

  // Id of the item created in SetUp, not its name.
  std::string milk;
};

TEST_F(BatchCommandsTest, TheListingHidesEmptyBatchesButCountsThemAgainstTheUnassigned) {
  buy(milk, 3, "A", "2024-04-01");
  buy(milk, 2, "B", "2024-05-01");
  buy(milk, 4, std::nullopt, std::nullopt);  // in no batch
  // Takes all 3 out of A. The item then holds 3 + 2 + 4 - 3 = 6, with A at 0, B at 2 and 4 in no
  // batch.
  ok("recordStockMove", {Json{{"itemId", milk},
                              {"date", "2024-02-02"},
                              {"kind", "discard"},
                              {"quantity", 3},
                              {"batchId", batch_id("A")}}});
  // Salt does not track batches, so it must be missing from the full listing and yet be answered
  // when named.
  const std::string salt = item("Salt");
  const std::string old = item("Old stock", {{"trackBatches", true}});
  // The item is archived by saving it again under its id, with batch tracking still on so that the
  // listing keeps it.
  ok("saveStockItem",
     {Json{{"id", old}, {"name", "Old stock"}, {"archived", true}, {"trackBatches", true}}});

  const Json all = ok("stockBatches", {});
  ASSERT_EQ(all.size(), 2U) << all.dump();  // batch-tracked items only, archived last
  EXPECT_EQ(all[0]["itemId"], milk);
  EXPECT_EQ(numbers(all[0]["batches"]), "B 2.0");
  // 6 on hand less 0 in A and 2 in B leaves 4. The figure is the same below, where A is shown.
  EXPECT_EQ(all[0]["unassigned"], 4.0);
  EXPECT_EQ(all[1]["itemId"], old);
  // An explicit null must mean the same as no argument.
  EXPECT_EQ(ok("stockBatches", {nullptr}), all);

  const Json with_empty = ok("stockBatches", {Json{{"itemId", milk}, {"includeEmpty", true}}});
  ASSERT_EQ(with_empty.size(), 1U);
  EXPECT_EQ(numbers(with_empty[0]["batches"]), "A 0.0; B 2.0");
  EXPECT_EQ(with_empty[0]["unassigned"], 4.0);
  // Days left count from the as-at date, the books' today without one.
  EXPECT_EQ(with_empty[0]["batches"][1]["daysLeft"], 61);
  const Json later = ok("stockBatches", {Json{{"itemId", milk}, {"asAt", "2024-05-02"}}});
  // Empty batches are hidden here, so index 0 is B, which expired on 2024-05-01, the day before
  // the as-at date.
  EXPECT_EQ(later[0]["batches"][0]["daysLeft"], -1);
  EXPECT_EQ(later[0]["batches"][0]["expired"], true);

  // One named item is answered whether or not it tracks batches.
  const Json plain = ok("stockBatches", {Json{{"itemId", salt}}});
  // The whole text is compared, which fixes the order of the keys and the form 0.0 as well as the
  // values.
  EXPECT_EQ(plain.dump(), R"([{"itemId":")" + salt + R"(","batches":[],"unassigned":0.0}])");
  EXPECT_EQ(refusal("stockBatches", {Json{{"itemId", "none"}}}),
            "INVALID_INPUT: Stock item not found");
  // A key the record does not know is refused and not ignored.
  EXPECT_EQ(refusal("stockBatches", {Json{{"itemId", milk}, {"empty", true}}}), kCheckFields);
  EXPECT_EQ(refusal("stockBatches", {Json("all")}), kCheckFields);
  EXPECT_EQ(refusal("stockBatches", {Json{{"asAt", "2024-13-01"}}}),
            "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format");
}

TEST_F(BatchCommandsTest, APickTakesTheFirstToExpireAndPassesOverExpiredBatches) {
  // The batches are bought out of expiry order, so the picks below cannot pass by following the
  // order of purchase. U has no expiry date and is expected last.
  buy(milk, 2, "M", "2024-03-31");
  buy(milk, 10, "U", std::nullopt);
  buy(milk, 4, "X", "2024-02-29");
  const auto pick = [&](double quantity, std::string_view date) {
    const Json takes =
        ok("stockBatchPick", {Json{{"itemId", milk}, {"quantity", quantity}, {"date", date}}});
    return numbers(takes);
  };
  // X ran out the day before, so M gives its 2 and U the other 3.
  EXPECT_EQ(pick(5, "2024-03-01"), "M 2.0; U 3.0");
  // Still good on its expiry date, passed over the day after.
  EXPECT_EQ(pick(1, "2024-02-29"), "X 1.0");
  // M and X have both expired by now, so 10 of the 20 is all that can be picked, and that is not
  // an error.
  EXPECT_EQ(pick(20, "2024-04-01"), "U 10.0");
  // A quantity of zero is accepted and takes nothing.
  EXPECT_EQ(pick(0, "2024-03-01"), "");
  EXPECT_EQ(pick(1.2346, "2024-03-01"), "M 1.235");

  // The same expiry date goes by the batch number as text.
  const std::string eggs = item("Eggs", {{"trackBatches", true}});
  // B9 is bought first, so an order by purchase would show it first. As text "B10" sorts before
  // "B9", because "1" comes before "9".
  buy(eggs, 1, "B9", "2024-06-01");
  buy(eggs, 1, "B10", "2024-06-01");
  const Json takes =
      ok("stockBatchPick", {Json{{"itemId", eggs}, {"quantity", 2}, {"date", "2024-03-01"}}});
  EXPECT_EQ(numbers(takes), "B10 1.0; B9 1.0");
  EXPECT_EQ(takes[0].dump(), R"({"batchId":")" + batch_id("B10") +
                                 R"(","batchNo":"B10","expiryDate":"2024-06-01","quantity":1.0})");

  struct Case {
    Json query;
    std::string_view refusal;
  };
  // The first case is wrong in both item and quantity and shows that the item is checked first.
  // The last passes an array with one value more than the record has fields.
  for (const Case& c : {
           Case{Json{{"itemId", "none"}, {"quantity", -1}, {"date", "2024-03-01"}},
                "INVALID_INPUT: Stock item not found"},
           Case{Json{{"itemId", milk}, {"quantity", -1}, {"date", "2024-03-01"}},
                "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
           Case{Json{{"itemId", milk}, {"quantity", 1e9 + 1}, {"date", "2024-03-01"}},
                "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
           Case{Json{{"itemId", milk}, {"quantity", 1}}, kCheckFields},
           Case{Json::array({milk, 1, "2024-03-01", true}), kCheckFields},
       }) {
    EXPECT_EQ(refusal("stockBatchPick", {c.query}), c.refusal) << c.query.dump();
  }
  // An array with its values in field order is read like the object form.
  EXPECT_EQ(numbers(ok("stockBatchPick", {Json::array({milk, 1, "2024-03-01"})})), "M 1.0");
}

TEST_F(BatchCommandsTest, TheExpiryReportSplitsExpiredFromNearAndValuesThem) {
  // Expired more than two years before the as-at date, to show that the report has no lower limit
  // on age.
  buy(milk, 2, "OLD", "2022-01-15");
  buy(milk, 3, "TODAY", "2024-03-01");
  buy(milk, 1, "EDGE", "2024-03-31");
  buy(milk, 1, "LATER", "2024-04-01");
  // Its one unit is discarded below. It would count as expired by date, so its absence shows that
  // empty batches are left out.
  buy(milk, 1, "GONE", "2024-01-01");
  // Has no expiry date, so it belongs in neither list, however wide the window.
  buy(milk, 5, "NONE", std::nullopt);
  ok("recordStockMove", {Json{{"itemId", milk},
                              {"date", "2024-02-02"},
                              {"kind", "discard"},
                              {"quantity", 1},
                              {"batchId", batch_id("GONE")},
                              {"batchNote", "Spilt"}}});
  // The window ends on 2024-03-31, which takes in EDGE and stops one day short of LATER.
  const Json report = ok("stockExpiryReport", {Json{{"asAt", "2024-03-01"}, {"withinDays", 30}}});
  EXPECT_EQ(report["asAt"], "2024-03-01");
  EXPECT_EQ(report["withinDays"], 30);
  EXPECT_EQ(numbers(report["expired"]), "OLD 2.0");
  EXPECT_EQ(numbers(report["near"]), "TODAY 3.0; EDGE 1.0");
  // OLD holds 2 at 100 each, and the near batches hold 3 + 1 = 4 at 100 each.
  EXPECT_EQ(report["expiredValue"], 200);
  EXPECT_EQ(report["nearValue"], 400);

  // One below the lowest, one above the highest, and a negative number.
  for (const std::int64_t days : {0, 731, -1}) {
    EXPECT_EQ(refusal("stockExpiryReport", {Json{{"asAt", "2024-03-01"}, {"withinDays", days}}}),
              "INVALID_INPUT: Choose from 1 to 730 days")
        << days;
  }
  const Json widest = ok("stockExpiryReport", {Json{{"asAt", "2024-03-01"}, {"withinDays", 730}}});
  EXPECT_EQ(numbers(widest["near"]), "TODAY 3.0; EDGE 1.0; LATER 1.0");
  // A fraction fails while the record is read, so the message is about the fields and not about
  // the range of days.
  EXPECT_EQ(refusal("stockExpiryReport", {Json{{"asAt", "2024-03-01"}, {"withinDays", 1.5}}}),
            kCheckFields);
  // The days are checked before the date.
  EXPECT_EQ(refusal("stockExpiryReport", {Json{{"asAt", "2024-02-30"}, {"withinDays", 0}}}),
            "INVALID_INPUT: Choose from 1 to 730 days");
  // With the days in range, the impossible date is now the one reported.
  EXPECT_EQ(refusal("stockExpiryReport", {Json{{"asAt", "2024-02-30"}, {"withinDays", 5}}}),
            "INVALID_INPUT: Enter a valid date in YYYY-MM-DD format");
  // Both the date and the days are valid by themselves; their sum falls in the year 10000, which
  // cannot be written as a four-digit year.
  EXPECT_EQ(refusal("stockExpiryReport", {Json{{"asAt", "9999-12-20"}, {"withinDays", 30}}}),
            "INVALID_INPUT: Date is outside the supported range");
}

TEST_F(BatchCommandsTest, ARecallNamesWhatEachInvoiceStillHoldsOfTheBatch) {
  buy(milk, 10, "B-7", "2024-06-01");
  const std::string cheese = item("Cheese", {{"trackBatches", true}});
  // The same number in another case on another item, so the recall has to match across both.
  buy(cheese, 4, "b-7", std::nullopt);
  const Json kept = sell(milk, 3, "Amina Stores");
  const Json partly = sell(milk, 4, "Baraka Shop");
  const Json returned = sell(milk, 2, "Chebet Kiosk");
  // Baraka Shop keeps 4 - 1 = 3, while Chebet Kiosk returns all it bought.
  credit(partly, milk, 1);
  credit(returned, milk, 2);

  // Spaces around the number and its lower case must not matter.
  const Json recall = ok("stockBatchRecall", {Json{{"batchNo", "  b-7 "}}});
  // Milk is left with 10 - 3 - 4 - 2 + 1 + 2 = 4 and the cheese is untouched at 4, which makes 8
  // on hand.
  EXPECT_EQ(numbers(recall["batches"]), "B-7 4.0; b-7 4.0");
  EXPECT_EQ(recall["onHand"], 8.0);
  ASSERT_EQ(recall["buyers"].size(), 2U) << recall["buyers"].dump();
  // Newest invoice first; the fully returned sale names no buyer.
  const Json& first = recall["buyers"][0];
  // Both invoices carry the same issue date, so their order here comes from the invoice number,
  // and this one was created later.
  EXPECT_EQ(first["invoiceId"], partly["id"]);
  EXPECT_EQ(first["customerName"], "Baraka Shop");
  EXPECT_EQ(first["quantity"], 3.0);
  EXPECT_EQ(first["date"], "2024-02-10");
  EXPECT_EQ(first["batchNo"], "B-7");
  EXPECT_EQ(first["itemName"], "Milk");
  // The sale gave a customer name and no phone, so null is expected and not an empty string.
  EXPECT_EQ(first["phone"], nullptr);
  EXPECT_EQ(recall["buyers"][1]["invoiceId"], kept["id"]);
  EXPECT_EQ(recall["buyers"][1]["quantity"], 3.0);

  const Json one_item = ok("stockBatchRecall", {Json{{"batchNo", "B-7"}, {"itemId", cheese}}});
  EXPECT_EQ(numbers(one_item["batches"]), "b-7 4.0");
  // No cheese was sold. The milk buyers must not appear when the recall is narrowed to the cheese.
  EXPECT_EQ(one_item["buyers"], Json::array());
  // A number that no batch carries is a valid question with an empty answer, unlike the malformed
  // numbers below.
  EXPECT_EQ(ok("stockBatchRecall", {Json{{"batchNo", "Z-1"}}}).dump(),
            R"({"batches":[],"buyers":[],"onHand":0.0})");
  // A blank number, one of 65 characters where 64 is the limit, and one with a tab inside.
  for (const Json& number : {Json("  "), Json(std::string(65, 'x')), Json("A\tB")}) {
    EXPECT_EQ(refusal("stockBatchRecall", {Json{{"batchNo", number}}}),
              "INVALID_INPUT: Enter a batch number of 1 to 64 characters");
  }
  EXPECT_EQ(refusal("stockBatchRecall", {Json::object()}), kCheckFields);
}

TEST_F(BatchCommandsTest, AnInvoiceNamesTheBatchesItsSaleTook) {
  buy(milk, 2, "A", "2024-04-01");
  buy(milk, 5, "B", "2024-05-01");
  // The 4 sold empty A of its 2 and take 2 more from B, so a single invoice line yields two rows.
  const Json sale = sell(milk, 4, "Amina Stores");
  credit(sale, milk, 1);  // returns are not subtracted
  const Json rows = ok("invoiceBatches", {sale["id"]});
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].dump(), R"({"itemId":")" + milk + R"(","batchId":")" + batch_id("A") +
                                R"(","batchNo":"A","expiryDate":"2024-04-01","quantity":2.0})");
  EXPECT_EQ(numbers(rows), "A 2.0; B 2.0");

  const std::string salt = item("Salt");
  buy(salt, 5, std::nullopt, std::nullopt);
  // A sale of an item that does not track batches gives an empty list, as does an unknown invoice.
  EXPECT_EQ(ok("invoiceBatches", {sell(salt, 1, "Baraka Shop")["id"]}), Json::array());
  EXPECT_EQ(ok("invoiceBatches", {"no-such-invoice"}), Json::array());
  EXPECT_EQ(refusal("invoiceBatches", {Json(7)}), kCheckFields);
}

TEST_F(BatchCommandsTest, AWriteOffDiscardsWhatIsLeftAtTheItemCost) {
  buy(milk, 2.5, "A", "2024-02-20");
  buy(milk, 3, "B", "2024-06-01");
  const std::string a = batch_id("A");
  const std::string b = batch_id("B");

  // Without a quantity the write-off takes all that is left, here 2.5. With no reason given, the
  // note falls back to the expiry date that has passed.
  const Json all_of_a = ok("writeOffBatch", {Json{{"batchId", a}, {"date", "2024-03-01"}}});
  EXPECT_EQ(all_of_a["kind"], "discard");
  EXPECT_EQ(all_of_a["quantity"], 2.5);
  EXPECT_EQ(all_of_a["note"], "Batch A written off: expired 2024-02-20");
  // 2.5 at the item cost of 100 moves 250 from account 1300 to account 5100.
  EXPECT_EQ(entry_lines(all_of_a["entryId"]), "1300 -250; 5100 250");
  // Read while there has been a single write-off, so the query finds one row. It ties the audit
  // entry to the movement that was returned.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.movementId') || ' ' || "
                      "json_extract(detail,'$.batchNo') AS a FROM audit_log WHERE "
                      "action='stock.batch_written_off'"),
            all_of_a["id"].get<std::string>() + " A");

  // A blank reason counts as none; a batch not yet expired has no date in its note.
  const Json part =
      ok("writeOffBatch",
         {Json{{"batchId", b}, {"date", "2024-03-01"}, {"quantity", 1.2346}, {"reason", "   "}}});
  // Rounded to three decimals, which leaves B with 3 - 1.235 = 1.765.
  EXPECT_EQ(part["quantity"], 1.235);
  EXPECT_EQ(part["note"], "Batch B written off");
  const Json reasoned = ok(
      "writeOffBatch",
      {Json{
          {"batchId", b}, {"date", "2024-03-01"}, {"quantity", 1}, {"reason", " crate dropped "}}});
  // The spaces around the reason are trimmed. This write-off takes 1 more and leaves 0.765 in B,
  // the amount named in a refusal below.
  EXPECT_EQ(reasoned["note"], "Batch B written off: crate dropped");

  // Taken before the refusals and compared after them, to show that a refused write-off leaves
  // nothing behind.
  const std::string before = written();
  struct Case {
    Json input;
    std::string_view refusal;
  };
  // The unknown batch comes with a bad quantity to show that the batch is checked first. A
  // quantity of 0 is refused with the same message as an empty batch, and 0.8 fails against the
  // 0.765 left.
  for (const Case& c : {
           Case{Json{{"batchId", "batch_none"}, {"date", "2024-03-01"}, {"quantity", -1}},
                "INVALID_INPUT: That batch is not in stock"},
           Case{Json{{"batchId", a}, {"date", "2024-03-01"}},
                "INVALID_INPUT: Nothing is left in this batch to write off"},
           Case{Json{{"batchId", b}, {"date", "2024-03-01"}, {"quantity", -1}},
                "INVALID_INPUT: Enter a quantity from zero to 1,000,000,000"},
           Case{Json{{"batchId", b}, {"date", "2024-03-01"}, {"quantity", 0}},
                "INVALID_INPUT: Nothing is left in this batch to write off"},
           Case{Json{{"batchId", b}, {"date", "2024-03-01"}, {"quantity", 0.8}},
                "INVALID_INPUT: Batch B has only 0.765 left"},
           Case{Json{{"batchId", b}, {"date", "2024-03-01"}, {"reason", std::string(1001, 'r')}},
                "INVALID_INPUT: This text is too long. Shorten it and try again."},
           Case{Json{{"batchId", b}}, kCheckFields},
       }) {
    EXPECT_EQ(refusal("writeOffBatch", {c.input}), c.refusal) << c.input.dump();
  }
  EXPECT_EQ(written(), before);
  // A reason of exactly 1,000 bytes is taken.
  ok("writeOffBatch",
     {Json{{"batchId", b}, {"date", "2024-03-01"}, {"reason", std::string(1000, 'r')}}});
}

TEST_F(BatchCommandsTest, TheTillGroupComparesNamesExactly) {
  // Wrong case, a trailing space and an extra letter each have to be refused as unknown, without
  // being matched to the nearest method.
  for (const char* name : {"StockBatches", "stockbatches", "stockBatches ", "writeOffBatchx"}) {
    EXPECT_EQ(refusal(name, {}), "INVALID_INPUT: Unknown database request") << name;
  }
}

}  // namespace
}  // namespace tavoro::db
