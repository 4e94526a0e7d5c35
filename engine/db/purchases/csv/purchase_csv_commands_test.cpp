/*
 * Runs purchase lines and bill summaries through the dispatcher as CSV text, checking the exact
 * rows written and the documents made when they are read back. Most import cases start from one
 * valid row and overwrite single cells, so each shows the effect of one change. Successful imports
 * are followed by reading the new documents, and refused ones by the exact message and, for most,
 * by row counts showing that nothing was kept. The round trips import into the same book they
 * exported from, so the new documents take the next numbers.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/csv/purchase_lines_csv.hpp"
#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::PurchaseTest;

// One data row: a valid bill line of "D1" for Mama Mboga, with the cells given
// by position written over it as they stand (already CSV text).
std::string csv_line(const std::map<std::size_t, std::string>& cells = {}) {
  // Positions used by the tests: 0 reference, 1 supplier, 3 issue date, 5 account code, 6 item
  // key, 7 description, 8 quantity, 9 unit price, 10 discount, 11 VAT class, 12 rate in basis
  // points, 13 price includes VAT, 19 notes, 20 attachment id. Cells are joined without quoting,
  // so a test that needs a comma or a tab inside a cell has to write the quotes itself.
  std::array<std::string, kPurchaseLineColumns> row = {
      "D1",       "Mama Mboga", "",      "2024-02-01", "", "6100", "", "Shop rent", "1", "1000", "",
      "standard", "1600",       "false", "",           "", "",     "", "",          "",  ""};
  for (const auto& [position, cell] : cells) row[position] = cell;
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) line += (i > 0 ? "," : "") + row[i];
  return line + "\r\n";
}

// Nothing is put between the lines, so each has to bring its own line end; that lets a test mix in
// blank lines or other endings.
std::string csv_file(const std::vector<std::string>& lines) {
  std::string text = purchase_lines_csv_header();
  for (const std::string& line : lines) text += line;
  return text;
}

class PurchaseCsvTest : public PurchaseTest {
 public:
  // The second argument picks what the rows become: bills when false, purchase orders when true.
  core::Result<core::Json> import(const std::string& text, bool orders = false) {
    return dispatch(books(), "importPurchaseLines",
                    std::vector<core::Json>{core::Json(text), core::Json(orders)});
  }

  // A refusal is recorded without stopping the test, and the null JSON returned then makes the
  // checks after it fail as well.
  core::Json imported(const std::string& text) {
    const auto reply = import(text);
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : core::Json();
  }

  std::string export_lines() {
    const auto text =
        dispatch(books(), "exportPurchaseLines", std::vector<core::Json>{core::Json(false)});
    EXPECT_TRUE(text) << text.error().message;
    return text ? text->get<std::string>() : std::string();
  }

  // Gives bills, bill lines and contacts as one text, such as "1 1 1". Contacts are counted
  // because an import can make a supplier before a later row refuses the file.
  std::string counts() {
    return rows_text(
        "SELECT (SELECT COUNT(*) FROM bills) AS a,(SELECT COUNT(*) FROM bill_lines) AS b,"
        "(SELECT COUNT(*) FROM contacts) AS c");
  }
};

TEST_F(PurchaseCsvTest, ExportedBillsComeBackAsNewDraftsWithTheSameLines) {
  const std::string branch_id = branch("NBO");
  const core::Json line_dims = {
      {"branchId", branch_id}, {"departmentId", nullptr}, {"projectId", nullptr}};
  // This line fills the optional columns so that a lost or shifted cell shows: a fractional
  // quantity, a discount, a price including VAT, and a VAT override whose note holds a comma and
  // quotes.
  core::Json fancy = line(1'160);
  fancy["description"] = "=SUM(A1)";
  fancy["quantity"] = 1.5;
  fancy["discount"] = 40;
  fancy["priceIncludesVat"] = true;
  fancy["vatOverride"] = 150;
  fancy["overrideNote"] = "Supplier's, \"rounded\" figure";
  fancy["dims"] = line_dims;
  core::Json plain = line(500, 0);
  // A very small quantity has to survive being written as text and read again; at a price of 500
  // it comes to 2 minor units.
  plain["quantity"] = 0.004;
  plain["dims"] = line_dims;
  core::Json first = bill_input(contact("-Acme"), {fancy, plain});
  first["supplierNumber"] = "INV-77";
  first["notes"] = "Two lines";
  first["dueDate"] = "2024-02-20";
  const core::Json made_first = created(first);
  // No dims of its own: the file gives the line the bill's default branch.
  const core::Json made_second = created(bill_input(contact("Jua Kali Hardware"), {line(2'000)}));

  const std::string text = export_lines();
  // Searching from the line break before the number to the one after the last cell pins the whole
  // row. The supplier and description gain a leading apostrophe because they begin with "-" and
  // "=", and the note is quoted with its inner quotes doubled.
  EXPECT_NE(text.find("\r\nBILL-0001,'-Acme,INV-77,2024-02-01,2024-02-20,6100,,'=SUM(A1),1.5,1160,"
                      "40,standard,1600,true,150,\"Supplier's, \"\"rounded\"\" figure\"," +
                      branch_id + ",,,Two lines,\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nBILL-0002,Jua Kali Hardware,,2024-02-01,2024-02-01,6100,,Shop rent,1,"
                      "2000,0,standard,1600,false,,," +
                      branch_id + ",,,,\r\n"),
            std::string::npos)
      << text;

  // Both bills are still in the book, so their numbers in the file serve only to group rows:
  // BILL-0001 comes back as BILL-0003.
  const core::Json reply = imported(text);
  ASSERT_EQ(reply["billIds"].size(), 2U);
  EXPECT_EQ(reply["purchaseOrderIds"], core::Json::array());
  const core::Json again_first = bill(reply["billIds"][0].get<std::string>());
  const core::Json again_second = bill(reply["billIds"][1].get<std::string>());
  EXPECT_EQ(again_first["number"], "BILL-0003");
  EXPECT_EQ(again_first["status"], "draft");
  EXPECT_EQ(again_first["input"]["lines"], made_first["input"]["lines"]);
  for (const char* key : {"contactId", "supplierNumber", "issueDate", "dueDate", "notes", "dims"}) {
    EXPECT_EQ(again_first["input"][key], made_first["input"][key]) << key;
  }
  EXPECT_EQ(again_first["total"], made_first["total"]);
  core::Json second_lines = made_second["input"]["lines"];
  // The second bill had no branch on its line, so the expected line is the original with the
  // exported branch written in.
  second_lines[0]["dims"]["branchId"] = branch_id;
  EXPECT_EQ(again_second["input"]["lines"], second_lines);
  // The guard came off: the supplier is found again, not made a second time.
  EXPECT_EQ(rows_text("SELECT name FROM contacts ORDER BY rowid"), "-Acme; Jua Kali Hardware");
}

// An account archived after the bill used it still names the bill's line: the
// history exports (a file naming it comes back in only once it is live again).
TEST_F(PurchaseCsvTest, LinesOnAnArchivedAccountStillExport) {
  created(bill_input(contact("Jua Kali Hardware"), {line(2'000)}));
  // The flag is set straight in the table, after the bill exists, so the bill itself was made on a
  // live account.
  exec("UPDATE accounts SET archived=1 WHERE code='6100'");
  EXPECT_NE(export_lines().find("\r\nBILL-0001,Jua Kali Hardware,,2024-02-01,2024-02-01,6100,"),
            std::string::npos);
}

TEST_F(PurchaseCsvTest, AStockItemLineGoesOutWithTheItemKeyAndComesBackToTheItem) {
  const auto saved =
      dispatch(books(), "saveStockItem", std::vector<core::Json>{{{"name", "Maize Flour"}}});
  ASSERT_TRUE(saved) << saved.error().message;
  // The line names an item and no account, which is why the exported row has an empty account cell
  // followed by the item key, the item's name in lower case.
  const core::Json goods = {
      {"itemId", (*saved)["id"]}, {"description", "Goods"}, {"quantity", 2},
      {"unitPrice", 300},         {"taxClass", "standard"}, {"taxRateBps", 1'600}};
  const core::Json made = created(bill_input(contact("Jua Kali Hardware"), {goods}));

  const std::string text = export_lines();
  EXPECT_NE(text.find("\r\nBILL-0001,Jua Kali Hardware,,2024-02-01,2024-02-01,,maize flour,Goods,2,"
                      "300,"),
            std::string::npos)
      << text;
  const core::Json reply = imported(text);
  ASSERT_EQ(reply["billIds"].size(), 1U);
  const core::Json again = bill(reply["billIds"][0].get<std::string>())["input"]["lines"];
  // The new draft's line stands at the item's stock location, as any new line of it does.
  core::Json expected = made["input"]["lines"];
  expected[0]["dims"]["branchId"] = "stock-default-location";
  EXPECT_EQ(again, expected);
}

TEST_F(PurchaseCsvTest, RowsGroupByReferenceAndDocumentsAreMadeInReferenceOrder) {
  // The file mixes what the reader has to put up with: a byte order mark, an empty line, a row of
  // 20 commas (21 empty cells) ended by a bare line feed, and the rows of B split by one of A.
  const std::string text =
      "\xEF\xBB\xBF" + csv_file({csv_line({{0, "B"}, {7, "first of B"}}), "\r\n",
                                 csv_line({{0, "A"}, {1, "Jua Kali"}}), std::string(20, ',') + "\n",
                                 csv_line({{0, "B"}, {7, "second of B"}, {9, "250"}})});
  const core::Json reply = imported(text);
  ASSERT_EQ(reply["billIds"].size(), 2U);
  const core::Json a = bill(reply["billIds"][0].get<std::string>());
  const core::Json b = bill(reply["billIds"][1].get<std::string>());
  // A comes after B in the file yet takes the first number, because documents are made in
  // reference order; within B the lines keep file order.
  EXPECT_EQ(a["number"], "BILL-0001");
  EXPECT_EQ(a["input"]["lines"].size(), 1U);
  ASSERT_EQ(b["input"]["lines"].size(), 2U);
  EXPECT_EQ(b["input"]["lines"][0]["description"], "first of B");
  EXPECT_EQ(b["input"]["lines"][1]["description"], "second of B");
  // The lines net 1,000 and 250; 16% VAT on 1,250 is 200, which gives 1,450.
  EXPECT_EQ(b["total"], 1'450);
  // A document reference differing only by spaces is another document.
  const core::Json spaced = imported(csv_file({csv_line({{0, "C"}}), csv_line({{0, "C "}})}));
  EXPECT_EQ(spaced["billIds"].size(), 2U);
}

TEST_F(PurchaseCsvTest, ACustomerOfTheSupplierNameBecomesBoth) {
  const std::string customer = contact("Example Traders", "customer");
  // The name differs from the contact's in letter case and a leading space and must still match,
  // so no second contact is made.
  const core::Json reply = imported(csv_file({csv_line({{1, " EXAMPLE traders"}})}));
  EXPECT_EQ(bill(reply["billIds"][0].get<std::string>())["input"]["contactId"], customer);
  EXPECT_EQ(rows_text("SELECT kind FROM contacts"), "both");
}

TEST_F(PurchaseCsvTest, RefusedFilesLeaveTheBookAsItWas) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  // One byte past 4,096, enough to break the cell limit.
  const std::string big(4'097, 'x');
  std::string header_lower = csv_file({csv_line()});
  // The first match lies in the header, so only the heading changes; headings have to match by
  // letter case.
  header_lower.replace(header_lower.find("Quantity"), 8, "quantity");
  // The first row makes a new supplier before the file is refused.
  const std::string made_first = csv_line({{0, "D0"}, {1, "New Supplier Ltd"}});
  // Several cases sit right at an edge. 9007199254740992 is 2^53, one more than the largest safe
  // integer, and 257 characters is one more than a reference may have. An exempt line still needs
  // its rate written, so an empty one is refused, and so is 1600, since exempt amounts carry no
  // VAT. A date with a trailing space counts as different from the other row's date, so it is
  // refused as a mismatch within the document.
  const Case cases[] = {
      {header_lower, "Use the purchase line CSV column headings from Export"},
      {"", "Use the purchase line CSV column headings from Export"},
      {csv_file({}), "Enter purchase rows with all 21 columns"},
      {csv_file({csv_line(), "D1,Mama\r\n"}), "Enter purchase rows with all 21 columns"},
      {csv_file({csv_line({{7, "Shop \"rent\""}})}), "Check the CSV quotation marks"},
      {csv_file({csv_line({{20, "\"open"}})}), "Close the quoted CSV field"},
      {csv_file({csv_line({{7, big}})}), "The CSV has too many rows, columns or text in a cell"},
      {csv_file({made_first, csv_line({{13, "TRUE"}})}), "PriceIncludesVat must be true or false"},
      {csv_file({csv_line({{13, "yes"}})}), "PriceIncludesVat must be true or false"},
      {csv_file({csv_line({{13, ""}})}), "PriceIncludesVat must be true or false"},
      {csv_file({csv_line({{11, "exempt"}, {12, ""}})}), "Enter a whole VAT rate in basis points"},
      {csv_file({csv_line({{12, "16.5"}})}), "Enter a whole VAT rate in basis points"},
      {csv_file({csv_line({{11, "Standard"}})}),
       "Use standard, reduced, zero_rated, exempt or non_vat"},
      {csv_file({csv_line({{8, "two"}})}), "Enter a numeric quantity"},
      {csv_file({csv_line({{8, "1e"}})}), "Enter a numeric quantity"},
      {csv_file({csv_line({{9, ""}})}), "Enter whole minor units in money columns"},
      {csv_file({csv_line({{10, "1.5"}})}), "Enter whole minor units in money columns"},
      {csv_file({csv_line({{9, "9007199254740992"}})}),
       "Amount must be a safe integer of minor units"},
      {csv_file({csv_line({{5, "9999"}})}), "An account code was not found"},
      {csv_file({csv_line({{6, "MAIZE-1"}})}), "An item key was not found"},
      {csv_file({csv_line({{0, "  "}})}), "Give each document a grouping reference"},
      {csv_file({csv_line({{0, std::string(257, 'd')}})}),
       "This text is too long. Shorten it and try again."},
      {csv_file({csv_line({{1, ""}})}), "Enter the supplier name"},
      {csv_file({csv_line({{3, "2024-02-30"}})}), "Enter a valid date in YYYY-MM-DD format"},
      {csv_file({csv_line({{20, "\"a\tb\""}})}),
       "Identifier must contain 1 to 256 printable characters"},
      {csv_file({made_first, csv_line(), csv_line({{3, "\"2024-02-01 \""}})}),
       "Rows in one document must have the same supplier, dates and notes"},
      {csv_file({csv_line(), csv_line({{19, "other notes"}})}),
       "Rows in one document must have the same supplier, dates and notes"},
      {csv_file({made_first, csv_line({{11, "exempt"}})}),
       "Zero-rated, exempt and non-VAT amounts carry no VAT. Set the rate to 0%"},
  };
  // Taken once before the loop: every refused file has to leave the same counts, so no case can
  // affect the next.
  const std::string before = counts();
  for (const Case& c : cases) {
    const auto reply = import(c.text);
    ASSERT_FALSE(reply) << c.message;
    // The text is cut to 400 bytes so that a failure on the oversized cell stays readable.
    EXPECT_EQ(reply.error().message, c.message) << c.text.substr(0, 400);
    EXPECT_EQ(counts(), before) << c.message;
  }
}

TEST_F(PurchaseCsvTest, AFileOfOneMebibyteImportsAndOneByteMoreIsRefused) {
  std::string text = csv_file({csv_line()});
  // Padding with line feeds reaches the exact size without adding documents, so the size alone
  // decides the outcome.
  text.resize(kMostPurchaseCsvBytes, '\n');  // blank lines are skipped
  EXPECT_EQ(imported(text)["billIds"].size(), 1U);
  text += '\n';
  const auto refused = import(text);
  ASSERT_FALSE(refused);
  // The entry's size guard holds texts to the same limit before the import sees them.
  EXPECT_EQ(refused.error().message, "This request contains too much text");
  // Only the first import counts: one bill, one line and one supplier.
  EXPECT_EQ(counts(), "1 1 1");
}

TEST_F(PurchaseCsvTest, AThousandDocumentsImportAndOneMoreFailsTheFile) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1'001; ++i)
    lines.push_back(csv_line({{0, "D" + std::to_string(10'000 + i)}}));
  const auto refused = import(csv_file(lines));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Import at most 1,000 documents at once");
  EXPECT_EQ(counts(), "0 0 0");
  // Without the last row exactly 1,000 documents remain, the most one file may hold.
  lines.pop_back();
  EXPECT_EQ(imported(csv_file(lines))["billIds"].size(), 1'000U);
}

TEST_F(PurchaseCsvTest, BillsSummaryShowsDerivedStatusAndAmounts) {
  // At a zero rate the total is 5,000, so the payment of 2,000 leaves 3,000 outstanding and the
  // status reads partially_paid.
  const core::Json paid = created(bill_input(contact("=Evil Corp"), {line(5'000, 0)}));
  stand_bill_posted(paid);
  stand_bill_payment(paid, 2'000, "pay-1");
  core::Json draft = bill_input(contact("Jua Kali"), {line(1'000)});
  draft["supplierNumber"] = "JK/1";
  draft["issueDate"] = "2024-01-15";
  draft["dueDate"] = "2024-01-31";
  created(draft);
  const auto text = dispatch(books(), "billsExportCsv", std::vector<core::Json>{});
  ASSERT_TRUE(text) << text.error().message;
  // The draft was made second but has the earlier issue date, and its row is expected first. Its
  // 1,000 plus 16% VAT gives 1,160, all of it outstanding.
  EXPECT_EQ(
      text->get<std::string>(),
      "Number,Supplier,Supplier reference,Issue date,Due date,Status,Total,Paid,Outstanding\r\n"
      "BILL-0002,Jua Kali,JK/1,2024-01-15,2024-01-31,draft,1160,0,1160\r\n"
      "BILL-0001,'=Evil Corp,,2024-02-01,2024-02-01,partially_paid,5000,2000,3000\r\n");
}

TEST_F(PurchaseCsvTest, OrdersGoOutAndComeBackAsNewDraftOrders) {
  set_module("purchase_orders", true);
  core::Json order_line = line(950);
  order_line["quantity"] = 10;
  const core::Json order_input = {{"contactId", contact("-Acme")},
                                  {"date", "2024-02-01"},
                                  {"expectedDate", "2024-02-15"},
                                  {"lines", {order_line, line(120, 0)}},
                                  {"notes", "Deliver to the back door"}};
  const auto made = dispatch(books(), "createPurchaseOrder", std::vector<core::Json>{order_input});
  ASSERT_TRUE(made) << made.error().message;
  const auto text =
      dispatch(books(), "exportPurchaseLines", std::vector<core::Json>{core::Json(true)});
  ASSERT_TRUE(text) << text.error().message;
  // Orders share the bill columns: the expected date stands in the due date column, and the
  // supplier reference stays empty.
  EXPECT_NE(text->get<std::string>().find(
                "\r\nPO-0001,'-Acme,,2024-02-01,2024-02-15,6100,,Shop rent,10,950,0,standard,1600,"
                "false,,,,,,Deliver to the back door,\r\n"),
            std::string::npos)
      << text->get<std::string>();

  // An attachment id is still checked on orders, though orders keep none.
  std::string with_attachment = text->get<std::string>();
  // The last comma before a line end opens the final row's empty attachment cell; the replacement
  // puts a quoted id holding a tab there.
  with_attachment.replace(with_attachment.rfind(",\r\n"), 3, ",\"a\tb\"\r\n");
  const auto refused = import(with_attachment, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Identifier must contain 1 to 256 printable characters");

  const auto reply = import(text->get<std::string>(), true);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["billIds"], core::Json::array());
  ASSERT_EQ((*reply)["purchaseOrderIds"].size(), 1U);
  const auto again = dispatch(books(), "getPurchaseOrder",
                              std::vector<core::Json>{(*reply)["purchaseOrderIds"][0]});
  ASSERT_TRUE(again) << again.error().message;
  // The refused import just before used up no number, so the new order follows PO-0001 directly.
  EXPECT_EQ((*again)["number"], "PO-0002");
  EXPECT_EQ((*again)["status"], "draft");
  EXPECT_EQ((*again)["input"], (*made)["input"]);
}

}  // namespace
}  // namespace tavoro::db
