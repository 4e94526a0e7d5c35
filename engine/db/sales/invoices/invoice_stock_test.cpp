// What selling stock does, every step through the engine entry: an issued
// invoice takes its tracked lines out of stock at the average and posts their
// cost as one entry; an oversold line waits for its confirmation; a credit
// note and a void bring the goods back at the cost they left at.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// The expected strings in the tests spell out these account codes: 1300 is inventory, 5000 cost of
// sales and 5100 stock adjustments. Renumbering an account here breaks those strings. The book
// starts on 2024-01-01, ahead of every date the tests use.
constexpr std::string_view kShopSetup = R"([{
  "name": "Duka", "packId": "ke", "packVersion": "1", "currency": "KES",
  "fiscalYearStart": "01-01", "startDate": "2024-01-01",
  "accounts": [
    {"code": "1020", "name": "KCB Current", "type": "asset", "role": "bank"},
    {"code": "1100", "name": "Receivables", "type": "asset", "role": "receivables"},
    {"code": "1300", "name": "Inventory", "type": "asset", "role": "inventory"},
    {"code": "2000", "name": "Payables", "type": "liability", "role": "payables"},
    {"code": "2100", "name": "VAT output", "type": "liability", "role": "vatOutput"},
    {"code": "4000", "name": "Sales", "type": "income", "role": "sales"},
    {"code": "5000", "name": "Cost of sales", "type": "expense", "role": "costOfSales"},
    {"code": "5100", "name": "Stock adjustments", "type": "expense", "role": "stockAdjustments"}
  ],
  "rules": []
}])";

// Each test gets its own company and works through dispatched calls, then reads the tables
// directly with SQL. The helpers return plain text, so a whole set of rows can be compared with
// one expected string.
class InvoiceStockTest : public test_support::DispatchTest {
 public:
  void SetUp() override {
    DispatchTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // accounts.
    ASSERT_TRUE(call("setupCompany", kShopSetup));
  }

  // Saves an item and answers its id. The name overrides any name in members, and an answer that
  // is not an object gives an empty id instead of being indexed.
  std::string item(std::string_view name, Json members = Json::object()) {
    members["name"] = name;
    const Json saved = ok("saveStockItem", {members});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  }

  // Records a purchase in minor units, so a unit_cost of 10'000 is 100.00. The default date comes
  // before the sales on 2024-02-01, which therefore find the goods already in stock.
  void buy(const std::string& item_id, double quantity, std::int64_t unit_cost,
           std::string_view date = "2024-01-10") {
    ok("recordStockMove", {Json{{"itemId", item_id},
                                {"date", date},
                                {"kind", "purchase"},
                                {"quantity", quantity},
                                {"unitCost", unit_cost},
                                {"supplier", "Unga Ltd"}}});
  }

  // The tax rate is zero and the price defaults to 200.00. The price plays no part in the cost
  // figures the tests check, which come from the purchases or from a stockUnitCost added to the
  // line.
  static Json sale_line(const std::string& item_id, double quantity,
                        std::int64_t unit_price = 20'000) {
    return {{"description", "Maize flour"}, {"itemId", item_id}, {"quantity", quantity},
            {"unitPrice", unit_price},      {"taxRateBps", 0},   {"taxClass", "non_vat"}};
  }

  // Without the draft member createInvoice issues at once, so stock has already moved when the
  // call returns. With it, nothing moves until issueInvoice.
  static Json invoice_input(Json lines, bool draft = false) {
    Json input = {{"customerName", "Example Traders"},
                  {"issueDate", "2024-02-01"},
                  {"dueDate", "2024-03-01"},
                  {"lines", std::move(lines)}};
    if (draft) input["draft"] = true;
    return input;
  }

  // Quantity is a real and prints with its decimal, cost is a whole number of minor units: twenty
  // units at 115.00 read "20.0 11500".
  std::string figures(const std::string& item_id) {
    return rows_text("SELECT printf('%s %d',quantity,cost) AS a FROM stock_items WHERE id=?",
                     {item_id});
  }

  // "<code> <amount>" of the entry's lines in order, joined by "; ".
  std::string entry_lines(const std::string& entry_id) {
    return rows_text(
        "SELECT a.code || ' ' || l.amount AS a FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE l.entry_id=? ORDER BY l.line_no",
        {entry_id});
  }

  // Answers the id of the cost entry stored on the invoice, or "none" where the column is null,
  // which lets a test tell a missing entry from a missing invoice.
  std::string cogs_entry(const Json& invoice) {
    return rows_text("SELECT COALESCE(cogs_entry_id,'none') AS a FROM invoices WHERE id=?",
                     {invoice["id"].get<std::string>()});
  }

  // "<kind> <quantity> <unit cost> <note>" of the invoice's movements in order.
  std::string moves(const Json& invoice) {
    // Movements made by a credit note or a void carry the invoice's id too, so they follow the
    // sale in this text. A purchase that trues up an oversold sale does not show here.
    return rows_text(
        "SELECT printf('%s %s %d %s',kind,quantity,unit_cost,note) AS a FROM stock_moves WHERE "
        "invoice_id=? ORDER BY seq",
        {invoice["id"].get<std::string>()});
  }

  // The ledger's side of the comparison with items_value: the sum of every line on account 1300,
  // or 0 when there are none.
  std::string inventory_balance() {
    return rows_text(
        "SELECT COALESCE(SUM(l.amount),0) AS a FROM entry_lines l JOIN accounts a ON "
        "a.id=l.account_id WHERE a.code='1300'");
  }

  // The stock table's side: quantity in thousandths times unit cost, divided back as integers, so
  // 15 units at 13133 give 196995. It equals inventory_balance only if rounding leftovers are
  // posted away from account 1300.
  std::string items_value() {
    return rows_text(
        "SELECT SUM(CAST(round(quantity*1000)*cost AS INTEGER)/1000) AS a FROM stock_items");
  }
};

// One item goes through its whole life in a single book, and each step starts from the quantity
// and average the previous one left. Changing one early number therefore shifts the figures after
// it.
TEST_F(InvoiceStockTest, AnItemBoughtTwiceIsSoldOversoldCreditedAndVoided) {
  ok("setBusinessProfile", {Json{{"allowNegativeStock", false}}});
  const std::string flour = item("Maize flour 2kg");
  buy(flour, 10, 10'000);
  buy(flour, 10, 13'000);
  // (10 × 10000 + 10 × 13000) / 20 = 11500.
  EXPECT_EQ(figures(flour), "20.0 11500");

  // Four sold at the average: one cost-of-sales entry that belongs to the invoice.
  const Json first = ok("createInvoice", {invoice_input({sale_line(flour, 4)})});
  // The movement keeps the unit cost of the moment of sale. Later returns use that figure, not the
  // average of the day they happen.
  EXPECT_EQ(moves(first), "sale 4.0 11500 INV-0001");
  const std::string cost = cogs_entry(first);
  EXPECT_EQ(entry_lines(cost), "1300 -46000; 5000 46000");
  EXPECT_EQ(
      rows_text("SELECT memo||' '||source||' '||source_ref AS a FROM entries WHERE id=?", {cost}),
      "Cost of goods sold: INV-0001 invoice INV-0001");
  // Reversing this entry alone would put the cost back while the goods stayed out, so it is
  // refused and the void is the way to undo both.
  EXPECT_EQ(refusal("reverseEntry", {cost, "2024-02-02"}),
            "INVALID_INPUT: This entry belongs to an invoice. Void the invoice instead");

  // Twenty more is four more than is left: refused until confirmed, and the
  // draft stays as it was.
  const Json draft = ok("createInvoice", {invoice_input({sale_line(flour, 20)}, true)});
  // The stored text is kept for an exact comparison. Issuing with a confirmation rewrites
  // lines_json, so a change here would show that a refused attempt had left something behind.
  const std::string before = rows_text("SELECT lines_json AS a FROM invoices WHERE id=?",
                                       {draft["id"].get<std::string>()});
  EXPECT_EQ(refusal("issueInvoice", {draft["id"]}),
            "STOCK_CONFIRMATION_REQUIRED: This sale oversells stock. Confirm to continue.");
  EXPECT_EQ(ok("getInvoice", {draft["id"]})["status"], "draft");
  EXPECT_EQ(rows_text("SELECT lines_json AS a FROM invoices WHERE id=?",
                      {draft["id"].get<std::string>()}),
            before);
  // Neither saving a draft nor failing to issue it records a movement.
  EXPECT_EQ(moves(draft), "");
  // The one confirmation and its note are copied to each line of the draft. Sixteen units are left
  // after the first sale, so selling twenty takes the item to -4.
  const Json second =
      ok("issueInvoice", {draft["id"], Json{{"confirmOversell", true}, {"note", "Market day"}}});
  EXPECT_EQ(second["status"], "issued");
  EXPECT_EQ(second["lines"][0]["confirmOversell"], true);
  EXPECT_EQ(second["lines"][0]["stockOverrideNote"], "Market day");
  EXPECT_EQ(moves(second), "sale 20.0 11500 INV-0002: oversold; Market day");
  // The note is also kept in the audit log, and a single value here means that the sale wrote one
  // override row.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.note') AS a FROM audit_log WHERE "
                      "action='stock.invoice_override'"),
            "Market day");
  EXPECT_EQ(figures(flour), "-4.0 11500");

  // Ten come in at 150: the four short are trued up by 4 × 35.00.
  buy(flour, 10, 15'000, "2024-02-05");
  // The six left take the new cost as it is. Blending would give (150000 - 46000) / 6 = 17333, so
  // the 14000 by which the four short units were undercosted must leave inventory.
  EXPECT_EQ(figures(flour), "6.0 15000");

  // Five of the twenty come back at 115, with 5/20 of the true-up: 35.00.
  ok("createCreditNote", {Json{{"invoiceId", second["id"]},
                               {"date", "2024-02-10"},
                               {"reason", "Returned"},
                               {"lines", Json::array({{{"invoiceLine", 0},
                                                       {"description", "Maize flour"},
                                                       {"itemId", flour},
                                                       {"quantity", 5},
                                                       {"unitPrice", 20'000},
                                                       {"taxRateBps", 0}}})}}});
  // The revaluation is a movement of zero units whose unit cost is the new average. It follows the
  // return because it spreads its amount over the eleven units then in stock.
  EXPECT_EQ(moves(second),
            "sale 20.0 11500 INV-0002: oversold; Market day; "
            "return_in 5.0 11500 Credit note CN-0001; revalue 0.0 13727 Credit note CN-0001");
  // (6 × 150 + 5 × 115) / 11 = 134.09, then 35.00 more on the 11 units:
  // 1,509.99 / 11 = 137.27, worth 1,509.97; the 2 cents left go to adjustments.
  EXPECT_EQ(figures(flour), "11.0 13727");
  const std::string merged = rows_text(
      "SELECT id AS a FROM entries WHERE source='invoice' AND source_ref=? AND memo='Credit note "
      "CN-0001'",
      {second["id"].get<std::string>()});
  // The revaluation is at the default location; the rest carries no dims.
  EXPECT_EQ(entry_lines(merged), "1300 3498; 5000 -2; 5000 -3498; 5100 2");

  // The first invoice voided: its four come back and its cost of sales with them.
  ok("voidInvoice", {first["id"], "Wrong customer", "2024-02-12"});
  EXPECT_EQ(moves(first), "sale 4.0 11500 INV-0001; return_in 4.0 11500 Cancelled INV-0001");
  // The four return at 11500, not at the current 13727: (11 × 13727 + 4 × 11500) / 15 = 13133.1,
  // kept as 13133.
  EXPECT_EQ(figures(flour), "15.0 13133");

  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
  // Fifteen units at 13133 are worth 196995, while 150997 + 46000 is 196997. The two sides agree
  // only because the difference of 2 is taken out of inventory.
  EXPECT_EQ(inventory_balance(), items_value());
  const Json trial = ok("trialBalance", {{{"to", "2024-03-31"}}})["total"];
  EXPECT_EQ(trial["balanced"], true);
}

// The cases share one book and run in order, so the invoice numbers in the expected movements
// depend on their position. Beans start at ten and the cases sell seven, which keeps all of them
// clear of an oversell.
TEST_F(InvoiceStockTest, TheCostOfSalesFollowsTheLines) {
  const std::string beans = item("Beans");
  buy(beans, 10, 100);
  const std::string free = item("Free samples");
  buy(free, 10, 0);
  const std::string service = item("Delivery", Json{{"trackQuantity", false}});
  Json unit_cost = sale_line(beans, 2);
  // Ten below the average of 100. Inventory still gives up 2 × 100, cost of sales takes 2 × 90,
  // and the remaining 20 goes to adjustments.
  unit_cost["stockUnitCost"] = 90;
  set_module("dimensions", true);
  // Two branches, neither the default, so a line has a branch only where its dims name one.
  exec(
      "INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES "
      "('nbo','branch','NBO','Nairobi',0,0),('msa','branch','MSA','Mombasa',0,0)");
  Json at_nairobi = sale_line(beans, 1);
  at_nairobi["dims"] = {{"branch", "nbo"}};
  Json at_mombasa = sale_line(beans, 1);
  at_mombasa["dims"] = {{"branch", "msa"}};
  // An empty cost_lines stands for an invoice without a cost entry, and an empty moves for one
  // without movements.
  struct Case {
    const char* name;
    Json lines;
    std::string cost_lines;  // "none" when no entry is posted
    std::string moves;
  };
  // Folding applies to the entry, not to the movements: selling 1 and 2 at 100 posts one pair of
  // 300 but records two sales. Lines with different branches are not added together, even for the
  // same item and account.
  const std::vector<Case> cases = {
      {"two lines of one item fold into one pair",
       {sale_line(beans, 1), sale_line(beans, 2)},
       "1300 -300; 5000 300",
       "sale 1.0 100 INV-0001; sale 2.0 100 INV-0001"},
      {"a unit cost of its own puts the difference on adjustments",
       {unit_cost},
       "1300 -200; 5000 180; 5100 20",
       "sale 2.0 90 INV-0002"},
      {"two branches stay apart",
       {at_nairobi, at_mombasa},
       "1300 -100; 1300 -100; 5000 100; 5000 100",
       "sale 1.0 100 INV-0003; sale 1.0 100 INV-0003"},
      {"goods that cost nothing move but post nothing",
       {sale_line(free, 3)},
       "",
       "sale 3.0 0 "
       "INV-0004"},
      {"an untracked item moves nothing", {sale_line(service, 1)}, "", ""},
  };
  for (const Case& c : cases) {
    const Json invoice = ok("createInvoice", {invoice_input(c.lines)});
    // Stops the test here, because the helpers below read the id out of the answer.
    ASSERT_TRUE(invoice.is_object()) << c.name;
    const std::string cost = cogs_entry(invoice);
    // An empty expectation is compared with the "none" that cogs_entry answers, since there is no
    // entry whose lines could be read.
    EXPECT_EQ(c.cost_lines.empty() ? cost : entry_lines(cost),
              c.cost_lines.empty() ? "none" : c.cost_lines)
        << c.name;
    EXPECT_EQ(moves(invoice), c.moves) << c.name;
  }
  // Of all the cases only the line with its own unit cost leaves an override row. A row from
  // another case would add to this text.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.unitCost') AS a FROM audit_log WHERE "
                      "action='stock.invoice_override'"),
            "90");
  // Three beans are left at 100, so both sides come to 300: 1000 bought less 300, 200 and 200
  // sold. The free goods add nothing.
  EXPECT_EQ(inventory_balance(), items_value());
}

// Every refused invoice is tried against the same stock, and the row counts are compared once at
// the end, so a leftover from any case fails the test.
TEST_F(InvoiceStockTest, RefusedSalesLeaveNothingBehind) {
  // A new book asks before a sale takes stock below nothing.
  const std::string rice = item("Rice");
  buy(rice, 3, 100);
  const std::string old = item("Old rice");
  buy(old, 3, 100);
  // Archived only after its purchase. With three units in stock, the refusal can come only from
  // the archiving and not from a shortage.
  ok("saveStockItem", {Json{{"id", old}, {"name", "Old rice"}, {"archived", true}}});
  const std::string milk = item("Milk", {{"trackBatches", true}});
  ok("recordStockMove", {Json{{"itemId", milk},
                              {"date", "2024-01-10"},
                              {"kind", "purchase"},
                              {"quantity", 5},
                              {"unitCost", 100},
                              {"supplier", "Unga Ltd"},
                              {"batchNo", "M1"}}});
  // The milk purchase is the only one with a batch so far, so the query needs no filter.
  const std::string milk_batch = rows_text("SELECT id AS a FROM stock_batches");
  const std::string delivery = item("Delivery", Json{{"trackQuantity", false}});
  // A batch named for an item that keeps none would be dropped without a word.
  const auto with_batch = [](Json line, std::string_view batch) {
    line["batchId"] = batch;
    return line;
  };
  // Counted after the purchases, which write movements and entries of their own.
  const std::string counted = rows_text(
      "SELECT (SELECT COUNT(*) FROM invoices)||' '||(SELECT COUNT(*) FROM stock_moves)||' '||"
      "(SELECT COUNT(*) FROM entries) AS a");
  struct Case {
    const char* name;
    Json lines;
    std::string refusal;
  };
  // Rice holds three, so either line of two would pass alone; the second is measured against the
  // one unit left by the first. In the batch case the milk line comes first, which shows that the
  // message counts lines from 1.
  const std::vector<Case> cases = {
      {"an archived item",
       {sale_line(old, 1)},
       "INVALID_INPUT: Old rice is archived. Unarchive it before selling it"},
      {"the second line oversells what the first left",
       {sale_line(rice, 2), sale_line(rice, 2)},
       "STOCK_CONFIRMATION_REQUIRED: This sale oversells stock. Confirm to continue."},
      {"an unknown item", {sale_line("nope", 1)}, "INVALID_INPUT: Stock item not found"},
      {"another item's batch",
       {sale_line(milk, 1), with_batch(sale_line(rice, 1), milk_batch)},
       "INVALID_INPUT: Line 2: Rice does not track batches. Turn batches on for the item first"},
      {"a batch that is nowhere",
       {with_batch(sale_line(rice, 1), "no-such-batch")},
       "INVALID_INPUT: Line 1: Rice does not track batches. Turn batches on for the item first"},
      {"a batch on an item that keeps no stock",
       {with_batch(sale_line(delivery, 1), milk_batch)},
       "INVALID_INPUT: Line 1: Delivery does not track batches. Turn batches on for the item "
       "first"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal("createInvoice", {invoice_input(c.lines)}), c.refusal) << c.name;
  }
  EXPECT_EQ(rows_text("SELECT (SELECT COUNT(*) FROM invoices)||' '||(SELECT COUNT(*) FROM "
                      "stock_moves)||' '||(SELECT COUNT(*) FROM entries) AS a"),
            counted);
  // The preview applies the same batch check as the sale and gives the same message.
  EXPECT_EQ(refusal("stockSalePreview", {Json::array({with_batch(sale_line(rice, 1), "b")})}),
            "INVALID_INPUT: Line 1: Rice does not track batches. Turn batches on for the item "
            "first");
  // A book that allows negative stock takes the oversold line as it is, and
  // still says so on the movement.
  ok("setBusinessProfile", {Json{{"allowNegativeStock", true}}});
  // Five are sold out of three without a confirmation. The number is INV-0001, so the refused
  // invoices used up none.
  const Json sold = ok("createInvoice", {invoice_input({sale_line(rice, 5)})});
  // The text ends in "; " because the place for the override note is empty.
  EXPECT_EQ(moves(sold), "sale 5.0 100 INV-0001: oversold; ");
  // Nobody confirmed anything, so there is no override to audit; the mark on the movement is the
  // only trace.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.invoice_override'"), 0);
}

// Two milk batches with different expiry dates test the choice, and a cheese batch serves as one
// that exists but belongs elsewhere. The refusals run first and must leave all five units in each
// batch for the sales after them.
TEST_F(InvoiceStockTest, ASaleLineDrawsFromTheBatchItNames) {
  const std::string milk = item("Milk", {{"trackBatches", true}});
  const std::string cheese = item("Cheese", {{"trackBatches", true}});
  const auto bought = [&](const std::string& item_id, std::string_view number,
                          std::string_view expiry) {
    ok("recordStockMove", {Json{{"itemId", item_id},
                                {"date", "2024-01-10"},
                                {"kind", "purchase"},
                                {"quantity", 5},
                                {"unitCost", 100},
                                {"supplier", "Unga Ltd"},
                                {"batchNo", number},
                                {"expiryDate", expiry}}});
    // The id is looked up by item and batch number together, as the purchase's answer is not used.
    return rows_text("SELECT id AS a FROM stock_batches WHERE item_id=? AND batch_no=?",
                     {item_id, std::string(number)});
  };
  const std::string soon = bought(milk, "SOON", "2024-02-10");
  const std::string later = bought(milk, "LATER", "2024-06-30");
  const std::string other = bought(cheese, "C1", "2024-06-30");
  // The line always sells milk, whatever batch it names, which is how the cheese batch becomes a
  // wrong choice. A null note leaves batchNote out altogether.
  const auto from = [&](const std::string& batch_id, double quantity, Json note = nullptr) {
    Json line = sale_line(milk, quantity);
    line["batchId"] = batch_id;
    if (!note.is_null()) line["batchNote"] = note;
    return line;
  };
  const auto batches = [&] {
    // The %g format prints whole quantities without a decimal, so five units read "5" here but
    // "5.0" in the movement texts.
    return rows_text("SELECT b.batch_no || ' ' || printf('%g'," + batch_quantity_expression() +
                         ") AS a FROM stock_batches b WHERE b.item_id=? ORDER BY b.batch_no",
                     {milk});
  };
  // Batch movements and stock audit rows are counted as well, because a refused choice could
  // otherwise leave one of those while the invoice itself was gone.
  const auto written = [&] {
    return rows_text(
        "SELECT (SELECT COUNT(*) FROM invoices)||' '||(SELECT COUNT(*) FROM stock_moves)||' '||"
        "(SELECT COUNT(*) FROM stock_batch_moves)||' '||(SELECT COUNT(*) FROM entries)||' '||"
        "(SELECT COUNT(*) FROM audit_log WHERE action LIKE 'stock.%') AS a");
  };

  // A bad choice refuses the invoice and leaves nothing of it.
  const std::string before = written();
  // Each case has its own issue date because expiry is judged against it: SOON, expiring on
  // 2024-02-10, is refused on an invoice dated the day after.
  struct Refused {
    const char* name;
    Json line;
    std::string issue_date;
    std::string refusal;
  };
  // The line asking for six carries a reason, so that the shortage is what refuses it. The note of
  // two spaces shows that blank text does not count as a reason.
  const std::vector<Refused> refused = {
      {"no such batch", from("batch_none", 1), "2024-02-01",
       "INVALID_INPUT: That batch is not in stock"},
      {"another item's batch", from(other, 1), "2024-02-01",
       "INVALID_INPUT: That batch is not a batch of Milk"},
      {"more than the batch holds", from(later, 6, "Long date"), "2024-02-01",
       "INVALID_INPUT: Batch LATER has only 5 left. Sell the rest from another batch"},
      {"passing over the first to expire without a reason", from(later, 1, "  "), "2024-02-01",
       "INVALID_INPUT: Say why this batch goes before the one that expires first"},
      {"an expired batch", from(soon, 1), "2024-02-11",
       "INVALID_INPUT: Batch SOON expired on 2024-02-10. Write it off instead of selling it"},
  };
  for (const Refused& c : refused) {
    Json input = invoice_input({c.line});
    input["issueDate"] = c.issue_date;
    EXPECT_EQ(refusal("createInvoice", {input}), c.refusal) << c.name;
  }
  EXPECT_EQ(written(), before);

  // The later batch, with its reason on the record; then a line naming none
  // takes the first to expire, and one naming that batch needs no reason.
  const Json chosen = ok("createInvoice", {invoice_input({from(later, 2, " Long date ")})});
  EXPECT_EQ(chosen["lines"][0]["batchId"], later);
  EXPECT_EQ(batches(), "LATER 3; SOON 5");
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.batchNo')||' '||json_extract(detail,'$.note')"
                      " AS a FROM audit_log WHERE action='stock.batch_override'"),
            "LATER Long date");
  ok("createInvoice", {invoice_input({sale_line(milk, 1), from(soon, 2)})});
  // The unnamed line takes one and the named line two, both from SOON: 5 - 1 - 2 = 2.
  EXPECT_EQ(batches(), "LATER 3; SOON 2");
  // Still the one row from the earlier sale, so selling from the first batch to expire is not
  // recorded as an override.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE action='stock.batch_override'"), 1);

  // The goods a credit note takes back go into the batch they were sold from.
  ok("createCreditNote", {Json{{"invoiceId", chosen["id"]},
                               {"date", "2024-02-05"},
                               {"reason", "Returned"},
                               {"lines", Json::array({{{"invoiceLine", 0},
                                                       {"description", "Milk"},
                                                       {"itemId", milk},
                                                       {"quantity", 2},
                                                       {"unitPrice", 20'000},
                                                       {"taxRateBps", 0}}})}}});
  // The credited line names no batch, yet LATER goes from 3 back to 5 while SOON stays at 2.
  EXPECT_EQ(batches(), "LATER 5; SOON 2");
  EXPECT_EQ(inventory_balance(), items_value());
}

// Returns are matched with the sale's movements by item and not by credited line. How the
// quantities are split between the credited lines therefore does not decide which cost they come
// back at.
TEST_F(InvoiceStockTest, CreditNotesReturnTheSaleMovesOldestFirst) {
  const std::string tea = item("Tea");
  buy(tea, 20, 100);
  // Ten units leave in two sale moves: 6 at the average, 4 at a cost of their own.
  Json dearer = sale_line(tea, 4);
  // Above the average of 100, so the two sale movements have different costs and each return shows
  // which one it drew on.
  dearer["stockUnitCost"] = 130;
  const Json invoice = ok("createInvoice", {invoice_input({sale_line(tea, 6), dearer})});
  // The line number is the position on the invoice, counted from zero.
  const auto credit_line = [&](int line, double quantity) {
    return Json{{"invoiceLine", line},  {"description", "Maize flour"}, {"itemId", tea},
                {"quantity", quantity}, {"unitPrice", 20'000},          {"taxRateBps", 0}};
  };
  const auto credit = [&](Json lines, std::string_view date) {
    ok("createCreditNote", {Json{{"invoiceId", invoice["id"]},
                                 {"date", date},
                                 {"reason", "Returned"},
                                 {"lines", std::move(lines)}}});
  };
  // Seven back: both credited lines are one group, 6 from the first move and
  // 1 from the second, each at its own cost.
  credit({credit_line(0, 5), credit_line(1, 2)}, "2024-02-10");
  // The other three come from the second move, past what already came back.
  credit({credit_line(0, 1), credit_line(1, 2)}, "2024-02-11");
  // The first note's 5 + 2 units use up the six at 100 and one at 130. The second note's 1 + 2
  // then find only the three left at 130, although one of its lines names the first invoice line.
  EXPECT_EQ(moves(invoice),
            "sale 6.0 100 INV-0001; sale 4.0 130 INV-0001; "
            "return_in 6.0 100 Credit note CN-0001; return_in 1.0 130 Credit note CN-0001; "
            "return_in 3.0 130 Credit note CN-0002");
  // Twenty less the ten sold, plus seven and three returned.
  EXPECT_EQ(rows_text("SELECT printf('%s',quantity) AS a FROM stock_items WHERE id=?", {tea}),
            "20.0");
  // A line that does not restock takes no part.
  const Json kept = ok("createInvoice", {invoice_input({sale_line(tea, 2)})});
  Json written_off = credit_line(0, 2);
  // The customer is credited but the goods do not come back, so the invoice's movements must still
  // end with the sale.
  written_off["restock"] = false;
  ok("createCreditNote", {Json{{"invoiceId", kept["id"]},
                               {"date", "2024-02-12"},
                               {"reason", "Spoilt"},
                               {"lines", Json::array({written_off})}}});
  // Sold at the average the returns left: (10 × 100 + 6 × 100 + 4 × 130) / 20.
  EXPECT_EQ(moves(kept), "sale 2.0 106 INV-0002");
  EXPECT_EQ(inventory_balance(), items_value());
  EXPECT_EQ(ok("verifyChain", {}).dump(), R"({"ok":true})");
}

// Tracking is switched with direct SQL between a sale and its undoing. The quantity must then stay
// as it is, so the cost has to move between accounts without touching inventory.
TEST_F(InvoiceStockTest, GoodsNoLongerTrackedComeBackAsValueOnly) {
  const std::string soap = item("Soap");
  buy(soap, 5, 100);
  const Json invoice = ok("createInvoice", {invoice_input({sale_line(soap, 2)})});
  exec("UPDATE stock_items SET track_quantity=0 WHERE id='" + soap + "'");
  ok("createCreditNote", {Json{{"invoiceId", invoice["id"]},
                               {"date", "2024-02-10"},
                               {"reason", "Returned"},
                               {"lines", Json::array({{{"invoiceLine", 0},
                                                       {"description", "Soap"},
                                                       {"itemId", soap},
                                                       {"quantity", 1},
                                                       {"unitPrice", 20'000},
                                                       {"taxRateBps", 0}}})}}});
  // No return movement follows the sale.
  EXPECT_EQ(moves(invoice), "sale 2.0 100 INV-0001");
  EXPECT_EQ(entry_lines(rows_text("SELECT id AS a FROM entries WHERE memo='Credit note CN-0001' "
                                  "AND source='invoice'")),
            "5000 -100; 5100 100");
  // With no movement to show it, the audit row keeps how many units came back and at what cost.
  EXPECT_EQ(rows_text("SELECT json_extract(detail,'$.quantity')||' '||"
                      "json_extract(detail,'$.unitCost') AS a FROM audit_log WHERE "
                      "action='stock.return_untracked'"),
            "1.0 100");
  // The void of another such invoice reverses its cost of sales and nets that
  // with the value lines: the goods stay out of stock, their cost on
  // adjustments.
  exec("UPDATE stock_items SET track_quantity=1 WHERE id='" + soap + "'");
  // Tracking is on again for this sale, as an untracked item would record no movement and no cost
  // to undo.
  const Json other = ok("createInvoice", {invoice_input({sale_line(soap, 1)})});
  exec("UPDATE stock_items SET track_quantity=0 WHERE id='" + soap + "'");
  ok("voidInvoice", {other["id"], "Wrong customer", "2024-02-12"});
  EXPECT_EQ(moves(other), "sale 1.0 100 INV-0002");
  // The reversal entry has the same memo, so reverses_id picks out the other one. The reversal
  // gives 1300 +100 and 5000 -100; this entry takes the 100 out of 1300 again and puts it on 5100,
  // which leaves the same net result as the credit note above.
  EXPECT_EQ(entry_lines(rows_text("SELECT id AS a FROM entries WHERE memo='Cancelled INV-0002' "
                                  "AND reverses_id IS NULL")),
            "1300 -100; 5100 100");
}

// Previews run against three beans and must leave the movement and entry counts as they were,
// however many are asked for.
TEST_F(InvoiceStockTest, ThePreviewShowsWhatSellingWouldPostAndWritesNothing) {
  const std::string beans = item("Beans");
  buy(beans, 3, 100);
  const std::string service = item("Delivery", Json{{"trackQuantity", false}});
  Json own_cost = sale_line(beans, 1);
  own_cost["stockUnitCost"] = 90;
  const std::string written = rows_text(
      "SELECT (SELECT COUNT(*) FROM stock_moves)||' '||(SELECT COUNT(*) FROM entries) AS a");
  // "<code> <amount>" of the previewed lines.
  const auto preview = [&](Json lines) {
    // The answer names accounts by id, so each is turned into its code. The order of the lines is
    // kept and is part of what is compared.
    const Json answer = ok("stockSalePreview", {std::move(lines)});
    std::string out;
    for (const Json& line : answer) {
      if (!out.empty()) out += "; ";
      out += rows_text("SELECT code AS a FROM accounts WHERE id=?",
                       {line["accountId"].get<std::string>()}) +
             " " + line["amount"].dump();
    }
    return out;
  };
  struct Case {
    const char* name;
    Json lines;
    std::string preview;
  };
  // Unlike the posted entry, the preview does not fold lines: each sale line keeps its own pair,
  // cost first. Selling 2 + 2 out of three gets an answer here without any confirmation.
  const std::vector<Case> cases = {
      // The second line starts from what the first left, and goes below zero.
      {"two lines of one item",
       {sale_line(beans, 2), sale_line(beans, 2)},
       "5000 200; 1300 -200; 5000 200; 1300 -200"},
      {"a cost of its own", {own_cost}, "5000 90; 1300 -100; 5100 10"},
      {"an untracked item", {sale_line(service, 1)}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(preview(c.lines), c.preview) << c.name;
  EXPECT_EQ(refusal("stockSalePreview", {Json::array({sale_line("nope", 1)})}),
            "INVALID_INPUT: Stock item not found");
  // An empty list is refused with the invoice's own message instead of giving an empty preview.
  EXPECT_EQ(refusal("stockSalePreview", {Json::array()}),
            "INVALID_INPUT: An invoice needs at least one line, and at most 1,000 lines");
  EXPECT_EQ(rows_text("SELECT (SELECT COUNT(*) FROM stock_moves)||' '||(SELECT COUNT(*) FROM "
                      "entries) AS a"),
            written);
}

// The item id has to survive from quote to draft to issued invoice; without it the last step would
// sell a description and move no stock.
TEST_F(InvoiceStockTest, AQuoteOfStockBecomesAnInvoiceThatSellsIt) {
  const std::string tea = item("Tea");
  buy(tea, 5, 100);
  const Json quote = ok("createQuote", {Json{{"customerName", "Example Traders"},
                                             {"issueDate", "2024-02-01"},
                                             {"expiryDate", "2024-02-29"},
                                             {"status", "sent"},
                                             {"lines", Json::array({sale_line(tea, 2)})}}});
  const Json draft = ok("convertQuote", {quote["id"], {{"today", "2024-02-02"}, {"dueDays", 30}}});
  EXPECT_EQ(draft["lines"][0]["itemId"], tea);
  // Converting only makes a draft, so the goods are still in stock.
  EXPECT_EQ(moves(draft), "");
  ok("issueInvoice", {draft["id"]});
  // Issuing keeps the invoice's id, so the draft's answer still finds the movements. No options
  // were passed, which is enough when stock covers the sale.
  EXPECT_EQ(moves(draft), "sale 2.0 100 INV-0001");
}

}  // namespace
}  // namespace tavoro::db
